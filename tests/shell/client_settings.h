#pragma once

#include <QString>
#include <initializer_list>
#include <utility>

#include "kit/db/server.h"
#include "kit/os/settings.h"

// The client's settings for a test, through the environment variables that
// take precedence over the settings file.
namespace shelltest {

inline void setEnv(const QByteArray& name, const QString& value) { qputenv(name.constData(), value.toLocal8Bit()); }

// Settings group "central" or "update" pointing at a database of the test server.
inline void useDatabase(const char* group, const kit::db::ConnectParams& p) {
  const QByteArray prefix = QByteArray("QUELVAR_") + group + '_';
  const std::pair<const char*, QString> values[] = {
      {"HOST", p.host},         {"PORT", QString::number(p.port)}, {"SOCKET", p.socket},
      {"USER", p.user},         {"PASSWORD", p.password},          {"DATABASE", p.database},
      {"TLS", QStringLiteral("off")}};
  for (const auto& [key, value] : values) setEnv(prefix + QByteArray(key), value);
  kit::os::reloadSettings();
}

inline void forgetSettings(std::initializer_list<const char*> groups) {
  for (const char* group : groups) {
    const QByteArray prefix = QByteArray("QUELVAR_") + group + '_';
    for (const char* key : {"HOST", "PORT", "SOCKET", "USER", "PASSWORD", "DATABASE", "TLS"}) qunsetenv(QByteArray(prefix + QByteArray(key)).constData());
  }
  kit::os::reloadSettings();
}

}  // namespace shelltest
