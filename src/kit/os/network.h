#pragma once

#include <QString>
#include <functional>

// Whether this computer reaches the internet, asked before connecting to the
// central database.
namespace kit::os {

// True when the central host is this computer (a local name, a loopback or
// one of this computer's own addresses), else when the network reaches
// beyond this computer: Qt's network information when a backend answers,
// otherwise an interface that is up and carries a routable address.
bool internetReachable(const QString& centralHost);

// Replaces the check (tests); an empty function puts it back.
void setReachabilityCheck(std::function<bool(const QString& centralHost)> check);

// The part that does not depend on the network: the host is this computer.
bool isLocalHost(const QString& host);

}  // namespace kit::os
