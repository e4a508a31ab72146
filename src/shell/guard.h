#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "kit/db/value.h"

namespace kit::db {
class Query;
class Server;
}  // namespace kit::db

// Saves that refuse to overwrite what another user stored after the screen
// read it: inside the save's transaction the rows it writes are read with a
// lock and compared, column by column, with the values the screen loaded.
namespace shell {

// Whether the last transaction's commit was lost on its way and whether it
// happened could not be found out (the save told "No se pudo confirmar...").
bool commitUnknown(const kit::db::Server& server);

// What the saves of one screen wrote when their commit's outcome could not
// be found out: each may be stored. The screen's next save takes what is
// stored for unchanged when it reads as the screen holds it or as one of
// these left it, so the user's own save is never taken for another user's
// write, while anything else written since still is. A save that is done,
// or the screen read again, leaves none.
template <class T>
class UnknownSaves {
 public:
  // After a save that wrote `written` (or would have): done, the screen
  // holds it now and none is left; of an unknown outcome, it is one more.
  void after(const kit::db::Server& server, bool done, const T& written) {
    if (done) writes_.clear();
    else if (commitUnknown(server)) writes_.push_back(written);
  }
  void clear() { writes_.clear(); }
  bool empty() const { return writes_.empty(); }
  // The copy what is stored reads as (`same(copy)` tells): `held`, what the
  // screen holds, or one of these; null for none.
  template <class Same>
  const T* storedAs(const T& held, const Same& same) const {
    if (same(held)) return &held;
    const auto it = std::find_if(writes_.begin(), writes_.end(), same);
    return it == writes_.end() ? nullptr : &*it;
  }

 private:
  std::vector<T> writes_;
};

// Whether a value still reads as it was stored when the screen loaded it:
// the same stored text, NULL and an empty text alike.
bool sameStored(const kit::db::Value& now, const kit::db::Value& loaded);
// The same for a text the screen keeps as it read it (NULL read as ""); a
// text of blanks and none are alike (the kit stores both as NULL).
bool sameText(const kit::db::Value& now, const QString& loaded);

// Rows as a screen read them, by row id, every column as stored; and each
// row as the saves of an unknown outcome wrote it (see UnknownSaves).
class LoadedRows {
 public:
  // Of each row, the columns to take (lower case); a row not listed is not taken.
  using Columns = std::map<qlonglong, QStringList>;
  // Every row of the query, under the value of its id column, or only
  // `only`'s rows and columns. What it reads is what is stored: the
  // unknown saves' copies of those columns go.
  void keep(const kit::db::Query& rows, const QString& idColumn = QStringLiteral("sql_rowid"),
            const Columns* only = nullptr);
  // Only the query's current row.
  void keepCurrent(const kit::db::Query& rows, const QString& idColumn = QStringLiteral("sql_rowid"));
  // The rows of the query as a save of an unknown outcome wrote them (read
  // back inside its transaction): they may be stored.
  void keepUnknown(const kit::db::Query& rows, const QString& idColumn = QStringLiteral("sql_rowid"),
                   const Columns* only = nullptr);
  bool has(qlonglong id) const { return rows_.contains(id); }
  // Whether a save of an unknown outcome wrote the column into the row
  // otherwise than it was loaded: what is stored may be either.
  bool unknownWrote(qlonglong id, const QString& column) const;
  // The column as loaded; null when the row or the column was not kept.
  const kit::db::Value* value(qlonglong id, const QString& column) const;
  // Whether the row, as `now` holds it, reads in every one of `columns` as
  // it was loaded or as one save of an unknown outcome wrote it; false when
  // the row was not kept.
  bool storedAs(qlonglong id, const QStringList& columns, const LoadedRows& now) const;
  void clear() {
    rows_.clear();
    unknown_.clear();
  }
  bool isEmpty() const { return rows_.isEmpty(); }

 private:
  using Row = QHash<QString, kit::db::Value>;  // column names in lower case
  QHash<qlonglong, Row> rows_;
  QHash<qlonglong, std::vector<Row>> unknown_;
};

// The rows of one table that a save writes, each with the columns it writes
// there. The save reads them with lockSql() in its first exchange, writes
// only when unchanged() holds, reads them again with readSql() after its
// writes and, once committed, keeps what it wrote with refresh().
class RowGuard {
 public:
  explicit RowGuard(QString table, QString idColumn = QStringLiteral("sql_rowid"));

  // Adds to what the row already has.
  void add(qlonglong id, const QStringList& columns);
  bool isEmpty() const { return rows_.empty(); }
  bool guards(qlonglong id) const { return rows_.count(id) > 0; }

  // One statement whatever the number of rows: every guarded column of
  // every guarded row, locked until the transaction ends. Empty when
  // nothing is guarded.
  QString lockSql() const;
  // The same rows and columns, without the lock (already held).
  QString readSql() const;
  // Every guarded row is there and each of its columns reads as loaded.
  bool unchanged(const kit::db::Query& read, const LoadedRows& loaded) const;
  // The guarded columns take the values read back (after the commit). The
  // read holds every guarded column of every row; each row takes only its
  // own, the others stay as loaded (this save did not compare them).
  void refresh(const kit::db::Query& read, LoadedRows& loaded) const;
  // The values read back may be stored (the commit's outcome unknown); of
  // each row only its guarded columns.
  void unknown(const kit::db::Query& read, LoadedRows& loaded) const;

 private:
  QString select() const;
  QString table_;
  QString idColumn_;
  std::map<qlonglong, QStringList> rows_;
  QStringList columns_;  // every guarded column, once
};

// What a guarded save came to: Changed when the rows it writes were changed
// by another user since the screen read them, or when another user's write
// came first inside the database (a deadlock, or a cluster node refusing
// the transaction); Refused for the save's own reasons, told by the caller.
enum class Guarded { Saved, Failed, Refused, Changed };

// Runs `writes` in one transaction (the shell's save pattern). A Changed
// save is rolled back and `changedText` is shown once, whichever of the two
// ways it was found; a failure shows the save's failure message.
Guarded saveUnlessChanged(kit::db::Server& server, const std::function<Guarded()>& writes,
                          const QString& changedText);

}  // namespace shell
