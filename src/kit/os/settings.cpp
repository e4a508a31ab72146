/*
 * Reads settings, with an environment variable taking precedence over the ini file, and writes
 * them to that file kept owner-only. One QSettings object for the file is built on first read and
 * kept until reloadSettings drops it. writeSettings ends by dropping it, so the next read sees the
 * new file.
 */
#include "kit/os/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace kit::os {
namespace {

// "central/host" becomes QUELVAR_CENTRAL_HOST, and dots become underscores as well.
QString envName(const QString& key) {
  QString name = QStringLiteral("QUELVAR_") + key.toUpper();
  name.replace(u'/', u'_');
  name.replace(u'.', u'_');
  return name;
}

std::unique_ptr<QSettings>& cached() {
  static std::unique_ptr<QSettings> s;
  return s;
}

void restrictToOwner(const QString& path) {
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QSettings* file() {
  auto& s = cached();
  if (!s) {
    const QString path = settingsFilePath();
    // The file is narrowed to 0600 before it is first read.
    if (QFileInfo::exists(path)) restrictToOwner(path);
    s = std::make_unique<QSettings>(path, QSettings::IniFormat);
  }
  return s.get();
}

}  // namespace

QString settingsFilePath() {
  const QByteArray env = qgetenv("QUELVAR_SETTINGS");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/quelvar/quelvar.ini");
}

bool hasSetting(const QString& key) {
  return qEnvironmentVariableIsSet(envName(key).toLatin1().constData()) || file()->contains(key);
}

QString setting(const QString& key, const QString& fallback) {
  const QByteArray name = envName(key).toLatin1();
  // A variable that is set wins even when empty, and then that empty value is returned rather than
  // the file's.
  if (qEnvironmentVariableIsSet(name.constData())) return qEnvironmentVariable(name.constData());
  return file()->value(key, fallback).toString();
}

bool writeSettings(const QMap<QString, QString>& values) {
  const QString path = settingsFilePath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  // An empty file is made first so that it is owner-only before any value goes into it.
  if (!QFileInfo::exists(path)) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.close();
  }
  restrictToOwner(path);
  {
    QSettings s(path, QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it) s.setValue(it.key(), it.value());
    s.sync();
    if (s.status() != QSettings::NoError) return false;
  }
  // Narrowed again after the write, whatever permissions the write left.
  restrictToOwner(path);
  reloadSettings();
  return true;
}

void reloadSettings() { cached().reset(); }

}  // namespace kit::os
