#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "bench/school.h"

namespace kit::db {
class Server;
}

// The benchmark cases: user operations timed against a far-away server.
namespace bench {

// What every user action is held to: exchanges with the server, and the
// wall time it would take at kTargetRoundTripMs round trip.
inline constexpr int kMaxExchanges = 3;
inline constexpr double kMaxSeconds = 0.4;
inline constexpr int kTargetRoundTripMs = 80;

// One prepared run of a case: the operation to time, on the connection the
// harness hands it (through the latency proxy).
using Operation = std::function<bool(kit::db::Server& server)>;

struct Case {
  QString name;
  // Fills the (empty) database through the School for that many students and
  // returns the operation. Nothing done here is timed or counted.
  std::function<Operation(School& school, int students)> prepare;
  // Targets that --check holds the case to, for every course size: at most
  // this many exchanges with the server, and at most this many seconds at
  // 80 ms round trip (0: the general limit of 0.4 s). A case allowed more
  // than kMaxExchanges exchanges or more than the general time must say why
  // in `exception`.
  int maxExchanges = kMaxExchanges;
  double maxSeconds = 0;
  // At most this many bytes received from the server (0: no limit).
  quint64 maxBytesReceived = 0;
  // At most this much more resident memory at the operation's peak than at
  // its start, in bytes (0: no limit).
  quint64 maxMemoryRise = 0;
  // Why the case is allowed more than the general limits (a question the
  // user answers between two steps, lookups made one by one on purpose,
  // work on this machine that a far server does not change).
  QString exception;
};

std::vector<Case>& cases();

// The program's features reach the central connection through the shell's
// state: for the scope, that is the connection the harness hands the
// operation (which the harness keeps owning).
class LentConnection {
 public:
  explicit LentConnection(kit::db::Server& server);
  ~LentConnection();
  LentConnection(const LentConnection&) = delete;
  LentConnection& operator=(const LentConnection&) = delete;
};

// Adds a case at start-up: `static bench::Register r({u"..."_s, [](School&, int) {...}});`
struct Register {
  explicit Register(Case c) { cases().push_back(std::move(c)); }
};

}  // namespace bench
