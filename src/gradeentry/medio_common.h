#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

#include "gradeentry/frame.h"
#include "grading/hundredths.h"
#include "grading/live.h"

namespace kit::db {
class Server;
}

// What the secondary-level grade-entry dialogs share: their scales and the
// special-situation codes, the split of a period's conduct column into a
// conduct mark and a code, the loading of a numeric grade row into the
// values list, the "NO" rule, and a base model with the heading and the
// field shapes they all use.
namespace gradeentry::medio {

// The conduct scale: "--", "E ", "MB", "B ", "R ", "M ", "AP", "SB", "IN".
const QStringList& conductScale();
// What the code fields show, at the positions of WorkingLists::specialCodes().
const QStringList& codeDescriptions();
// Letter-graded subjects of grading form "R": the levels and their names.
const QStringList& lettersRScale();
const QStringList& lettersRDescriptions();
// Adults by modules: the result of a module's T.P.I.
const QStringList& modulesScale();

inline constexpr int kNoneCode = 1;  // "--"
inline constexpr int kNoCode = 9;    // "NO": the student did not take the subject


// A period's conduct column holds a conduct mark or a code.
struct ConductSplit {
  int conduct = 1;  // position in the conduct scale (0: a text the scale lacks, kept on save)
  int code = 1;     // position in the code list
};
ConductSplit splitConduct(const QString& stored, const QStringList& scale);

// The approval date of a row: its `fechaexa`, or the level's last day when it has none.
QDate approvalDate(const grading::GradeRow& row, const QDate& levelFinal);

// Loads a numeric grade row into the values list: the grades of the three
// periods, the other-school averages, the texts, the approval date and the
// valuation texts. Grading form "B" keeps its four bimester grades, stored
// times ten, in slots 1 to 4.
void loadNumericRow(const grading::GradeRow& row, gradesave::WorkingLists& lists, const QDate& levelFinal,
                    bool formB);
// Grading form "B": the 20 sub-grades of each bimester, read from the texts
// of slots 21, 22, 23 and 28 (four characters each; a missing one is 0).
void loadSubGrades(gradesave::WorkingLists& lists);

// The caption of the sixth grade of a period.
QString sixthGradeLabel(bool notareal);

// Whether the school's secondary level is a technical school (one statement).
bool isTechnicalSchool(kit::db::Server& server, const QString& school);
// The student's absences up to the working date are over the level's first
// threshold (two statements: the absence kinds and the absences).
bool overAbsenceLimit(kit::db::Server& server, const Opening& opening);

// The base of the level M dialogs.
class MedioModel : public EntryModel {
 public:
  enum CommonId { Heading = 100 };

  // The free texts with a limit warn at every change past it.
  void changed(int id) override;

  // Controls made read-only (or disabled) because of the technical-school
  // lock: they keep their value and run no rule.
  bool isLocked(int id) const { return locked_.contains(id); }

 protected:
  explicit MedioModel(const Opening& opening);

  bool siConduct() const { return o_.levelFlag(QStringLiteral("si_conduct")); }
  QDate levelFinal() const { return o_.levelDate(QStringLiteral("final")); }
  QDate levelStart() const { return o_.levelDate(QStringLiteral("inicio")); }
  QString courseForm() const;
  // The values-list slot a control is bound to (0 when none).
  int slotOf(int id) const;

  // The dialog's scale, and choices 1 to 6 from the three conduct columns
  // (conduct and code of each period) split by it.
  void loadConducts(const QStringList& scale = conductScale());

  // Field shapes.
  void addHeading();
  void addLabel(int id, const QString& caption = QString());
  void addGrade(int id, int slot, const grading::GradeField& range = grading::kWholeGradeField);
  void addAverage(int id, int slot, bool editable = false);
  void addConduct(int id, int choice);
  void addCode(int id, int choice);
  void addChoice(int id, Bind bind, const QStringList& items);
  // A free text of the row (its column is a TEXT column); `limited`: the
  // 160-character warning.
  void addMemo(int id, int slot, bool limited = false, bool shaded = false);
  void addDate(int id, int slot, const QDate& first = QDate(), const QDate& last = QDate());
  void addButton(int id, bool exit = false);
  // What the module and adults' dialogs show alike: conduct (110, choice 1,
  // open when the level grades conduct), approval date (111, slot 24),
  // average (112, slot 10), code (113, choice 2), conduct traits (114, slot
  // 21) and the buttons 4001, 4002 and 4020.
  void addYearFields(bool averageEditable);

  // Fields of several controls at once.
  void enable(std::initializer_list<int> ids, bool on);
  void hide(std::initializer_list<int> ids);
  // Read-only for an entry, disabled for a choice; either way its rules stop.
  void lock(int id);

  // Applies what a live average asks of the controls of its slots.
  void apply(const grading::ControlChanges& changes);

  // A conduct field is open only while its period's code is "--" and the
  // level grades conduct.
  void conductRule(int conductId, int codeChoice);
  // The "NO" rule of period 1's code: the later periods' codes follow it to
  // "NO" and come back to what they were loaded with when it leaves "NO".
  // `repaint` lists the controls of the later codes that are shown.
  void noRule(const std::vector<int>& laterChoices, const std::vector<int>& repaint);

 private:
  QSet<int> limited_;
  QSet<int> locked_;
  std::map<int, int> loadedCodes_;  // choice -> position loaded
  bool forcedNo_ = false;
};

// Registers the level M dialogs with MODICALI (installDialogs() calls it).
void registerDialogs();

}  // namespace gradeentry::medio
