// Saving one grade row from the grade-entry dialogs.
#include <functional>

#include "bench/cases.h"
#include "gradesave/grabator.h"
#include "grading/texts.h"

using namespace Qt::StringLiterals;

namespace bench {
namespace {

// A save: at most three exchanges (and the general 0.4 s at 80 ms).
constexpr int kSaveExchanges = 3;

// Fixed lists handed to the save as its scale, each entry exactly two characters wide.
const QStringList kPrimaryScale{u"--"_s, u"E "_s, u"MB"_s, u"B "_s, u"S "_s, u"NS"_s,
                                u"AC"_s, u"A "_s, u"ML"_s, u"L "_s, u"EL"_s};
const QStringList kConductScale{u"--"_s, u"E "_s, u"MB"_s, u"B "_s, u"R "_s,
                                u"M "_s, u"AP"_s, u"SB"_s, u"IN"_s};

// Ten subjects; the first three share area "A1".
std::vector<std::pair<QString, QString>> plan() {
  // Subject codes are "1" plus k in two digits, and the first three share area "A1" while the rest
  // get two spaces: k = 5 gives ("105", "  ").
  std::vector<std::pair<QString, QString>> p;
  for (int k = 1; k <= 10; ++k)
    p.push_back({QStringLiteral("1%1").arg(k, 2, 10, QChar(u'0')), k <= 3 ? u"A1"_s : u"  "_s});
  return p;
}

// The grade-row subject for k: k = 1 gives "L101", whose tail "101" is plan()'s first code.
QString subject(int k) { return QStringLiteral("L1%1").arg(k, 2, 10, QChar(u'0')); }

// Every student with a row of every subject; the ids of the rows `keep` picks.
std::vector<qlonglong> enrol(School& school, const QString& table, int students, const QVariantMap& values,
                             const std::function<bool(int student, int subject)>& keep) {
  // Inserts students × 10 rows, but the sheet gets only the ids that keep accepts, so keep alone
  // decides the sheet's size.
  std::vector<qlonglong> kept;
  for (int n = 1; n <= students; ++n) {
    school.student(n);
    for (int k = 1; k <= 10; ++k) {
      const qlonglong id = school.grade(table, n, subject(k), values);
      if (keep(n, k)) kept.push_back(id);
    }
  }
  return kept;
}

// The sheet, the lists and the student's record, read now and outside the timed part, are bundled
// into one shared state that the closure holds by pointer.
Operation save(School& school, gradebook::Sheet sheet, int row, gradesave::WorkingLists lists, int student) {
  auto state = std::make_shared<std::tuple<gradebook::Sheet, gradesave::WorkingLists, kit::db::Record>>(
      std::move(sheet), std::move(lists), school.studentRecord(student));
  return [state, row](kit::db::Server& server) {
    // The structured binding yields references, so GRABATOR works on the stored objects rather
    // than on copies.
    auto& [sheet, lists, record] = *state;
    return gradesave::GRABATOR(server, record, sheet, row, lists);
  };
}

const Register primaryValuation({u"primario O por asignatura, 3 asignaturas de área, texto compartido"_s,
                                 [](School& school, int students) {
                                   school.setUp(u'P', u'O', plan());
                                   // Keeping only subject 1 gives one row per student, and row 0,
                                   // the one saved, is student 1's.
                                   const std::vector<qlonglong> sheet = enrol(
                                       school, u"primario"_s, students, {{u"rasgos_1"_s, u"Contenidos"_s}},
                                       [](int, int k) { return k == 1; });
                                   gradesave::WorkingLists l;
                                   l.scale = kPrimaryScale;
                                   // Slots 21 and 22 carry texts, while choices fill the remaining
                                   // working values.
                                   l.setSlot(21, u"Contenidos priorizados de la etapa"_s);
                                   l.setSlot(22, u"Aprendizajes trabajados"_s);
                                   l.choices = {3, 4, 0, 0, 0, 0, 0};
                                   return save(school, school.sheet(u"primario"_s, sheet), 0, l, 1);
                                 },
                                 kSaveExchanges});

const Register bimesters({u"medio B por asignatura"_s, [](School& school, int students) {
                            school.setUp(u'M', u'B', plan());
                            // Keeping subject 4 picks "L104", which lies outside area "A1", one
                            // row per student.
                            const std::vector<qlonglong> sheet =
                                enrol(school, u"medio"_s, students, {{u"e1_1"_s, 40.0}, {u"e1_2"_s, 35.0}},
                                      [](int, int k) { return k == 4; });
                            gradesave::WorkingLists l;
                            l.scale = kConductScale;
                            l.codes = gradesave::WorkingLists::specialCodes();
                            // All twenty numeric slots are zeroed first, then slots 1 to 3 get
                            // marks, so no slot keeps an earlier value.
                            for (int slot = 1; slot <= 20; ++slot) l.setSlot(slot, 0.0);
                            l.setSlot(1, 4.5);
                            l.setSlot(2, 3.5);
                            l.setSlot(3, 4.0);
                            // The twenty sub-grades cycle through whole values 1 to 5: k = 6 gives
                            // 2.
                            for (int k = 0; k < 20; ++k)
                              l.subGrades[size_t(k)] = grading::Hundredths::whole(k % 5 + 1);
                            return save(school, school.sheet(u"medio"_s, sheet), 0, l, 1);
                          },
                          kSaveExchanges});

const Register byStudent({u"medio T por alumno"_s, [](School& school, int students) {
                            school.setUp(u'M', u'T', plan());
                            // subject(1).mid(1) is "101", the code of plan()'s first subject.
                            school.assign(subject(1).mid(1));
                            const std::vector<qlonglong> sheet =
                                enrol(school, u"medio"_s, students, {{u"e1_1"_s, 7.0}},
                                      [](int n, int) { return n == 1; });
                            gradesave::WorkingLists l;
                            l.scale = kConductScale;
                            l.codes = gradesave::WorkingLists::specialCodes();
                            for (int slot = 1; slot <= 20; ++slot) l.setSlot(slot, 0.0);
                            for (int slot : {1, 2, 3, 7, 8, 13}) l.setSlot(slot, 8.0);
                            l.setSlot(24, QDate(2024, 12, 10));
                            return save(school, school.sheet(u"medio"_s, sheet, gradebook::Sheet::ByStudent),
                                        0, l, 1);
                          },
                          kSaveExchanges});

}  // namespace
}  // namespace bench
