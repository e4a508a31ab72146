/*
 * Reads the exam boards (horario_examen rows) on which a teacher is one of three members or the
 * substitute, counts the students enrolled for each, and shows them in a sortable list that can be
 * sent to a spreadsheet; choosing a row opens that board's students. CONSUHORARIOEXA takes the
 * range from the shared state (the school year, or the working date plus 45 days), runs readBoards
 * and hands the boards to C_ACTAS_EXAMENES. Choosing a row calls MUESTRALUMNOS, which runs
 * readBoardStudents. Both reads build their examenes condition with enrolledFilter: once over the
 * board's columns inside a correlated count, once over literals of one board. A board's count and
 * its student list are therefore filtered by the same conditions.
 */
#include "exams/boards.h"

#include <initializer_list>

#include "exams/rules.h"
#include "exams/screen.h"
#include "kit/db/literal.h"
#include "kit/db/server.h"
#include "kit/gui/dialog.h"
#include "kit/gui/fonts.h"
#include "kit/gui/help.h"
#include "kit/gui/messages.h"
#include "kit/gui/text.h"
#include "shell/dialogs.h"
#include "shell/inactivity.h"
#include "shell/state.h"

namespace exams {

namespace {

QString literal(const QVariant& value) { return kit::db::sqlLiteral(value); }

// The exam rows counted on a board and listed for it, by the board's school,
// period, grade year, division and shift, modality, subject and condition;
// rows outside an act (9999) and withdrawn students (99) are left out. The
// arguments are SQL expressions: the board's columns or literals.
struct BoardKey {
  QString school, turnoex, gradeYear, divisionShift, modality, materia, condition;
};

// The two course keys order their parts differently. In the exam key the grade year is characters
// 5–6, the modality 7–10 and the division and shift 16–18. In the board key, as kBoardColumns and
// readBoardStudents cut it, they are 1–2, 6–9 and 3–5. Subject and condition are trimmed on both
// sides, so padding differences do not split a match.
QString enrolledFilter(const BoardKey& b) {
  return u"e.colegio=" + b.school + u" and e.turnoex=" + b.turnoex + u" and substring(e.curso,5,2)=" +
         b.gradeYear + u" and substring(e.curso,16,3)=" + b.divisionShift + u" and substring(e.curso,7,4)=" +
         b.modality + u" and trim(e.materia)=trim(" + b.materia + u") and trim(e.condicion)=trim(" +
         b.condition + u") and e.nroacta<>9999 and e.denacta<>99";
}

// With these column expressions, enrolledFilter becomes a correlated condition, so each
// horario_examen row counts only its own exam rows.
const BoardKey kBoardColumns{QStringLiteral("h.colegio"),
                             QStringLiteral("h.turnoex"),
                             QStringLiteral("substring(h.curso,1,2)"),
                             QStringLiteral("substring(h.curso,3,3)"),
                             QStringLiteral("substring(h.curso,6,4)"),
                             QStringLiteral("h.materia"),
                             QStringLiteral("h.condicion")};

QString signedInTeacher() { return shell::OMAIN().mDOCU.trimmed(); }

}  // namespace

// Only boards with informado=1 are read. The same teacher literal is compared with all four member
// columns, so a board is listed once even when the teacher holds two of them.
bool readBoards(kit::db::Server& server, const QString& teacher, const BoardRange& range,
                std::vector<Board>& boards) {
  boards.clear();
  const QString t = literal(teacher.trimmed());
  QString sql =
      u"SELECT h.colegio, h.turnoex, h.fecha, h.hora, h.curso, h.materia, h.condicion, h.doc_1, h.doc_2,"
      u" h.doc_3, h.suplente, p.colegio AS escuela, m.nombre AS asignatura, (SELECT COUNT(*) FROM examenes e "
      u"WHERE " +
      enrolledFilter(kBoardColumns) +
      u") AS inscriptos FROM horario_examen h"
      u" LEFT JOIN parametros p ON p.codigo=h.colegio"
      u" LEFT JOIN materias m ON m.colegio=h.colegio and m.decual='L' and m.codigo=substring(h.materia,2,3)"
      u" WHERE (h.doc_1=" +
      t + u" or h.doc_2=" + t + u" or h.doc_3=" + t + u" or h.suplente=" + t + u") and h.informado=1";
  // With the whole year, boards come by exam period, then date and time. Otherwise the window runs
  // from the working date to 45 days later, both ends included, and boards come by date and time.
  if (range.wholeYear) {
    sql += u" and h.c_lectivo=" + kit::db::numberText(qlonglong(range.schoolYear)) +
           u" ORDER BY h.turnoex, h.fecha, h.hora, h.curso";
  } else {
    sql += u" and h.fecha>=" + literal(range.today) + u" and h.fecha<=" + literal(range.today.addDays(45)) +
           u" ORDER BY h.fecha, h.hora, h.curso";
  }
  auto q = server.query(sql);
  if (!q->ok()) return false;
  for (q->first(); !q->eof(); q->next()) {
    Board b;
    b.school = q->value(QStringLiteral("colegio")).toString();
    b.turnoex = q->value(QStringLiteral("turnoex")).toInt();
    b.turn = turnText(b.turnoex);
    b.schoolName = q->value(QStringLiteral("escuela")).toString();
    b.date = q->value(QStringLiteral("fecha")).toDate();
    b.time = q->value(QStringLiteral("hora")).toString();
    b.subjectName = q->value(QStringLiteral("asignatura")).toString();
    b.course = q->value(QStringLiteral("curso")).toString();
    b.courseLabel = boardCourseLabel(b.course);
    b.materia = q->value(QStringLiteral("materia")).toString();
    b.condition = q->value(QStringLiteral("condicion")).toString();
    // The role text is worked out from the raw member columns against the teacher argument as
    // passed, not the trimmed literal used in the statement.
    b.role = boardRole(
        teacher, q->value(QStringLiteral("doc_1")).toString(), q->value(QStringLiteral("doc_2")).toString(),
        q->value(QStringLiteral("doc_3")).toString(), q->value(QStringLiteral("suplente")).toString());
    b.enrolled = q->value(QStringLiteral("inscriptos")).toInt();
    boards.push_back(std::move(b));
  }
  return true;
}

bool readBoardStudents(kit::db::Server& server, const Board& board, std::vector<BoardStudent>& students) {
  students.clear();
  // The key is padded to 9 characters with spaces, so mid() always yields the three parts at full
  // width. A key 03102ABCD gives grade year 03, division and shift 102, and modality ABCD, in the
  // board layout.
  const QString course = board.course.leftJustified(9, u' ');
  const BoardKey key{literal(board.school),     kit::db::numberText(qlonglong(board.turnoex)),
                     literal(course.mid(0, 2)), literal(course.mid(2, 3)),
                     literal(course.mid(5, 4)), literal(board.materia),
                     literal(board.condition)};
  auto q = server.query(
      u"SELECT e.codigo, a.nombre, e.nropermiso, e.condicion FROM examenes e"
      u" LEFT JOIN alumnos a ON a.colegio=e.colegio and a.codigo=e.codigo WHERE " +
      enrolledFilter(key) + u" ORDER BY a.nombre, e.codigo");
  if (!q->ok()) return false;
  for (q->first(); !q->eof(); q->next()) {
    // The permit is read as a number and zero-padded to four digits: 37 shows as 0037, and a
    // missing value as 0000. Longer numbers are not cut.
    students.push_back(
        {q->value(QStringLiteral("codigo")).toString(), q->value(QStringLiteral("nombre")).toString(),
         QString::number(q->value(QStringLiteral("nropermiso")).toInt()).rightJustified(4, u'0'),
         q->value(QStringLiteral("condicion")).toString()});
  }
  return true;
}

void CONSUHORARIOEXA(bool all) {
  // Without a connection the feature does nothing and shows nothing.
  if (!shell::connected()) return;
  shell::State& st = shell::state();
  const BoardRange range{all, st.C_LECTIVO, st.FECHASIS};
  std::vector<Board> boards;
  // From the menu the read runs under a wait box. A failed read ends silently, while an empty list
  // reaches C_ACTAS_EXAMENES, which shows the stop box.
  if (all) {
    bool ok = false;
    shell::WAITERO(kBoardsWaitText,
                   [&](QWidget*) { ok = readBoards(shell::OSERVER(), signedInTeacher(), range, boards); });
    if (!ok) return;
    C_ACTAS_EXAMENES(boards);
    return;
  }
  // After sign-in: an offer, and nothing at all when there is no board.
  if (!readBoards(shell::OSERVER(), signedInTeacher(), range, boards) || boards.empty()) return;
  if (!kit::gui::MsgYesNo(kOfferText, QStringLiteral("Estimado Docente:"))) return;
  C_ACTAS_EXAMENES(boards);
}

// boards is held by reference in every column's text and sort function and in the choose handler,
// so it must outlive d.exec().
void C_ACTAS_EXAMENES(std::vector<Board>& boards) {
  if (boards.empty()) {
    kit::gui::MsgStop(kNoBoardsText, QStringLiteral("Atención"));
    return;
  }
  kit::gui::Dialog d(QStringLiteral("BROW_GENERICO"));
  kit::gui::setScreenName(d, QStringLiteral("HORARIOS_EXAMENES"));
  d.setTitle(QStringLiteral("Horarios de Mesas de Exámenes"));
  d.label(100)->setText(QString());
  d.label(105)->setText(QString());
  d.control(99)->hide();
  d.button(103)->hide();
  kit::gui::Button* excel = d.button(101);
  excel->setBitmap(QStringLiteral("B_EXCEL"));
  excel->setToolTip(QStringLiteral("Envía el Listado a MS Excel"));

  using kit::gui::Column;
  const Qt::Alignment centred = Qt::AlignCenter;
  const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
  // The returned column captures boards by reference and the text function by value, so it stays
  // valid after col returns.
  auto col = [&](const QString& header, int width, Qt::Alignment align,
                 std::function<QString(const Board&)> text) {
    return Column{.header = header, .width = width, .align = align, .text = [&boards, text](int r) {
                    return text(boards[r]);
                  }};
  };
  std::vector<Column> columns{
      col(QStringLiteral("Turno"), 55, centred, [](const Board& b) { return b.turn; }),
      col(QStringLiteral("Establecimiento"), 160, left, [](const Board& b) { return b.schoolName; }),
      col(QStringLiteral("Fecha"), 65, centred, [](const Board& b) { return kit::gui::dateText(b.date); }),
      col(QStringLiteral("Hora"), 65, centred, [](const Board& b) { return b.time; }),
      col(QStringLiteral("Asignatura"), 180, left, [](const Board& b) { return b.subjectName; }),
      col(QStringLiteral("Curso/Div/Turno"), 80, centred, [](const Board& b) { return b.courseLabel; }),
      col(QStringLiteral("Condic."), 40, centred, [](const Board& b) { return b.condition; }),
      col(QStringLiteral("Situación"), 80, centred, [](const Board& b) { return b.role; }),
      col(QStringLiteral("Inscriptos"), 70, centred,
          [](const Board& b) { return QString::number(b.enrolled); }),
  };
  // Positions 2 and 8 are Fecha and Inscriptos. The date sorts as a date, not as its text. The
  // enrolled count sorts as a number and exports as a number with no decimals.
  columns[2].sortKey = [&boards](int r) { return QVariant(boards[r].date); };
  columns[8].sortKey = [&boards](int r) { return QVariant(boards[r].enrolled); };
  columns[8].number = [&boards](int r) { return kit::office::Number{double(boards[r].enrolled), 0}; };
  // Four hidden columns follow the nine shown: the school, the period number, the subject and the
  // course key, in that order.
  for (auto hidden : std::initializer_list<std::function<QString(const Board&)>>{
           [](const Board& b) { return b.school; }, [](const Board& b) { return QString::number(b.turnoex); },
           [](const Board& b) { return b.materia; }, [](const Board& b) { return b.course; }}) {
    Column c = col(QString(), 10, left, hidden);
    c.hidden = true;
    columns.push_back(std::move(c));
  }
  kit::gui::Grid* grid = d.grid(102);
  grid->setColumns(std::move(columns));
  grid->setFrozenColumns(1);
  styleBrowse(grid);
  grid->setSortable(true);
  grid->setRowCount(int(boards.size()));
  grid->sortBy(3);
  grid->goToShown(0);
  // The chosen row is checked against the size of boards before it indexes the list.
  grid->onChoose([&](int row) {
    if (row >= 0 && row < int(boards.size())) MUESTRALUMNOS(boards[row]);
  });
  d.onButton(101, [&] {
    if (shell::CLICK()) grid->exportToSpreadsheet(QStringLiteral("Horarios de Mesas de Exámenes"));
  });
  d.onButton(104, [&] {
    if (shell::CLICK()) d.accept();
  });
  d.onInit([grid] { grid->setFocus(); });
  d.exec();
}

// A failed read returns without opening the dialog. An empty list still opens, with no rows and no
// stop box.
void MUESTRALUMNOS(const Board& board) {
  std::vector<BoardStudent> students;
  if (!readBoardStudents(shell::OSERVER(), board, students)) return;
  kit::gui::Dialog d(QStringLiteral("BROW_CHIQUITO"));
  d.setTitle(QStringLiteral("Alumnos inscriptos en el Curso, Materia y Condición"));
  using kit::gui::Column;
  // The hidden first column holds the document number. The columns read students by reference,
  // which lives until d.exec() returns.
  std::vector<Column> columns{
      {.header = QString(), .text = [&](int r) { return students[r].document; }, .hidden = true},
      {.header = QStringLiteral("Apellido y Nombre"),
       .width = 180,
       .text = [&](int r) { return students[r].name; }},
      {.header = QStringLiteral("Nº Permiso"),
       .width = 100,
       .align = Qt::AlignCenter,
       .text = [&](int r) { return students[r].permit; }},
      {.header = QStringLiteral("Condic"),
       .width = 80,
       .align = Qt::AlignCenter,
       .text = [&](int r) { return students[r].condition; }},
  };
  kit::gui::Grid* grid = d.grid(101);
  grid->setColumns(std::move(columns));
  grid->setFrozenColumns(2);
  styleBrowse(grid);
  grid->setRowCount(int(students.size()));
  grid->goTo(0);
  d.onButton(102, [&d] { d.accept(); });
  d.onInit([grid] { grid->setFocus(); });
  d.exec();
}

}  // namespace exams
