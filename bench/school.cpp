#include "bench/school.h"

#include "grading/averages.h"
#include "grading/texts.h"
#include "kit/db/server.h"
#include "shell/state.h"

namespace bench {

using grading::GradeRow;

QString doc(int n) { return QStringLiteral("%1").arg(n, 8, 10, QChar(u'0')); }

School::School(kit::db::Server& server) : server_(server) {}

QString School::code() const { return shell::state().CODI_COLEGIO; }

grading::Context School::context() const {
  const shell::State& st = shell::state();
  return grading::Context{st.CODI_COLEGIO, grading::Hundredths::fromDouble(st.NAP), st.CPZ, st.FECHASIS};
}

void School::assign(const QString& materia) {
  insert(QStringLiteral("cargosnd"),
         {{QStringLiteral("colegio"), code()},
          {QStringLiteral("codigo"), kTeacher},
          {QStringLiteral("curso"), courseRow_.value(QStringLiteral("codigo")).toString()},
          {QStringLiteral("materia"), materia}});
}

qlonglong School::insert(const QString& table, const QVariantMap& values) {
  QStringList columns;
  QVariantList list;
  for (auto it = values.begin(); it != values.end(); ++it) {
    columns << it.key();
    list << it.value();
  }
  if (!server_.insert(table, columns, list)) return 0;
  return qlonglong(server_.lastInsertId());
}

kit::db::Record School::record(const QString& table, qlonglong id) {
  auto q = server_.query(u"SELECT * FROM " + table + u" WHERE sql_rowid=" + QString::number(id));
  return q->record();
}

void School::setUp(QChar level, QChar form, const std::vector<std::pair<QString, QString>>& areas,
                   const QVariantMap& levelValues) {
  level_ = level;
  form_ = form;
  QVariantMap l{{QStringLiteral("colegio"), code()}, {QStringLiteral("codigo"), QString(level)},
                {QStringLiteral("final"), kYearEnd}, {QStringLiteral("inicio"), QDate(2024, 3, 1)},
                {QStringLiteral("p_reinc"), 25.0},   {QStringLiteral("orden"), QStringLiteral("A")}};
  for (auto it = levelValues.begin(); it != levelValues.end(); ++it) l[it.key()] = it.value();
  levelRow_ = record(QStringLiteral("niveles"), insert(QStringLiteral("niveles"), l));
  QString course = kCourse;
  course[9] = level;
  courseRow_ =
      record(QStringLiteral("cursos"),
             insert(QStringLiteral("cursos"), {{QStringLiteral("colegio"), code()},
                                               {QStringLiteral("codigo"), course},
                                               {QStringLiteral("plan"), kPlan},
                                               {QStringLiteral("forma_calificacion"), QString(form)}}));
  plan_.clear();
  int position = 0;
  for (const auto& [materia, areacon] : areas) {
    const qlonglong id = insert(QStringLiteral("m_plan"), {{QStringLiteral("colegio"), code()},
                                                           {QStringLiteral("codigo"), kPlan},
                                                           {QStringLiteral("materia"), materia},
                                                           {QStringLiteral("posicion"), ++position}});
    // The kit trims what it writes; the area mark keeps its blanks.
    server_.execute(u"UPDATE m_plan SET areacon=" + kit::db::sqlLiteral(areacon, kit::db::SqlType::Memo) +
                    u" WHERE sql_rowid=" + QString::number(id));
    plan_.push_back(record(QStringLiteral("m_plan"), id));
  }
}

qlonglong School::student(int n, const QVariantMap& values) {
  QString course = kCourse;
  course[9] = level_;
  QVariantMap v{{QStringLiteral("colegio"), code()},
                {QStringLiteral("codigo"), doc(n)},
                {QStringLiteral("nombre"), QStringLiteral("ALUMNO, %1").arg(n)},
                {QStringLiteral("clave"), course}};
  for (auto it = values.begin(); it != values.end(); ++it) v[it.key()] = it.value();
  const qlonglong id = insert(QStringLiteral("alumnos"), v);
  // cursado keeps its blanks: the third character tells who attends.
  const QString cursado = values.value(QStringLiteral("cursado"), QStringLiteral("0  ")).toString();
  server_.execute(u"UPDATE alumnos SET cursado=" + kit::db::sqlLiteral(cursado, kit::db::SqlType::Memo) +
                  u" WHERE sql_rowid=" + QString::number(id));
  return id;
}

kit::db::Record School::studentRecord(int n) {
  auto q = server_.query(u"SELECT * FROM alumnos WHERE codigo=" + kit::db::sqlLiteral(doc(n)));
  return q->record();
}

qlonglong School::grade(const QString& table, int n, const QString& materia, const QVariantMap& values) {
  QVariantMap v{{QStringLiteral("colegio"), code()},
                {QStringLiteral("codigo"), doc(n)},
                {QStringLiteral("curso"), QString(kPlan + kDivision)},
                {QStringLiteral("materia"), materia},
                {QStringLiteral("c_lectivo"), QVariant(kYear)}};
  for (auto it = values.begin(); it != values.end(); ++it) v[it.key()] = it.value();
  return insert(table, v);
}

gradebook::Sheet School::sheet(const QString& table, const std::vector<qlonglong>& ids,
                               gradebook::Sheet::View view) {
  gradebook::Sheet s;
  s.level = levelRow_;
  s.course = courseRow_;
  s.modality = kit::db::Record::make({{QStringLiteral("noredondeo"), false}});
  s.plan = plan_;
  s.form = form_;
  s.view = view;
  s.sheetCourse = kPlan + kDivision;
  grading::AreaList areas;
  if (view == gradebook::Sheet::ByStudent && level_ == u'M') {
    for (qlonglong id : ids) {
      auto q = server_.query(u"SELECT * FROM medio WHERE sql_rowid=" + QString::number(id));
      if (!q->value(QStringLiteral("areaomodu")).trimmed().isEmpty()) grading::CARCARMODUW(areas, *q);
    }
  }
  s.areas = areas;
  const grading::LevelRow level = grading::levelRowFrom(levelRow_);
  for (qlonglong id : ids)
    s.rows.push_back(loadRow(server_, context(), level, level_, form_, table, id, areas));
  if (!s.rows.empty()) s.subjectKey = s.rows.front().subject();
  return s;
}

namespace {

grading::Hundredths num(const kit::db::Query& q, const char* column) {
  return grading::Hundredths::parse(q.value(QString::fromLatin1(column)).toString());
}

QString str(const kit::db::Query& q, const char* column) {
  return q.value(QString::fromLatin1(column)).toString();
}

void common(GradeRow& r, const kit::db::Query& q) {
  r.set(grading::element::name, QString(QStringLiteral("A") + str(q, "codigo")));
  r.set(grading::element::listKey, str(q, "codigo"));
  r.set(grading::element::key, QString(str(q, "codigo") + str(q, "materia") + str(q, "curso").left(15)));
  r.set(grading::element::division, str(q, "curso").mid(15, 3));
  r.set(grading::element::cursado, QStringLiteral("0  "));
}

}  // namespace

GradeRow loadRow(kit::db::Server& server, const grading::Context& ctx, const grading::LevelRow& levelRow,
                 QChar level, QChar form, const QString& table, qlonglong id,
                 const grading::AreaList& areas) {
  auto q = server.query(u"SELECT * FROM " + table + u" WHERE sql_rowid=" + QString::number(id));
  using namespace grading;
  const auto layout = layoutFor(level, str(*q, "numolet"), form);
  GradeRow r(*layout);
  common(r, *q);
  r.set(rowIdElement(*layout), q->value(QStringLiteral("sql_rowid")).toLongLong());
  switch (*layout) {
    case Layout::Inicial:
      r.set(inicial::a_1, str(*q, "a_1"));
      r.set(inicial::a_2, str(*q, "a_2"));
      r.set(inicial::codigo, str(*q, "codigo"));
      break;
    case Layout::Primario: {
      using namespace primario;
      for (auto [e, c] : {std::pair{e_1, "e_1"},
                          {e_2, "e_2"},
                          {e_3, "e_3"},
                          {definitiva, "definitiva"},
                          {recupera, "recupera"}})
        r.set(e, str(*q, c));
      for (int k = 0; k < 5; ++k) {
        r.set(rasgos_1 + k, q->value(QStringLiteral("rasgos_%1").arg(k + 1)).toString());
        r.set(rasgos_1pe + k, q->value(QStringLiteral("rasgos_%1pe").arg(k + 1)).toString());
      }
      r.set(ppi_1, q->value(QStringLiteral("ppi_1")).toBool());
      r.set(ppi_texto_1, str(*q, "ppi_texto_1"));
      r.set(ppi_2, q->value(QStringLiteral("ppi_2")).toBool());
      r.set(ppi_texto_2, str(*q, "ppi_texto_2"));
      r.set(sintesis, str(*q, "sintesis"));
      break;
    }
    case Layout::Terciario: {
      using namespace terciario;
      const std::pair<int, const char*> marks[] = {
          {p1, "p1"},         {p2, "p2"},         {p3, "p3"},   {p4, "p4"},
          {p5, "p5"},         {p6, "p6"},         {p7, "p7"},   {p8, "p8"},
          {recu_1, "recu_1"}, {recu_2, "recu_2"}, {ief, "ief"}, {definitiva, "definitiva"}};
      for (auto [e, c] : marks) r.set(e, tertiaryText(num(*q, c)));
      r.set(asiste, q->value(QStringLiteral("asiste")).toInt());
      r.set(fechaprob, dateText(q->value(QStringLiteral("fechaprob")).toDate()));
      r.set(condicion, str(*q, "condicion"));
      break;
    }
    case Layout::Medio:
    case Layout::MedioD:
    case Layout::MedioLetras: {
      using namespace medio;
      const bool letters = *layout == Layout::MedioLetras;
      const bool formD = *layout == Layout::MedioD;
      if (letters) {
        using namespace letras;
        const std::pair<int, const char*> texts[] = {
            {l1_1, "l1_1"}, {l1_2, "l1_2"}, {l1_3, "l1_3"}, {r1, "r1"},     {r2, "r2"},     {r3, "r3"},
            {pl_1, "pl_1"}, {l2_1, "l2_1"}, {l2_2, "l2_2"}, {l2_3, "l2_3"}, {r4, "r4"},     {r5, "r5"},
            {r6, "r6"},     {pl_2, "pl_2"}, {pf, "pf"},     {l3_1, "l3_1"}, {l3_2, "l3_2"}, {l3_3, "l3_3"},
            {r7, "r7"},     {r8, "r8"},     {pl_3, "pl_3"}};
        for (auto [e, c] : texts) r.set(e, str(*q, c));
        for (int k = 0; k < 6; ++k)
          r.set(medio::e_1 + k,
                gradeText2(num(*q, QStringLiteral("e_%1").arg(k + 1).toLatin1().constData())));
        for (int k = 0; k < 4; ++k)
          r.set(letras::e_7 + k, CICLA(q->value(QStringLiteral("e_%1").arg(k + 7)).toInt()));
        const Hundredths def = num(*q, "definitiva");
        r.set(finalText, def == Hundredths::whole(98) ? kNoGrade5.toString() : gradeText5(def));
      } else {
        for (size_t p = 0; p < 3; ++p)
          for (size_t g = 0; g < 6; ++g) {
            const Hundredths v =
                num(*q, QStringLiteral("e%1_%2").arg(p + 1).arg(g + 1).toLatin1().constData());
            r.set(partials[p][g], formD && g < 5 ? gradeText2D(v) : gradeText2(v));
          }
        for (int k = 0; k < 10; ++k) {
          const Hundredths v = num(*q, QStringLiteral("e_%1").arg(k + 1).toLatin1().constData());
          r.set(e_1 + k, formD ? gradeText2D(v) : gradeText2(v));
        }
      }
      r.set(conduc_1, str(*q, "conduc_1"));
      r.set(conduc_2, str(*q, "conduc_2"));
      r.set(conduc_3, str(*q, "conduc_3"));
      r.set(coloquio, gradeText5(num(*q, "coloquio")));
      r.set(complement, gradeText5(num(*q, "complement")));
      r.set(fechaexa, dateText(q->value(QStringLiteral("fechaexa")).toDate()));
      r.set(aus_colo, q->value(QStringLiteral("aus_colo")).toBool());
      r.set(eo_c, num(*q, "eo_c"));
      r.set(eo_c2, num(*q, "eo_c2"));
      r.set(areaomodu, str(*q, "areaomodu").isEmpty() ? QStringLiteral("    ") : str(*q, "areaomodu"));
      r.set(notamodu, num(*q, "notamodu"));
      r.set(numolet, str(*q, "numolet").isEmpty() ? QStringLiteral(" ") : str(*q, "numolet"));
      r.set(libfolcol, str(*q, "libfolcol").isEmpty() ? QString(8, u' ') : str(*q, "libfolcol"));
      const char* texts[] = {"rasgos_1",    "rasgos_2",    "rasgos_3", "rasgos_1pe", "rasgos_2pe",
                             "rasgos_3pe",  "rasgos_4",    "rasgos_5", "rasgos_4pe", "rasgos_5pe",
                             "ppi_texto_1", "ppi_texto_2", "sintesis"};
      const int elements[] = {rasgos_1,    rasgos_2,    rasgos_3, rasgos_1pe, rasgos_2pe,
                              rasgos_3pe,  rasgos_4,    rasgos_5, rasgos_4pe, rasgos_5pe,
                              ppi_texto_1, ppi_texto_2, sintesis};
      for (int k = 0; k < 13; ++k) r.set(elements[k], str(*q, texts[k]));
      r.set(ppi_1, q->value(QStringLiteral("ppi_1")).toBool());
      r.set(ppi_2, q->value(QStringLiteral("ppi_2")).toBool());
      r.set(c_lectivo, q->value(QStringLiteral("c_lectivo")).toInt());
      r.set(finalValue, num(*q, "definitiva"));
      if (!letters) {
        applyFunprome(r,
                      FUNPROME(ctx, Modality{}, form, MedioValues::fromRow(r), areas, levelRow, r.student()));
      }
      break;
    }
  }
  return r;
}

}  // namespace bench
