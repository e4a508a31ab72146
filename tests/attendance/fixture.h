#pragma once

#include <QDate>
#include <QStringList>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "attendance/screen.h"
#include "database.h"
#include "kit/gui/hook.h"
#include "passing_hook.h"
#include "save_faults.h"

namespace attendancetest {

// Answers "Sí" to every yes/no question and hands every other box, dialog
// and window to the hook it stands in for (the user of the fault tables), so
// that a save runs whole, questions included, in a fault table.
class Confirming : public testsupport::PassingHook {
 public:
  void boxOpened(const kit::gui::BoxEvent& event) override;
};

// A student of school "0085" at level M with thresholds 12/10/10 (each
// school has the levels I, M, P and T alike), the school's absence types and
// the signed-in teacher's subjects; the test adds absences and opens the
// screen as the selector would.
class AttendanceTest : public testsupport::DbTest {
 protected:
  void SetUp() override;
  // The rows every test starts from (again after db().reset()).
  virtual void seed();

  // Rows of `ausentes` for the student: date, type code, quantity, justified.
  struct Absence {
    QDate fecha;
    int type;
    QString cantidad;
    bool justified = false;
    QString motivo = QString();
  };
  void absences(const std::vector<Absence>& rows, const QString& school = QString());
  // `n` absences of type 1 (quantity 1) on working days from 2 March.
  void plainAbsences(int n, const QString& school = QString());
  // The opened screen (asserts that it opened).
  attendance::Screen open(const QString& school = QString(), QChar level = u'M');
  // Every row of the tables a save may touch, in order.
  std::vector<QStringList> snapshot();

  // One save of a fault table (run by testsupport::everyStatementFailsAndDrops):
  // a fresh database (seeded, then `prepare`), the client's own connection
  // (client()), and `open` on the test's connection for the screen's lists;
  // a failed save leaves the tables and `memory` (the lists) as they were.
  testsupport::SaveCase saveCase(std::string name, std::function<void()> prepare, std::function<void()> open,
                                 std::function<bool()> save, std::function<QStringList()> memory,
                                 std::function<void()> saved);
  kit::db::Server& client() { return *client_; }

  QString school = QStringLiteral("0085");
  QString student = QStringLiteral("40111222");
  QString teacher = QStringLiteral("20111222");
  QDate today = QDate(2026, 6, 16);
  gradebook::Assignments assignments;

 private:
  std::unique_ptr<kit::db::Server> client_;
};

}  // namespace attendancetest
