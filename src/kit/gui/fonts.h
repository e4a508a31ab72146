#pragma once

#include <QFont>
#include <QString>

// The faces the screens and printed forms name, on this desktop. Layout by
// character cells depends on the metrics, so each name maps to an installed
// face with the same (or the nearest) metrics:
//   Tahoma, MS Sans Serif   the files of /usr/share/wine/fonts, registered here
//   Courier New             Liberation Mono
//   Arial                   Liberation Sans
//   Times New Roman         Liberation Serif
//   Calibri                 Carlito
//   Candara                 Carlito (no metric twin is installed; the nearest humanist face)
//   Monotype Corsiva        Z003 (URW's chancery)
//   Britannic Bold          URW Gothic, demi (no metric twin is installed)
namespace kit::gui {

// Registers the Tahoma and MS Sans Serif files and the substitutions. Safe to
// call more than once; needs a QGuiApplication.
void setupFonts();

// The installed family that stands for a name (the name itself when unknown).
QString installedFamily(const QString& family);

// A font as the screens give it: a family and a height in pixels (the sign
// is ignored: "Tahoma 11" and "Tahoma height -11" are both 11 pixels high).
QFont font(const QString& family, int height, bool bold = false, bool underline = false,
           bool italic = false);

// Tahoma 11, the dialogs' default.
QFont dialogFont();

}  // namespace kit::gui
