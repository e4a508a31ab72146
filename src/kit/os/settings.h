#pragma once

#include <QMap>
#include <QString>

// Program settings: connection values, mail account, contact address and the
// like. None has a built-in secret value. A value comes from the environment
// variable QUELVAR_<GROUP>_<KEY> (upper case, '/' as '_') when it is set, else
// from the settings file, which only its owner may read.
namespace kit::os {

// $QUELVAR_SETTINGS, or quelvar/quelvar.ini in the user's configuration folder.
QString settingsFilePath();

// `key` is "group/name", for instance "central/host".
QString setting(const QString& key, const QString& fallback = QString());
bool hasSetting(const QString& key);

// Writes the values into the settings file (created with owner-only access).
bool writeSettings(const QMap<QString, QString>& values);

// Forgets values read from the file (tests change the file or the environment).
void reloadSettings();

}  // namespace kit::os
