#pragma once

#include <QDate>
#include <QString>
#include <vector>

namespace kit::db {
class Server;
}

// The exam boards a teacher sits on (horario_examen), with the students
// enrolled for each, from the menu (the school year) or after sign-in (the
// coming 45 days).
namespace exams {

// One board as the list shows it.
struct Board {
  QString turn;        // " 2/2024"
  QString schoolName;  // blank when the school is not in parametros
  QDate date;
  QString time;
  QString subjectName;  // blank when the subject is not in materias
  QString courseLabel;
  QString condition;
  QString role;
  int enrolled = 0;
  // Hidden: what the student list is read by.
  QString school;
  int turnoex = 0;
  QString materia;
  QString course;  // the board's course key
};

// Which boards are read: the school year's (the menu) or those from the
// working date to 45 days after it, both included (after sign-in).
struct BoardRange {
  bool wholeYear = true;
  int schoolYear = 0;
  QDate today;
};

// The published boards of the teacher, in the order the range asks for,
// with names and enrolled counts, in one statement. False when it failed.
bool readBoards(kit::db::Server& server, const QString& teacher, const BoardRange& range,
                std::vector<Board>& boards);

// The students counted on a board, by name: document number, name, permit
// number (4 digits) and condition.
struct BoardStudent {
  QString document, name, permit, condition;
};
bool readBoardStudents(kit::db::Server& server, const Board& board, std::vector<BoardStudent>& students);

inline const QString kNoBoardsText = QStringLiteral(
    "No existen Mesas conformadas del Docente o Alumnos Inscriptos en las Asignaturas del mismo...");
inline const QString kOfferText = QStringLiteral(
    "Está incluído en una o varias Actas de Examen de los Turnos siguientes, desea consultar las mismas?");
inline const QString kBoardsWaitText =
    QStringLiteral("Aguarde...consultando las Mesas de Exámenes relacionadas!");

// The feature: `all` from the menu and the tool bar, false after sign-in.
void CONSUHORARIOEXA(bool all);
// The board list (BROW_GENERICO); the stop box when there is no board.
void C_ACTAS_EXAMENES(std::vector<Board>& boards);
// The students of one board (BROW_CHIQUITO).
void MUESTRALUMNOS(const Board& board);

}  // namespace exams
