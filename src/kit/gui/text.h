#pragma once

#include <QDate>
#include <QString>
#include <functional>

// Texts as the screens show them.
namespace kit::gui {

// "\r\n" (and a lone "\r") as a line break, for plain-text display.
QString screenText(const QString& text);

// Compares texts as the database's Spanish collation orders them ("Álvarez"
// before "Gómez", "ñ" after "n"), letter case aside: <0, 0 or >0.
int compareSpanish(const QString& a, const QString& b);

// The text as that collation tells letters apart, for comparing prefixes:
// upper case, without accents, "ñ" kept apart from "n" ("Peña" and "PEÑA",
// "Pérez" and "PEREZ" are alike).
QString foldSpanish(const QString& text);

// "dd-mm-yyyy"; an empty date gives an empty text.
QString dateText(const QDate& date);

// Reads a typed date: "dd-mm-yyyy", "dd-mm-yy", with "-", "/" or "." between
// the parts or none ("ddmmyyyy", "ddmmyy"), days and months of one digit
// allowed when separated. Two-digit years fall in 1980-2079. A blank text is
// the empty date (true, *date null); false for anything that is not a date.
bool parseDateText(const QString& text, QDate* date);

// The year of a two-digit year: 80-99 in the 1900s, 00-79 in the 2000s.
int fullYear(int twoDigitYear);

// The date the program dates its work with: today's date until the program
// gives its own (an empty function puts today back).
void setWorkingDate(std::function<QDate()> date);
QDate workingDate();

}  // namespace kit::gui
