#pragma once

#include <QDate>
#include <QString>
#include <ostream>

#include "database.h"
#include "scripted_user.h"

// The demo schools (db/demo.sql) on the shell's own connection, with the
// demo preceptor signed in: the student screens run as the program runs them.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace studenttest {

inline const QString kPreceptor = QStringLiteral("20111222");

class DemoTest : public testsupport::DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The working date and the server's clock.
  void today(const QDate& date);
  // The school year of school 0087 (the loading day's year).
  int year0087();
};

}  // namespace studenttest
