/*
 * Converts texts and dates between their stored form and how the screens show or read them: line
 * breaks, Spanish ordering and letter folding, and dd-mm-yyyy dates. The working date comes from a
 * function the program installs, kept in a function-local static; workingDate uses today when that
 * function is unset or gives an invalid date.
 */
#include "kit/gui/text.h"

#include <QCollator>
#include <QRegularExpression>

namespace kit::gui {

QString screenText(const QString& text) {
  QString out = text;
  // CR LF is replaced first: replacing lone CRs first would turn each CR LF into two breaks.
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(u'\r', u'\n');
  return out;
}

int compareSpanish(const QString& a, const QString& b) {
  static const QCollator collator = [] {
    QCollator c(QLocale(QLocale::Spanish, QLocale::Spain));
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return collator.compare(a, b);
}

QString foldSpanish(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    // Handled before decomposition, which would split "ñ" into "n" and a tilde, and the tilde
    // would then be dropped.
    if (c == u'ñ' || c == u'Ñ') {
      out += QChar(u'Ñ');
      continue;
    }
    // "É" is "E" and its accent: the accent goes.
    for (QChar part : QString(c).normalized(QString::NormalizationForm_D)) {
      if (part.category() != QChar::Mark_NonSpacing) out += part.toUpper();
    }
  }
  return out;
}

QString dateText(const QDate& date) {
  return date.isValid() ? date.toString(QStringLiteral("dd-MM-yyyy")) : QString();
}

namespace {

std::function<QDate()>& workingDateSource() {
  static std::function<QDate()> source;
  return source;
}

}  // namespace

void setWorkingDate(std::function<QDate()> date) { workingDateSource() = std::move(date); }

QDate workingDate() {
  const auto& source = workingDateSource();
  const QDate d = source ? source() : QDate();
  return d.isValid() ? d : QDate::currentDate();
}

int fullYear(int twoDigitYear) { return twoDigitYear >= 80 ? 1900 + twoDigitYear : 2000 + twoDigitYear; }

bool parseDateText(const QString& text, QDate* date) {
  const QString t = text.trimmed();
  *date = QDate();
  if (t.isEmpty()) return true;
  static const QRegularExpression separated(
      QStringLiteral("^(\\d{1,2})[-/.](\\d{1,2})[-/.](\\d{2}|\\d{4})$"));
  static const QRegularExpression packed(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
  QRegularExpressionMatch m = separated.match(t);
  // The separated form is tried first. The packed form takes exactly two day digits, two month
  // digits and two or four year digits, so "010224" is 1 February 2024.
  if (!m.hasMatch()) m = packed.match(t);
  if (!m.hasMatch()) return false;
  const int day = m.captured(1).toInt();
  const int month = m.captured(2).toInt();
  int year = m.captured(3).toInt();
  if (m.captured(3).size() == 2) year = fullYear(year);
  const QDate d(year, month, day);
  // QDate refuses impossible days, so "31-02-24" fits a pattern yet gives false.
  if (!d.isValid()) return false;
  *date = d;
  return true;
}

}  // namespace kit::gui
