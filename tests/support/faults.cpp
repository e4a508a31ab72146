#include "faults.h"

#include <gtest/gtest.h>

#include "database.h"
#include "scripted_user.h"

namespace testsupport {

void forEachStatementFault(quint64 count,
                           const std::function<void(kit::db::Server::Fault fault, quint64 n)>& attempt) {
  for (const auto fault : {kit::db::Server::Fault::Fail, kit::db::Server::Fault::Drop}) {
    for (quint64 n = 1; n <= count; ++n) {
      SCOPED_TRACE(testing::Message() << (fault == kit::db::Server::Fault::Fail ? "fail" : "drop")
                                      << " at statement " << n << " of " << count);
      attempt(fault, n);
    }
  }
}

quint64 faultEveryStatement(kit::db::Server& server, const std::function<void()>& reset,
                            const std::function<bool()>& save, const std::function<void()>& unchanged,
                            const QString& failureText) {
  // A first run fills the connection's caches (table columns), so the
  // counted run sends exactly what every later run sends.
  for (int run = 0; run < 2; ++run) {
    reset();
    ScriptedUser user;
    EXPECT_TRUE(save()) << "the save without a fault";
  }
  reset();
  const quint64 start = server.statementCount();
  {
    ScriptedUser user;
    EXPECT_TRUE(save()) << "the save without a fault";
  }
  const quint64 statements = server.statementCount() - start;
  EXPECT_GT(statements, 0u);
  forEachStatementFault(statements, [&](kit::db::Server::Fault fault, quint64 n) {
    reset();
    ScriptedUser user;
    user.expectBox({.kind = Box::Stop, .text = failureText});
    server.injectFault(fault, n);
    EXPECT_FALSE(save());
    server.injectFault(kit::db::Server::Fault::None, 0);
    EXPECT_EQ(user.boxes().size(), 1u);
    user.verifyDone();
    unchanged();
  });
  return statements;
}

}  // namespace testsupport
