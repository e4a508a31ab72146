#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

// File contents (documents, photos, plan files, attachments, published
// files) travel between the client and the server as binary parameters of
// prepared statements, never as SQL text. Each statement here follows the
// rules of Server: a failure goes to its error handler, a lost connection is
// opened again and the statement fails without reaching the handler, the
// statement is counted (and a fault asked for there is injected), every
// round trip is an exchange, and inside the open transaction the statement
// belongs to it (the statements waiting to be sent go first, in an exchange
// of their own).
namespace kit::db {

class Server;
class Query;

// A statement whose "?" marks are not as many as its contents.
inline constexpr unsigned kContentsMismatch = 9030;

// The contents of one statement, in the order of its "?" marks.
using Contents = std::vector<QByteArray>;

// Contents of at most kContentsWithStatement bytes in all travel with
// their statement, which is prepared and run in one exchange. Larger ones
// follow the prepared statement in blocks of kContentBlock bytes: two
// exchanges. Either way the server takes each content as one value of at
// most its max_allowed_packet.
inline constexpr qsizetype kContentsWithStatement = qsizetype(4) << 20;
inline constexpr qsizetype kContentBlock = qsizetype(1) << 20;

// Runs one statement (an INSERT, UPDATE or SET) whose "?" marks are the
// contents. The server's lastInsertId() and affectedRows() are then those of
// the statement.
bool executeWithContents(Server& server, const QString& sql, const Contents& contents);

// Server::insert() and Server::update() with every non-null QByteArray value
// sent as a binary parameter (a null one is written as NULL). The update
// checks its condition's rows as Server::update() does (kRowMissing).
bool insertWithContents(Server& server, const QString& table, const QStringList& columns,
                        const QVariantList& values);
bool updateWithContents(Server& server, const QString& table, const QStringList& columns,
                        const QVariantList& values, const QString& where);

// The values with a "?" (as the kit's insert and update write it) in place
// of every non-null QByteArray, whose bytes are appended to `contents` in the
// same order: for a statement built with Server::insertStatement().
QVariantList asParameters(const QVariantList& values, Contents* contents);

// Runs one SELECT as a prepared statement, in one exchange, each value
// fetched into a buffer of its own length. The rows are kept as
// Server::query() keeps them (never null; empty when it failed), but such a
// query is not run again after a reconnection.
std::unique_ptr<Query> queryContents(Server& server, const QString& sql);

// The contents of a save whose other writes travel as text in one exchange:
// add() gives the value to hand the kit's insert or update (written as a
// variable of the session), send() sends every content added in one
// statement, before the save's transaction, and once the object is gone the
// variables are emptied in front of the next exchange. The variables live
// in the session that send() reached: while the object lives, a transaction
// whose first exchange would go to another session (the connection was
// opened again meanwhile) fails with kContentsLost and writes nothing.
class StagedContents {
 public:
  explicit StagedContents(Server& server) : server_(server) {}
  ~StagedContents();
  StagedContents(const StagedContents&) = delete;
  StagedContents& operator=(const StagedContents&) = delete;

  QVariant add(const QByteArray& bytes);
  bool isEmpty() const { return contents_.empty(); }
  bool send();

 private:
  Server& server_;
  Contents contents_;
  bool sent_ = false;
  quint64 session_ = 0;  // the server's session that holds them
};

// What the kit's insert and update write, as it stands, in place of a
// value: a parameter's "?" or a staged content's variable. Only this file
// makes them.
class ContentMark {
 public:
  ContentMark() = default;
  const QString& sql() const { return sql_; }

 private:
  friend class ContentStatement;
  friend class StagedContents;
  explicit ContentMark(QString sql) : sql_(std::move(sql)) {}
  QString sql_ = QStringLiteral("NULL");
};

// The mark a value holds; null when it holds none.
const ContentMark* contentMark(const QVariant& value);

}  // namespace kit::db

Q_DECLARE_METATYPE(kit::db::ContentMark)
