// Row writes: rows that receive the same values share one UPDATE, later
// values win per row, and an extra condition keeps a row id from reaching
// rows outside it.
#include <gtest/gtest.h>

#include <vector>

#include "database.h"
#include "grading/hundredths.h"
#include "kit/db/server.h"
#include "kit/db/writes.h"

using kit::db::Columns;
using kit::db::RowWrites;
using testsupport::DbTest;
using namespace Qt::StringLiterals;

namespace {

class WritesTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    db().exec(u"DROP TABLE IF EXISTS kw;\n"
              "CREATE TABLE kw (sql_rowid INT AUTO_INCREMENT PRIMARY KEY, colegio CHAR(4), nota DECIMAL(5,2),"
              " texto VARCHAR(10)) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE latin1_spanish_ci;\n"
              "INSERT INTO kw (colegio, nota, texto) VALUES ('0087',1,'a'),('0087',2,'b'),('0087',3,'c'),"
              "('0001',4,'d');"_s);
  }
  // Row ids in insertion order: a cluster hands out ids in steps of its size.
  std::vector<int> ids() {
    std::vector<int> out;
    for (const auto& r : db().rows(u"SELECT sql_rowid FROM kw ORDER BY sql_rowid"_s)) out.push_back(r[0].toInt());
    return out;
  }
  QStringList rows() {
    QStringList out;
    for (const auto& r : db().rows(u"SELECT colegio, nota, texto FROM kw ORDER BY sql_rowid"_s))
      out << r.join(u'|');
    return out;
  }
};

TEST_F(WritesTest, RowsWithTheSameValuesShareOneStatement) {
  const auto id = ids();
  ASSERT_EQ(id.size(), 4u);
  RowWrites w(u"kw"_s);
  w.add(id[0], Columns().number(u"nota"_s, grading::Hundredths::raw(750)));
  w.add(id[1], Columns().number(u"nota"_s, grading::Hundredths::raw(750)));
  w.add(id[2], Columns().text(u"texto"_s, u"x"_s));
  w.add(id[2], Columns().text(u"texto"_s, u"y"_s));  // later wins
  // The kit reads a table's column types once; that read is not a write.
  ASSERT_TRUE(server().update(u"kw"_s, {u"texto"_s}, {QVariant(u"c"_s)}, u"sql_rowid="_s + QString::number(id[2])));
  const quint64 before = server().statementCount();
  ASSERT_TRUE(w.send(server()));
  EXPECT_EQ(server().statementCount() - before, 2u);
  EXPECT_EQ(rows(), (QStringList{u"0087|7.50|a"_s, u"0087|7.50|b"_s, u"0087|3.00|y"_s, u"0001|4.00|d"_s}));
}

TEST_F(WritesTest, TheExtraConditionKeepsOtherRowsOut) {
  const auto id = ids();
  ASSERT_EQ(id.size(), 4u);
  RowWrites w(u"kw"_s, u"colegio='0087'"_s);
  w.add(id[3], Columns().text(u"texto"_s, u"z"_s));
  EXPECT_FALSE(w.send(server())) << "the row id of another school matches nothing";
  takeErrors();
  EXPECT_EQ(rows().last(), u"0001|4.00|d"_s);
}

TEST(Columns, ChangedFromIgnoresOuterBlanksAndKeepsTheStampOnlyWithAChange) {
  const Columns before = Columns().text(u"a"_s, u"x "_s).number(u"b"_s, 2).text(u"q"_s, u"old"_s);
  EXPECT_TRUE(Columns().text(u"a"_s, u" x"_s).number(u"b"_s, 2).text(u"q"_s, u"new"_s)
                  .changedFrom(before, u"q"_s).isEmpty());
  const Columns changed =
      Columns().text(u"a"_s, u"y"_s).number(u"b"_s, 2).text(u"q"_s, u"new"_s).changedFrom(before, u"q"_s);
  EXPECT_EQ(changed.names(), (QStringList{u"a"_s, u"q"_s}));
}

}  // namespace
