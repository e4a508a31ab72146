#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

// One running copy per user: a lock file held while the copy runs, and a
// local socket on which a later copy asks it to come to the front.
namespace kit::os {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // The key names the program ("QUELVAR"); the user's id is added to it.
  explicit SingleInstance(const QString& key = QStringLiteral("QUELVAR"), QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when no other copy runs: this one holds the lock from now on and
  // listens for later copies. False when another copy runs; it has been
  // asked to restore and raise its main window.
  bool claim();
  bool isPrimary() const { return primary_; }

  QString lockPath() const;
  QString serverName() const;

 signals:
  // A later copy asked this one to come to the front.
  void raiseRequested();

 private:
  bool askRunningCopy();

  QString key_;
  bool primary_ = false;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace kit::os
