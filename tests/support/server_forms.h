#pragma once

#include <QByteArray>
#include <utility>
#include <vector>

namespace testsupport {

// The words of MariaDB's own forms that the kit's statements use, each with
// a spelling of as many characters that the server refuses. Through a relay
// that respells them (bench::LatencyProxy::respell) the server refuses every
// statement that holds one, as MySQL 8, which has none of those forms, does.
inline std::vector<std::pair<QByteArray, QByteArray>> mariaDbOwnForms() {
  return {{"SET STATEMENT", "SET_STATEMENT"},
          {"BEGIN NOT ATOMIC", "BEGIN_NOT_ATOMIC"},
          {"information_schema.GLOBAL_STATUS", "information_schema.GLOBAL_STATUx"},
          {"idle_transaction_timeout", "idle_transaction_timeoux"}};
}

}  // namespace testsupport
