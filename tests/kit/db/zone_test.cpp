// The clock of a connection that moves to another server, on servers of the
// test's own started under time zone rules of its choosing: a server takes
// its system zone from TZ, and its label (@@system_time_zone) is the
// abbreviation in force when it started.
#include <QDateTime>
#include <QThread>

#include <gtest/gtest.h>

#include "bench/proxy.h"
#include "database.h"
#include "own_server.h"
#include "server_forms.h"

using kit::db::Server;
using testsupport::ErrorLog;
using testsupport::OwnServer;
using testsupport::OwnServers;
using namespace Qt::StringLiterals;

namespace {

// A POSIX TZ rule: standard time `std`, `east` minutes east of UTC, and
// summer time `dst`, an hour ahead, from the instant `change` until 180 days
// later. The rule names its days by their number in the year (0 = 1 January,
// 29 February counted), its times in the local time then in force.
QByteArray summerRule(const char* std, int east, const char* dst, qint64 change) {
  const QDateTime local = QDateTime::fromSecsSinceEpoch(change + east * 60, Qt::UTC);
  const int west = -east;
  QByteArray offset = west < 0 ? "-" : "";
  offset += QByteArray::number(std::abs(west) / 60);
  if (std::abs(west) % 60) offset += ':' + QByteArray::number(std::abs(west) % 60).rightJustified(2, '0');
  return QByteArray("<") + std + '>' + offset + '<' + dst + ">," +
         QByteArray::number(local.date().dayOfYear() - 1) + '/' +
         local.time().toString(u"hh:mm:ss"_s).toLatin1() + ',' +
         QByteArray::number((local.date().dayOfYear() - 1 + 180) % 365) + "/12:00:00";
}

OwnServer* server(OwnServers& all, const QByteArray& tz) {
  QProcessEnvironment env;
  env.insert(u"TZ"_s, QString::fromLatin1(tz));
  return all.add(env);
}

// A zone of the server's own tables: three hours behind UTC, and two from
// the instant `change` on where it is given.
void loadZone(const OwnServer& on, const char* name, std::optional<qint64> change) {
  Server s;
  ErrorLog log;
  s.setErrorHandler(log.handler());
  ASSERT_TRUE(s.connect(on.params()));
  EXPECT_TRUE(s.execute(u"INSERT INTO mysql.time_zone (Use_leap_seconds) VALUES ('N')"_s));
  EXPECT_TRUE(s.execute(u"SET @zona=LAST_INSERT_ID()"_s));
  EXPECT_TRUE(s.execute(u"INSERT INTO mysql.time_zone_name (Name, Time_zone_id) VALUES ('"_s +
                        QString::fromLatin1(name) + u"', @zona)"_s));
  EXPECT_TRUE(s.execute(
      u"INSERT INTO mysql.time_zone_transition_type (Time_zone_id, Transition_type_id, `Offset`,"
      u" Is_DST, Abbreviation) VALUES (@zona, 0, -10800, 0, 'QPA'), (@zona, 1, -7200, 1, 'QPV')"_s));
  if (change) {
    EXPECT_TRUE(s.execute(
        u"INSERT INTO mysql.time_zone_transition (Time_zone_id, Transition_time, Transition_type_id)"
        u" VALUES (@zona, "_s +
        QString::number(*change) + u", 1)"_s));
  }
  EXPECT_TRUE(log.empty());
  s.end();
}

// NOW()'s offset from UTC, in minutes, on a connection, and on a new client
// of a server.
int offset(Server& s) {
  return s.query(u"SELECT TIMESTAMPDIFF(MINUTE, UTC_TIMESTAMP(), NOW())"_s)->value(0).toInt();
}
int newClientsOffset(const OwnServer& of) {
  Server fresh;
  ErrorLog log;
  fresh.setErrorHandler(log.handler());
  EXPECT_TRUE(fresh.connect(of.params()));
  const int minutes = offset(fresh);
  EXPECT_TRUE(log.empty());
  return minutes;
}

// A connection opened on another server reads NOW() as a new client of its
// first server does, before and after that server's zone changes its offset,
// on the session opened before the change and on one opened after it,
// whatever the other server's zone is called, whatever season it started
// in, and whether it runs the same rules, other rules under the same label,
// or a zone of its own tables by the first server's zone's name; on servers
// without MariaDB's own forms too (MySQL 8 has none of them: a relay spells
// them so that the servers refuse them).
TEST(ZoneAfterFailover, NowOnAnotherServerReadsAsOnANewClientOfTheFirstAcrossAChangeOfOffset) {
  const char* const named = "Prueba/Verano";
  // The servers' zones change a while after they start; servers slow to
  // start (a busy machine) get more time.
  for (const int margin : {20, 90}) {
    const qint64 change = QDateTime::currentSecsSinceEpoch() + margin;
    OwnServers all;
    OwnServer* south = server(all, summerRule("-03", -180, "-02", change));
    OwnServer* renamed = server(all, summerRule("ABC", -180, "XYZ", change));
    OwnServer* fixed = server(all, "<-03>3");  // the label of `south` before the change, no summer time
    OwnServer* utc = server(all, "UTC0");
    OwnServer* halfHour = server(all, summerRule("-0030", -30, "+0030", change));
    OwnServer* byName = server(all, "UTC0");  // runs the zone `named` of its tables
    ASSERT_TRUE(all.start());
    OwnServer* late = server(all, summerRule("-03", -180, "-02", change));  // started in the other season
    loadZone(*byName, named, change);
    loadZone(*utc, named, change);          // the same rules under that name
    loadZone(*fixed, named, std::nullopt);  // other rules under that name
    {
      Server admin;
      ASSERT_TRUE(admin.connect(byName->params()));
      ASSERT_TRUE(admin.execute(u"SET GLOBAL time_zone='"_s + QString::fromLatin1(named) + u"'"_s));
      admin.end();
    }
    if (QDateTime::currentSecsSinceEpoch() > change - 10) continue;

    struct Case {
      const char* name;
      OwnServer* first;
      OwnServer* node;
      int before, after;        // the first server's offset, in minutes
      const char* sessionZone;  // what the node's session runs after the change
      bool nodeStartsAfterTheChange = false;
      bool withoutMariaDBsOwnForms = false;
    };
    const Case cases[] = {
        {"the same rules under other labels", south, renamed, -180, -120, "SYSTEM"},
        {"the same rules, started in the other season", south, late, -180, -120, "SYSTEM", true},
        {"no summer time under the first server's label", south, fixed, -180, -120, "-02:00"},
        {"another zone", south, utc, -180, -120, "-02:00"},
        {"half an hour on either side of UTC, on another zone", halfHour, utc, -30, 30, "+00:30"},
        {"a named zone the node knows by its name", byName, utc, -180, -120, named},
        {"a named zone the node knows by its name with other rules", byName, fixed, -180, -120, "-02:00"},
        {"a first server without summer time, on another zone", utc, fixed, 0, 0, "+00:00"},
        {"another zone, on servers without MariaDB's own forms", south, utc, -180, -120, "-02:00", false, true},
    };
    struct Client {
      Server server;
      ErrorLog log;
      QString first, node;  // the host entries it reaches them by
      std::vector<std::unique_ptr<bench::LatencyProxy>> relays;
    };
    std::vector<std::unique_ptr<Client>> clients;
    // Each client's hosts: its first server, then the node twice, so that a
    // loss on the node opens the next session on the node again.
    auto moveOn = [](Client& client) {
      const quint64 before = client.server.reconnectCount();
      client.server.injectFault(Server::Fault::Drop, 1);
      EXPECT_FALSE(client.server.execute(u"SELECT 1"_s));
      EXPECT_EQ(client.server.reconnectCount(), before + 1);
      EXPECT_EQ(client.server.endpoint(), client.node);
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      clients.push_back(std::make_unique<Client>());
      Client& client = *clients.back();
      client.server.setErrorHandler(client.log.handler());
      client.first = c.first->hostEntry();
      client.node = c.node->hostEntry();
      if (c.withoutMariaDBsOwnForms) {
        for (QString* host : {&client.first, &client.node}) {
          const quint16 port = quint16(host->section(u':', -1).toUInt());
          client.relays.push_back(std::make_unique<bench::LatencyProxy>(u"127.0.0.1"_s, port));
          client.relays.back()->respell(testsupport::mariaDbOwnForms());
          ASSERT_TRUE(client.relays.back()->start());
          *host = u"127.0.0.1:"_s + QString::number(client.relays.back()->port());
        }
      }
      kit::db::ConnectParams p = c.first->params();
      p.host = client.first + u',' + client.node + u',' + client.node;
      ASSERT_TRUE(client.server.connect(p));
      EXPECT_EQ(newClientsOffset(*c.first), c.before);
      EXPECT_EQ(offset(client.server), c.before);
      if (c.nodeStartsAfterTheChange) continue;
      moveOn(client);
      EXPECT_EQ(offset(client.server), c.before) << "on the node, before the change";
    }
    ASSERT_LT(QDateTime::currentSecsSinceEpoch(), change) << "the first reads came after the change";
    QThread::msleep(quint64(change + 1 - QDateTime::currentSecsSinceEpoch()) * 1000);
    ASSERT_TRUE(all.start());

    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      Client& client = *clients[i];
      SCOPED_TRACE(c.name);
      EXPECT_EQ(newClientsOffset(*c.first), c.after);
      if (c.nodeStartsAfterTheChange) moveOn(client);
      EXPECT_EQ(offset(client.server), c.after) << "on the node's session opened before the change";
      moveOn(client);
      EXPECT_EQ(offset(client.server), c.after) << "on the node's session opened after the change";
      // Its own zone, or the first server's by its name, follow the change
      // as they run; a fixed offset is moved by the client.
      EXPECT_EQ(client.server.query(u"SELECT @@session.time_zone"_s)->value(0).toString(),
                QString::fromLatin1(c.sessionZone));
      EXPECT_TRUE(client.log.empty());
      client.server.end();
    }
    return;
  }
  FAIL() << "the servers took too long to start";
}

}  // namespace
