/*
 * Decides whether the central database can be reached. A host that names this computer always
 * counts. Otherwise Qt's network information decides, and when no backend loads or it answers
 * Unknown, a scan of the interfaces does. A test check, once set, replaces all of this.
 */
#include "kit/os/network.h"

#include <QHostAddress>
#include <QNetworkInformation>
#include <QNetworkInterface>

namespace kit::os {
namespace {

// A function-local static that holds the test check, empty until setReachabilityCheck sets it.
std::function<bool(const QString&)>& replacement() {
  static std::function<bool(const QString&)> check;
  return check;
}

bool anyRoutableInterface() {
  for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
    const auto flags = ni.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
        (flags & QNetworkInterface::IsLoopBack))
      continue;
    for (const QNetworkAddressEntry& e : ni.addressEntries()) {
      const QHostAddress a = e.ip();
      // Loopback, link-local and null addresses are skipped, since a link-local address alone
      // reaches nothing beyond its own link.
      if (!a.isLoopback() && !a.isLinkLocal() && !a.isNull()) return true;
    }
  }
  return false;
}

}  // namespace

bool isLocalHost(const QString& host) {
  const QString h = host.trimmed().toLower();
  // A leading slash is taken as a local socket path, and an empty host counts as this computer.
  if (h.isEmpty() || h == u"localhost" || h == u"localhost.localdomain" || h.startsWith(u'/')) return true;
  const QHostAddress address(h);
  // A name that is not an address literal is never resolved, so it counts as remote.
  if (address.isNull()) return false;
  if (address.isLoopback()) return true;
  return QNetworkInterface::allAddresses().contains(address);
}

bool internetReachable(const QString& centralHost) {
  if (replacement()) return replacement()(centralHost);
  if (isLocalHost(centralHost)) return true;
  if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
    if (QNetworkInformation* info = QNetworkInformation::instance()) {
      switch (info->reachability()) {
        case QNetworkInformation::Reachability::Online:
        case QNetworkInformation::Reachability::Site:
          return true;
        case QNetworkInformation::Reachability::Disconnected:
        case QNetworkInformation::Reachability::Local:
          return false;
        case QNetworkInformation::Reachability::Unknown:
          break;
      }
    }
  }
  return anyRoutableInterface();
}

void setReachabilityCheck(std::function<bool(const QString&)> check) { replacement() = std::move(check); }

}  // namespace kit::os
