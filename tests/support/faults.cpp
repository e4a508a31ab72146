#include "faults.h"

#include <gtest/gtest.h>

#include "database.h"

namespace testsupport {

std::unique_ptr<kit::db::Server> silentConnection() {
  auto c = std::make_unique<kit::db::Server>();
  c->setErrorHandler([](const kit::db::Error&) {});
  EXPECT_TRUE(c->connect(TestDatabase::instance().params()));
  return c;
}

void everyStatementFault(quint64 statements, const std::function<void(kit::db::Server& server)>& attempt) {
  for (const auto fault : {kit::db::Server::Fault::Fail, kit::db::Server::Fault::Drop}) {
    for (quint64 n = 1; n <= statements; ++n) {
      SCOPED_TRACE(testing::Message() << (fault == kit::db::Server::Fault::Fail ? "fail" : "drop") << " at " << n
                                      << " of " << statements);
      auto c = silentConnection();
      c->injectFault(fault, n);
      attempt(*c);
    }
  }
}

}  // namespace testsupport
