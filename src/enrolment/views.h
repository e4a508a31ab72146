#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "enrolment/enrolment.h"

namespace students {
struct Screen;
}

// The enrolment screens.
namespace enrolment {

// A choice box with one to three buttons: the number pressed, 0 when closed.
int OPCIO_MATRI(const QStringList& captions, const QString& text);
// A small one-column list.
void ACHO(const QStringList& rows, const QString& title, const QString& header, const QString& footnote = QString());
// The owed subjects.
void VISUMATADEU(const std::vector<OwedRow>& rows, const QString& text);
// The change-date dialog: the date confirmed, none when left.
std::optional<QDate> CAMBIAFECHA(bool modalityChanges, const QDate& from, const QDate& until);
// The questions of enrolment asked through the screens.
Asker screenAsker();

// The enrolment list of the course chosen in the student list; reloads that
// list on closing.
void MATRI_ALUMN(students::Screen& screen);

// One student's enrolment; true when something was saved or cancelled.
// `along` travels with the save's or the cancellation's writes.
bool MATRICULACION(const Context& ctx, const kit::db::Record& student, const kit::db::Records& levels,
                   const Preceptor& preceptor, ReadAlong* along = nullptr);

// The cancellation dialog; true when cancelled.
bool cancelDialog(const Context& ctx, kit::db::Record& student, const kit::db::Records& levels,
                  ReadAlong* along = nullptr);

// Fills the course combo of the cancellation with the school's courses of
// the level (`current` the flag `actual`); the first filling adds a blank
// first entry. Returns the position of `select` (0 when not listed).
struct CourseLists {
  QStringList labels, keys, plans;
};
int RECARGAACURSO_1(const kit::db::Records& courses, CourseLists& lists, bool firstFilling, bool current, QChar level,
                    const QString& select);

void registerFeatures();

}  // namespace enrolment
