/*
 * Detects conflicting writes around a save. LoadedRows holds rows as a screen read them plus
 * copies that saves of unknown commit outcome may have stored; RowGuard builds the locking and
 * plain SELECT for the rows and columns a save writes and compares what it reads with LoadedRows;
 * saveUnlessChanged turns the writes' result into a Guarded outcome through saveOrRefuse. The
 * order is lockSql, unchanged, the writes, readSql, then refresh after a commit or unknown when
 * its outcome cannot be learned.
 */
#include "shell/guard.h"

#include "kit/db/server.h"
#include "kit/gui/messages.h"
#include "shell/session.h"

namespace shell {

bool sameStored(const kit::db::Value& now, const kit::db::Value& loaded) {
  const QByteArray a = now.toBytes(), b = loaded.toBytes();
  return a == b;  // NULL reads as an empty text on both sides
}

bool sameText(const kit::db::Value& now, const QString& loaded) {
  const QString stored = now.toString();
  // Blank-only texts on both sides count as equal, so "  " stored matches "" loaded, while "a" and
  // "a " do not.
  return stored == loaded || (stored.trimmed().isEmpty() && loaded.trimmed().isEmpty());
}

bool commitUnknown(const kit::db::Server& server) {
  return server.lastCommit() == kit::db::Server::Commit::Unknown;
}

// ------------------------------------------------------------ LoadedRows

namespace {
// The row's columns to take: every column of the query, or those `only`
// lists for the row (none when it lists none), always with the id.
std::vector<int> takenColumns(const QStringList& names, int id, qlonglong key, const LoadedRows::Columns* only) {
  std::vector<int> taken;
  const QStringList* listed = nullptr;
  if (only) {
    const auto it = only->find(key);
    if (it == only->end()) return taken;
    listed = &it->second;
  }
  for (int c = 0; c < names.size(); ++c)
    if (!listed || c == id || listed->contains(names[c].toLower())) taken.push_back(c);
  return taken;
}
}  // namespace

void LoadedRows::keep(const kit::db::Query& rows, const QString& idColumn, const Columns* only) {
  const int id = rows.columnIndex(idColumn);
  if (id < 0) return;
  const QStringList names = rows.columns();
  for (const std::vector<kit::db::Value>& row : rows.fill()) {
    const qlonglong key = row[size_t(id)].toLongLong();
    const std::vector<int> taken = takenColumns(names, id, key, only);
    if (taken.empty()) continue;
    Row& kept = rows_[key];
    for (int c : taken) kept.insert(names[c].toLower(), row[size_t(c)]);
    // The copies keep only what this read did not take; one left with
    // nothing of its own goes.
    const auto copies = unknown_.find(key);
    if (copies == unknown_.end()) continue;
    for (Row& copy : *copies)
      for (int c : taken) copy.remove(names[c].toLower());
    std::erase_if(*copies, [](const Row& copy) { return copy.isEmpty(); });
    if (copies->empty()) unknown_.erase(copies);
  }
}

void LoadedRows::keepCurrent(const kit::db::Query& rows, const QString& idColumn) {
  const int id = rows.columnIndex(idColumn);
  // A missing id column or an empty query keeps nothing; otherwise every column of the current row
  // overwrites the kept one and the row's unknown copies are all dropped, since this read shows
  // what is stored.
  if (id < 0 || rows.isEmpty()) return;
  const QStringList names = rows.columns();
  const qlonglong key = rows.value(id).toLongLong();
  Row& kept = rows_[key];
  for (int c = 0; c < names.size(); ++c) kept.insert(names[c].toLower(), rows.value(c));
  unknown_.remove(key);
}

void LoadedRows::keepUnknown(const kit::db::Query& rows, const QString& idColumn, const Columns* only) {
  const int id = rows.columnIndex(idColumn);
  if (id < 0) return;
  const QStringList names = rows.columns();
  for (const std::vector<kit::db::Value>& row : rows.fill()) {
    const qlonglong key = row[size_t(id)].toLongLong();
    Row written;
    for (int c : takenColumns(names, id, key, only))
      if (c != id) written.insert(names[c].toLower(), row[size_t(c)]);
    if (written.isEmpty()) continue;
    // Stored or not, each save of unknown outcome may have been: the row may
    // read as this one left it over any earlier one's (the columns this one
    // did not check are the earlier one's), or as this one alone. A few are
    // kept, the latest.
    std::vector<Row>& copies = unknown_[key];
    // With two earlier copies A and B this adds A+written, B+written and written itself, five in
    // all; the count roughly doubles each time, and the erase from the front keeps the newest
    // eight.
    const size_t earlier = copies.size();
    for (size_t i = 0; i < earlier; ++i) {
      Row over = copies[i];
      for (auto v = written.constBegin(); v != written.constEnd(); ++v) over.insert(v.key(), v.value());
      copies.push_back(std::move(over));
    }
    copies.push_back(std::move(written));
    constexpr size_t kCopiesKept = 8;
    if (copies.size() > kCopiesKept) copies.erase(copies.begin(), copies.end() - kCopiesKept);
  }
}

bool LoadedRows::unknownWrote(qlonglong id, const QString& column) const {
  const auto copies = unknown_.constFind(id);
  if (copies == unknown_.constEnd()) return false;
  const QString name = column.toLower();
  const kit::db::Value* loaded = value(id, name);
  return std::any_of(copies->begin(), copies->end(), [&](const Row& copy) {
    const auto v = copy.constFind(name);
    // A copy counts when it holds the column and the row has no loaded value for it or a different
    // one; a copy equal to what was loaded changes nothing.
    return v != copy.constEnd() && (!loaded || !sameStored(*v, *loaded));
  });
}

const kit::db::Value* LoadedRows::value(qlonglong id, const QString& column) const {
  const auto row = rows_.constFind(id);
  if (row == rows_.constEnd()) return nullptr;
  const auto v = row->constFind(column.toLower());
  return v == row->constEnd() ? nullptr : &*v;
}

bool LoadedRows::storedAs(qlonglong id, const QStringList& columns, const LoadedRows& now) const {
  const auto row = rows_.constFind(id);
  if (row == rows_.constEnd()) return false;
  const auto find = [](const Row& in, const QString& name) -> const kit::db::Value* {
    const auto v = in.constFind(name);
    return v == in.constEnd() ? nullptr : &*v;
  };
  // Every column as the save that wrote `written` left it, the columns it
  // did not write as loaded.
  const auto readsAs = [&](const Row& written) {
    return std::all_of(columns.begin(), columns.end(), [&](const QString& c) {
      const QString name = c.toLower();
      const kit::db::Value* stored = now.value(id, name);
      const kit::db::Value* was = find(written, name);
      if (!was) was = find(*row, name);
      // A column missing from `now`, or from both the copy and the loaded row, fails the
      // comparison.
      return stored && was && sameStored(*stored, *was);
    });
  };
  // An empty Row makes readsAs compare every column with the loaded row alone, the case where no
  // unknown save was stored.
  if (readsAs(Row())) return true;
  const auto copies = unknown_.constFind(id);
  return copies != unknown_.constEnd() && std::any_of(copies->begin(), copies->end(), readsAs);
}

// -------------------------------------------------------------- RowGuard

RowGuard::RowGuard(QString table, QString idColumn) : table_(std::move(table)), idColumn_(std::move(idColumn)) {}

void RowGuard::add(qlonglong id, const QStringList& columns) {
  QStringList& mine = rows_[id];
  for (const QString& c : columns) {
    const QString name = c.toLower();
    // Names are kept lower case and once each, per row and in the union the SELECT lists.
    if (!mine.contains(name)) mine << name;
    if (!columns_.contains(name)) columns_ << name;
  }
}

QString RowGuard::select() const {
  QStringList ids;
  for (const auto& [id, columns] : rows_) ids << QString::number(id);
  // The id column comes first and a guarded column equal to it is not repeated; the ids are
  // numbers and go into the text unquoted.
  QStringList columns{idColumn_};
  for (const QString& c : columns_)
    if (c != idColumn_) columns << c;
  return u"SELECT " + columns.join(u',') + u" FROM " + table_ + u" WHERE " + idColumn_ + u" IN (" + ids.join(u',') +
         u')';
}

// Empty when nothing is guarded, since an IN list without ids would not be valid SQL.
QString RowGuard::lockSql() const { return rows_.empty() ? QString() : select() + u" FOR UPDATE"; }

QString RowGuard::readSql() const { return rows_.empty() ? QString() : select(); }

bool RowGuard::unchanged(const kit::db::Query& read, const LoadedRows& loaded) const {
  // A failed read counts as changed, so the save does not write.
  if (!read.ok()) return false;
  LoadedRows now;
  now.keep(read, idColumn_);
  for (const auto& [id, columns] : rows_) {
    // A row deleted since is as changed as one written over.
    if (!now.has(id) || !loaded.storedAs(id, columns, now)) return false;
  }
  return true;
}

void RowGuard::refresh(const kit::db::Query& read, LoadedRows& loaded) const {
  // Passing rows_ as `only` limits each row to its own guarded columns, which keep also removes
  // from that row's unknown copies.
  if (read.ok()) loaded.keep(read, idColumn_, &rows_);
}

void RowGuard::unknown(const kit::db::Query& read, LoadedRows& loaded) const {
  if (read.ok()) loaded.keepUnknown(read, idColumn_, &rows_);
}

// ---------------------------------------------------------- the save

Guarded saveUnlessChanged(kit::db::Server& server, const std::function<Guarded()>& writes,
                          const QString& changedText) {
  Guarded result = Guarded::Failed;
  const SaveOutcome outcome = saveOrRefuse(
      server,
      [&] {
        // The result is kept outside the lambda because Refused and Changed both become
        // SaveOutcome::Refused and are told apart afterwards.
        result = writes();
        switch (result) {
          case Guarded::Saved: return SaveOutcome::Saved;
          case Guarded::Failed: return SaveOutcome::Failed;
          case Guarded::Refused:
          case Guarded::Changed: return SaveOutcome::Refused;
        }
        return SaveOutcome::Failed;
      },
      changedText);
  switch (outcome) {
    case SaveOutcome::Saved: return Guarded::Saved;
    case SaveOutcome::Conflict: return Guarded::Changed;  // its box already shown
    case SaveOutcome::Failed: return Guarded::Failed;
    case SaveOutcome::Refused: break;
  }
  // Only a Changed result from the writes shows changedText here; any other result becomes
  // Refused, left for the caller to explain.
  if (result == Guarded::Changed) kit::gui::MsgStop(changedText, QStringLiteral("Atención"));
  return result == Guarded::Changed ? Guarded::Changed : Guarded::Refused;
}

}  // namespace shell
