#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

#include "kit/db/server.h"

namespace testsupport {

// A connection to the test database whose errors are expected (a save under
// fault injection reports them itself).
std::unique_ptr<kit::db::Server> silentConnection();

// The fault table of a save: for each statement from 1 to `statements`, first
// failing it and then dropping the connection there, `attempt` runs the save
// on a new silent connection with that fault armed; it checks that the save
// reported the failure once and left the database and memory as they were.
void everyStatementFault(quint64 statements, const std::function<void(kit::db::Server& server)>& attempt);

}  // namespace testsupport
