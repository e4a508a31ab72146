#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <stdexcept>

// Dialog templates: Qt Designer files (resources/dialogs/<NAME>.ui) read at
// run time and built into a dialog, window or folder page. A control that the
// screens number is named c<number> ("c4003") and is found by its number.
//
// What a template may hold: widgets placed by geometry (no layouts), of the
// classes QDialog/QWidget (the root or a page), QLabel, QPushButton,
// QToolButton, QLineEdit, QDateEdit, QPlainTextEdit, QTextEdit, QComboBox,
// QCheckBox, QRadioButton, QGroupBox, QFrame, QTabWidget, QTableView,
// QTableWidget, QListView, QTreeView, or the kit's own classes by name
// (kit::gui::Entry, ...). Extra properties (stdset="0"):
//   dialogUnits (root, bool)  geometries are dialog units, converted with the
//                             template font's metrics (x * average char
//                             width / 4, y * height / 8)
//   noCaption (root, bool)    the dialog has no title bar
//   picture (string)          the entry field's picture ("99.99", "@!")
//   numeric (bool)            the entry field holds a number
//   password (bool)           masked entry
//   bitmap / icon (string)    the bitmap or icon resource a label or button shows
//   exit (bool)               leaving a field for this button runs no check
//   multiLine (bool)          the button wraps its caption
//   hidden (bool)             not shown at first
namespace kit::gui {

class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds the template's controls into root and applies its root properties
// (size, title, font). Throws TemplateError when the template is missing or
// holds something this loader does not build.
void loadTemplate(const QString& name, QWidget* root);

// A template's dialog font, which its dialog units are measured with: its own
// root font, else Tahoma 11.
QFont templateFont(const QString& name);

// Dialog units to pixels with the metrics of a font.
QRect dialogUnitsToPixels(const QRect& units, const QFont& font);

// The number in a control's name ("c4003" -> 4003), 0 when it has none.
int controlId(const QObject* control);

// The control with that number among root's descendants; nullptr when there
// is none. Two controls with one number under the same root are an error
// (pages of a folder keep their own numbers: look them up by page).
QWidget* findControl(const QWidget* root, int id);

// As findControl, but a missing control or one of another class is a
// programming error (std::logic_error).
[[noreturn]] void wrongControl(const QWidget* root, int id, const QWidget* found);

template <class T>
T* control(const QWidget* root, int id) {
  QWidget* w = findControl(root, id);
  T* t = qobject_cast<T*>(w);
  if (!t) wrongControl(root, id, w);
  return t;
}

}  // namespace kit::gui
