// The rows of one query, kept on the client side, and the cursor over them.
#include "kit/db/server.h"

#include <QStringList>
#include <algorithm>
#include <iterator>

#include "kit/db/server_internal.h"

namespace kit::db {

namespace {

// Words that make a statement that returns rows more than a read: it takes a
// sequence's number, sets one, takes or gives back a lock, assigns a
// variable or writes its rows somewhere; or it reads what belongs to its
// own session (a variable, the last id it inserted, the last number it took
// of a sequence, its rows counted, its own id), which a new session holds
// otherwise.
const char* const kWriteWords[] = {"NEXTVAL",   "NEXT VALUE",     "SETVAL",    "GET_LOCK",   "RELEASE_LOCK",
                                   "RELEASE_ALL_LOCKS", ":=",     " INTO ",    "@",          "LAST_INSERT_ID",
                                   "LASTVAL",   "PREVIOUS VALUE", "ROW_COUNT", "FOUND_ROWS", "CONNECTION_ID"};

}  // namespace

bool isPlainRead(const QString& sql) {
  const QString text = sql.trimmed();
  // Statements that only read begin with one of these (a SELECT may stand
  // in parentheses); INSERT, REPLACE or DELETE ... RETURNING write.
  static const QStringList kReads{QStringLiteral("SELECT"), QStringLiteral("("), QStringLiteral("SHOW"),
                                  QStringLiteral("DESC"), QStringLiteral("WITH")};
  if (std::none_of(kReads.begin(), kReads.end(),
                   [&](const QString& word) { return text.startsWith(word, Qt::CaseInsensitive); }))
    return false;
  // Whatever the words stand in (a text, a name), one of them anywhere
  // keeps the statement from running twice: a read not run again keeps the
  // rows it read.
  const QString upper = text.simplified().toUpper();
  return std::none_of(std::begin(kWriteWords), std::end(kWriteWords),
                      [&](const char* word) { return upper.contains(QString::fromLatin1(word)); });
}

Query::Query(Server* server, QString sql) : server_(server), sql_(std::move(sql)) {}

Query::~Query() {
  if (server_) {
    auto& list = server_->queries_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

bool Query::refresh() {
  // Read inside a transaction, the rows hold its own writes as it saw them:
  // they are kept as read when the connection is opened again; so are the
  // rows of a statement that writes.
  rerun_ = (!server_ || !server_->inTransaction()) && isPlainRead(sql_);
  return read();
}

bool Query::read() {
  const int keep = pos_;
  const bool wasOk = ok_;
  Server::Result r;
  ok_ = server_ && server_->run(sql_, &r);
  if (!ok_) {
    // Read again by a new session that was lost in turn, or that found its
    // node not serving: the rows and the position stay as they were for the
    // next session to read again. Refused otherwise, the read failed.
    if (rereading_ && server_ && (server_->setUpLost_ || server_->notServing_)) {
      ok_ = wasOk;
      return false;
    }
    names_.clear();
    kinds_.clear();
    rows_.clear();
    pos_ = 0;
    eof_ = bof_ = true;
    return false;
  }
  names_ = std::move(r.names);
  sharedNames_.reset();
  kinds_ = std::move(r.kinds);
  rows_ = std::move(r.rows);
  pos_ = keep;
  clampPosition();
  return true;
}

void Query::clampPosition() {
  if (rows_.empty()) {
    pos_ = 0;
    eof_ = bof_ = true;
    return;
  }
  pos_ = std::clamp(pos_, 0, int(rows_.size()) - 1);
  eof_ = bof_ = false;
}

void Query::first() {
  pos_ = 0;
  clampPosition();
}

void Query::last() {
  pos_ = int(rows_.size()) - 1;
  clampPosition();
}

void Query::next() {
  if (rows_.empty()) return;
  if (pos_ + 1 >= int(rows_.size())) {
    eof_ = true;
    return;
  }
  ++pos_;
  bof_ = false;
}

void Query::prev() {
  if (rows_.empty()) return;
  if (pos_ == 0) {
    bof_ = true;
    return;
  }
  --pos_;
  eof_ = false;
}

void Query::goTo(int recNo) {
  if (rows_.empty()) return;
  if (recNo < 1 || recNo > int(rows_.size())) {
    eof_ = true;
    return;
  }
  pos_ = recNo - 1;
  eof_ = bof_ = false;
}

QStringList Query::columns() const { return names_; }

int Query::columnIndex(const QString& name) const {
  for (int i = 0; i < names_.size(); ++i)
    if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

Value Query::value(int column) const {
  if (rows_.empty() || column < 0 || column >= names_.size()) return Value();
  return Value(rows_[pos_][column], kinds_[column]);
}

Value Query::value(const QString& name) const { return value(columnIndex(name)); }

bool Query::locate(const QString& column, const QString& text, bool fromStart) {
  const int c = columnIndex(column);
  if (c < 0 || rows_.empty()) return false;
  for (int i = fromStart ? 0 : pos_; i < int(rows_.size()); ++i) {
    if (Value(rows_[i][c], kinds_[c]).toString() == text) {
      pos_ = i;
      eof_ = bof_ = false;
      return true;
    }
  }
  return false;
}

std::vector<std::vector<Value>> Query::fill() const {
  std::vector<std::vector<Value>> out;
  out.reserve(rows_.size());
  for (const auto& row : rows_) {
    std::vector<Value> r;
    r.reserve(row.size());
    for (size_t i = 0; i < row.size(); ++i) r.emplace_back(row[i], kinds_[i]);
    out.push_back(std::move(r));
  }
  return out;
}

Record Query::record() const {
  if (rows_.empty()) return Record();
  if (!sharedNames_) sharedNames_ = std::make_shared<const QStringList>(names_);
  std::vector<Value> v;
  const auto& row = rows_[size_t(pos_)];
  v.reserve(row.size());
  for (size_t i = 0; i < row.size(); ++i) v.emplace_back(row[i], kinds_[i]);
  return Record(sharedNames_, std::move(v));
}

Records Query::records() const {
  Records out;
  if (rows_.empty()) return out;
  if (!sharedNames_) sharedNames_ = std::make_shared<const QStringList>(names_);
  out.reserve(rows_.size());
  for (const auto& row : rows_) {
    std::vector<Value> v;
    v.reserve(row.size());
    for (size_t i = 0; i < row.size(); ++i) v.emplace_back(row[i], kinds_[i]);
    out.emplace_back(sharedNames_, std::move(v));
  }
  return out;
}

}  // namespace kit::db
