#include "grading/context.h"

#include "kit/db/server.h"

namespace grading {

namespace {
Hundredths number(const kit::db::Query& row, const char16_t* column) {
  return Hundredths::parse(row.value(QString::fromUtf16(column)).toString());
}
}  // namespace

LevelRow levelRowFrom(const kit::db::Query& row) {
  LevelRow level;
  level.p_reinc = number(row, u"p_reinc");
  level.s_reinc = number(row, u"s_reinc");
  level.t_reinc = number(row, u"t_reinc");
  level.final = row.value(QStringLiteral("final")).toDate();
  return level;
}

Modality modalityFrom(const kit::db::Query& row) {
  Modality m;
  m.noredondeo = row.value(QStringLiteral("noredondeo")).toBool();
  m.final = row.value(QStringLiteral("final")).toBool();
  return m;
}

}  // namespace grading
