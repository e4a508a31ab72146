#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "gradeentry/frame.h"

namespace kit::gui {
class Grid;
}

// MODICALI: the grade book's Enter (or double click) on one grade row. It
// refreshes the working date, tests the registration window and the
// student's status, works out the current period, opens the dialog of the
// row's level, grading form and subject kind, and after a save moves the
// grid's cursor to the next row and repaints it.
namespace gradeentry {

// The sixteen grade-entry dialogs.
enum class DialogKind {
  None,
  Inicial,         // REG_CAL_INICIAL
  ValoracionP,     // VALORACION_P
  Primario,        // REG_CAL_PRIMARIO
  ValoracionM,     // VALORACION_M
  Etapas,          // REG_CAL_ETAPAS
  MedioNumeros,    // REG_CAL_MEDIO_NUMEROS
  MedioNumeros2,   // REG_CAL_MEDIO_NUMEROS_2
  MedioNumeros3,   // REG_CAL_MEDIO_NUMEROS_3
  R188,            // REG_CAL_188
  R188Adultos,     // REG_CAL_188_ADULTOS
  MedioModulos,    // REG_CAL_MEDIO_MODULOS
  Cicladas,        // REG_CAL_CICLADAS
  MedioLetras,     // REG_CAL_MEDIO_LETRAS
  MedioAdultos,    // REG_CAL_MEDIO_ADULTOS
  MedioAdultos1,   // REG_CAL_MEDIO_ADULTOS_1
  Terciario,       // REG_CAL_TERCIARIO
};

// The dialog's template name ("REG_CAL_INICIAL"); empty for None.
QString resourceName(DialogKind kind);

// The dates of the level row that the window and the period read.
struct Calendar {
  QDate inicio, final;
  std::array<QDate, 4> cierre;  // cierre_fin_1 .. cierre_fin_4 (null when empty)

  static Calendar from(const kit::db::Record& level);
};

// Whether grades of that level and grading form may still be registered on
// the date. An empty closing date closes the rules that test it.
bool registrationOpen(QChar level, QChar form, const Calendar& calendar, const QDate& today);
// The current period 1 to 4 on the date.
int currentPeriod(const Calendar& calendar, const QDate& today);

// The dialog of a grade row of that level and grading form (the row's
// subject kind and module mark decide at level M). None for other levels.
DialogKind dialogFor(QChar level, QChar form, const grading::GradeRow& row);

// Level M: the information box that refuses a row whose subject is graded
// through its modules or heads an area; empty when the row may be opened.
QString areaRefusal(const gradebook::Sheet& sheet, int row);

// The dialog models, by kind. The dialogs of levels I, P and T register here
// from installDialogs(); the level M dialogs from their own registration.
using ModelFactory = std::function<std::unique_ptr<EntryModel>(const Opening&)>;
void registerDialog(DialogKind kind, ModelFactory factory);
std::unique_ptr<EntryModel> makeModel(DialogKind kind, const Opening& opening);
// Registers every dialog of this folder (once).
void installDialogs();
// Registers the dialogs and makes MODICALI the grade book's grade entry.
void install();

// The texts of the refusals before a dialog opens.
QString expiredText();
QString leftSchoolText();
QString missingStudentText();
QString missingCourseText();

// What opening the row at `row` would do, without showing anything: the
// refusal text (with its kind), or the opening and the dialog. Reads the
// student row (one statement) and, at level M, nothing more.
struct Decision {
  enum Outcome { Open, Stop, Info, Nothing };
  Outcome outcome = Nothing;
  QString text;            // Stop and Info
  DialogKind kind = DialogKind::None;
  Opening opening;         // Open
};
Decision decide(gradebook::Sheet& sheet, int row);

// The grade book's Enter on the grid's current row.
void MODICALI(gradebook::Sheet& sheet, kit::gui::Grid& grid);
// The same for a row given by number; returns whether a save succeeded.
// `afterSave` moves the cursor (the grade book's grid) when given.
bool MODICALI(gradebook::Sheet& sheet, int row, const std::function<void(int nextRow)>& afterSave = {},
              const std::function<void()>& repaint = {}, QWidget* parent = nullptr);

}  // namespace gradeentry
