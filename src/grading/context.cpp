/*
 * Maps level letters to grade tables and reads the level and modality fields the rules use,
 * through one template each, so a live query and a kept record give the same result.
 */
#include "grading/context.h"

#include "kit/db/server.h"

namespace grading {

QString gradeTable(QChar level) {
  switch (level.unicode()) {
    case u'I': return QStringLiteral("inicial");
    case u'P': return QStringLiteral("primario");
    case u'M': return QStringLiteral("medio");
    case u'T': return QStringLiteral("terciari");
    default: return QString();
  }
}

namespace {
template <class Row>
Hundredths number(const Row& row, const char16_t* column) {
  // The column's text is parsed, so the value goes through Hundredths::parse whatever its stored
  // type.
  return Hundredths::parse(row.value(QString::fromUtf16(column)).toString());
}

template <class Row>
LevelRow levelRowOf(const Row& row) {
  LevelRow level;
  level.p_reinc = number(row, u"p_reinc");
  level.s_reinc = number(row, u"s_reinc");
  level.t_reinc = number(row, u"t_reinc");
  // Here "final" is read as a date, while the modality row's "final" column is read as a flag.
  level.final = row.value(QStringLiteral("final")).toDate();
  return level;
}

template <class Row>
Modality modalityOf(const Row& row) {
  Modality m;
  m.noredondeo = row.value(QStringLiteral("noredondeo")).toBool();
  m.final = row.value(QStringLiteral("final")).toBool();
  return m;
}

}  // namespace

LevelRow levelRowFrom(const kit::db::Query& row) { return levelRowOf(row); }
LevelRow levelRowFrom(const kit::db::Record& row) { return levelRowOf(row); }
Modality modalityFrom(const kit::db::Query& row) { return modalityOf(row); }
Modality modalityFrom(const kit::db::Record& row) { return modalityOf(row); }

}  // namespace grading
