#pragma once

#include <QString>
#include <functional>

// Features that the menu, the tool bar and the start-up action reach by name
// ("ALUMNOS", "REGISTRO", "ACCESO", ...). The shell knows only the names: the
// program registers the features of the subsystems it is built with, so the
// shell depends on none of them.
//
//   shell::registerFeature(u"ALUMNOS"_s, [](int) { students::ALUMNOS(); return true; });
//   shell::registerFeature(u"REGISTRO"_s, [](int mode) { gradebook::REGISTRO(mode); return true; });
//   shell::registerFeature(u"ACCESO"_s, [](int) { return signin::ACCESO(); });
namespace shell {

// The argument is the entry's mode (REGISTRO 1 to 4; CONSUHORARIOEXA 1 for
// true, 0 for false), 0 where the entry has none. The result is what the
// feature returns where a caller uses it (ACCESO: signed in); the others
// return true.
using Feature = std::function<bool(int argument)>;

// A later registration of the same name replaces the earlier one.
void registerFeature(const QString& name, Feature feature);
bool hasFeature(const QString& name);
// Forgets every registration (tests).
void clearFeatures();

// Runs the feature. A name nobody registered shows one information box
// saying that the option is not available yet, and gives false.
bool runFeature(const QString& name, int argument = 0);

QString featureMissingText();

}  // namespace shell
