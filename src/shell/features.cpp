/*
 * Keeps one process-wide table of named callbacks: registering an empty callback removes the name,
 * and running a name that is not there shows an information box and returns false.
 */
#include "shell/features.h"

#include <QHash>

#include "kit/gui/messages.h"

namespace shell {
namespace {

// A function-local static, built on first use, so registration works from any point of start-up.
QHash<QString, Feature>& registry() {
  static QHash<QString, Feature> features;
  return features;
}

}  // namespace

void registerFeature(const QString& name, Feature feature) {
  if (feature) {
    registry().insert(name, std::move(feature));
  } else {
    registry().remove(name);
  }
}

bool hasFeature(const QString& name) { return registry().contains(name); }

void clearFeatures() { registry().clear(); }

QString featureMissingText() {
  return QStringLiteral("Esta opción del Sistema aún no está disponible en esta versión...");
}

bool runFeature(const QString& name, int argument) {
  // A copy: the feature may register or replace features while it runs.
  const Feature feature = registry().value(name);
  if (!feature) {
    kit::gui::MsgInfo(featureMissingText(), QStringLiteral("Información"));
    return false;
  }
  return feature(argument);
}

}  // namespace shell
