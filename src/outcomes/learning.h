#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "shell/guard.h"

namespace kit::db {
class Server;
}

// Learning-content templates (`aprendizajes`) and each student's assessment
// against them (`aprendizajes_por_alumno`): the lists the dialogs show, the
// reads that fill them and the saves. Nothing here shows a widget but the
// save's failure message (through the shell's save pattern).
namespace outcomes {

// One line of a template. A template without lines is shown as a single
// placeholder line (id 0, empty texts, position 0) so that its grid is never empty.
struct TemplateLine {
  qlonglong id = 0;
  QString plan;         // plan code, 15 characters
  QString subject;      // subject code, 3 characters
  QString subjectName;
  int position = 0;
  QString content;      // "Contenido Trabajado"
  QString learning;     // "Aprendizaje Priorizado"
  // The texts saves of an unknown outcome wrote here (content, learning).
  shell::UnknownSaves<std::pair<QString, QString>> unknown;
};
using TemplateList = std::vector<TemplateLine>;

// One line of a student's assessment. mark is the stored mark (0 none, 1 L,
// 2 EP, 3 P); the three flags are what the grid shows and toggles.
struct AssessmentLine {
  QString content;
  QString learning;
  int position = 0;
  int mark = 0;
  bool L = false, EP = false, P = false;
  bool ppi = false;
  qlonglong rowId = 0;       // 0: not stored yet
  qlonglong templateId = 0;  // `id` of the template line
  QString ppiText;
};
using AssessmentList = std::vector<AssessmentLine>;

// A list holding only the placeholder (or nothing) has no real lines.
bool isEmptyList(const TemplateList& list);
bool isEmptyList(const AssessmentList& list);
TemplateList templatePlaceholder();
AssessmentList assessmentPlaceholder();

// The stages, shown by their texts: 1 "1º ETAPA/CUATRIMESTRE", 2 "2º ...".
QStringList stageTexts();

// Marks to flags for a whole list (after loading).
void PONE_TRU_FAL(AssessmentList& list);
// The mark written for a line: 1 with L, else 2 with EP, else 3 with P, else 0.
int markOf(const AssessmentLine& line);

// Grid columns of the assessment that toggle: L, EP, P and PPI.
enum class MarkColumn { L = 5, EP = 6, P = 7, PPI = 8 };
// Toggles the line's flag of that column (the three marks exclude each
// other). True when PPI has just been turned on (its text is asked then).
bool toggleMark(AssessmentLine& line, MarkColumn column);

// The stage of the assessment opened on `today`: 1 on or before the level's
// first close date, 2 after it or without one.
int assessmentStage(const QDate& today, const QDate& firstClose);

// ------------------------------------------------------------ templates

struct PlanSubject {
  QString code;  // 3 characters
  QString name;
  QChar kind;    // kind letter of the subject key
};

// What the template dialog works on, read when it opens.
struct TemplateContext {
  QString school;
  int year = 0;
  QChar level;
  QString levelName;
  QString planCode;
  QString planName;
  std::vector<PlanSubject> subjects;
};

enum class ContextRead { Ok, NoPlan, NoSubjects, Failed };

// Reads the school's year (and sets CODI_COLEGIO and C_LECTIVO), the level,
// the course's current plan and the plan's subjects (only `subjectKey`'s
// subject when it names one: kind letter + code).
ContextRead loadTemplateContext(kit::db::Server& server, const QString& school, QChar level,
                                const QString& courseKey, const QString& subjectKey, TemplateContext& context);

// The template of a subject and stage, ordered by position; the placeholder
// when it has no lines. False when the read failed (list untouched).
bool readTemplate(kit::db::Server& server, const TemplateContext& context, const PlanSubject& subject, int stage,
                  TemplateList& list);

// Stores one template line in one transaction. Mode 1 inserts a new line at
// the highest stored position plus one (read inside the transaction) and
// puts it in place of the placeholder or after the last line; mode 2 updates
// the texts of the line at `row`, unless another user changed them since the
// list was read: then nothing is written, the user is told, and the list is
// read again. The list changes only after the commit. Returns the row of the
// stored line, or -1 when nothing was stored; `outcome` tells why.
int saveTemplateLine(kit::db::Server& server, int mode, TemplateList& list, int row, const TemplateContext& context,
                     const PlanSubject& subject, int stage, const QString& content, const QString& learning,
                     shell::Guarded* outcome = nullptr);
QString changedTemplateText();

// ------------------------------------------------------------ assessment

struct AssessmentKey {
  QString school;
  int year = 0;
  QString plan;        // 15 characters
  QString subject;     // 3 characters
  QString document;    // 8 characters
  int stage = 1;
};

// The template of the key's stage as an unmarked assessment (row ids 0);
// the placeholder when it is empty. False when the read failed.
bool readTemplateAssessment(kit::db::Server& server, const AssessmentKey& key, AssessmentList& list);

// The student's stored rows, followed by each template line whose position
// no stored row has; without stored rows, the unmarked template. Marks are
// converted to flags. False when a read failed.
bool readAssessment(kit::db::Server& server, const AssessmentKey& key, AssessmentList& list);

// Stores the list in one transaction: with `rewrite`, the student's rows of
// the stage are deleted and every real line inserted; otherwise lines without
// a row id are inserted and the others updated. `loaded` is the list as it
// was read or last saved: when the student's stored rows of the stage are no
// longer those (another user saved them meanwhile), nothing is written, the
// user is told, and `list` and `loaded` are read again (Changed). New row
// ids reach the list, and the list `loaded`, only after the commit. Failed:
// list and database as they were. `unknown`, when given, keeps the lists
// saves of an unknown outcome wrote (see shell::UnknownSaves).
shell::Guarded saveAssessment(kit::db::Server& server, AssessmentList& list, const AssessmentKey& key, bool rewrite,
                              AssessmentList& loaded, shell::UnknownSaves<AssessmentList>* unknown = nullptr);
QString changedAssessmentText();

// What the assessment dialog shows above its list: the student's name, the
// level's and the plan's, and the subject's (its key when it has no name).
struct AssessmentHeading {
  QString student, level, plan, subject;
};
// One exchange; false when a read failed.
bool readAssessmentHeading(kit::db::Server& server, const AssessmentKey& key, const QString& subjectKey,
                           AssessmentHeading& heading);

}  // namespace outcomes
