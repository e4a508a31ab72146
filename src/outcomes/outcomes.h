#pragma once

#include <QRect>
#include <QString>
#include <optional>

#include "gradebook/selector.h"
#include "gradebook/sheet.h"
#include "kit/db/record.h"
#include "outcomes/learning.h"

namespace kit::gui {
class Grid;
}

// Learning outcomes, teachers' notes and pedagogical reports, as the course
// selector and the grade book open them.
namespace outcomes {

// Registers this folder's features with the course selector and the grade book.
void install();

// ------------------------------------------------------------ templates

// The template dialog CARGA_APRENDIZAJES of the chosen selector row.
void CARGA_LISTADO_APRENDIZAJES(const gradebook::SelectorRows& rows, int row);

// Re-reads the template of the subject and stage into the list.
bool CAMBIATODO(TemplateList& list, const TemplateContext& context, const PlanSubject& subject, int stage);

// The template editor CARGA_APRENDIZAJES_ABM, mode 1 new or 2 modify the line
// at `row`. Returns the row of the stored line, or -1 when nothing was stored.
int ABM_CARGAAPRENDIZAJE(int mode, TemplateList& list, int row, const TemplateContext& context,
                         const PlanSubject& subject, int stage);

// The text of the editor's refusal when a text is missing.
QString missingTextText();
// No current plan, or a plan without subjects.
QString noPlanText();
QString noSubjectsText();

// ------------------------------------------------------------ assessment

// What the assessment dialog holds and does, without its widgets: the list,
// the key, the rewrite flag and the buttons' actions (which ask their
// questions through the kit's message boxes).
class Assessment {
 public:
  Assessment(kit::db::Server& server, AssessmentKey key) : server_(server), key_(std::move(key)) {}

  bool load();  // the stored rows merged with the template
  const AssessmentKey& key() const { return key_; }
  AssessmentList& list() { return list_; }
  bool rewrite() const { return rewrite_; }
  // "Grabar" is shown exactly while the list holds real lines.
  bool canSave() const { return !isEmptyList(list_); }

  void recarga();  // "Recarga": asks, then the template of the stage, unmarked
  void limpia();   // "Limpia": asks, then the placeholder
  // "Grabar": asks, then stores; rows another user saved meanwhile are told
  // and read again in place of the list.
  bool grabar();
  // A double click on a mark column (5 to 8) of a row; PPI turned on asks its text.
  void toggle(int row, MarkColumn column);

 private:
  kit::db::Server& server_;
  AssessmentKey key_;
  AssessmentList list_;
  AssessmentList loaded_;  // the list as read or last saved: what the stored rows must still be
  shell::UnknownSaves<AssessmentList> unknown_;  // or as a save of an unknown outcome left them
  bool rewrite_ = false;
};

// The assessment CARGA_APRENDIZAJES_POR_ALUMNO of the grade row under the grid's cursor.
void CARGA_LISTADO_APRENDIZAJES_POR_ALUMNO(gradebook::Sheet& sheet, kit::gui::Grid& grid);
// The same for a grade-row key (document 8, subject key 4, plan code 15).
void assessStudent(const kit::db::Record& level, const QString& rowKey);

// The cell popup: the new text, or nothing when left with "Salir".
std::optional<QString> EDITNOTES(const QRect& cell, const QString& text);

// Asks, then stores the list (`loaded`: as read or last saved); true when stored.
bool GRABA_CONT_APRE(AssessmentList& list, const AssessmentKey& key, bool rewrite, AssessmentList& loaded);

// The PPI text of a line in OBSERVA_PPI; true when "Grabar" took the text.
bool GRABA_OBSERVACIONES_PPI(AssessmentLine& line);

QString helpText();

}  // namespace outcomes
