#include "kit/os/instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

namespace kit::os {
namespace {

constexpr char kRaise[] = "raise\n";

}  // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), key_(key) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName() const { return key_ + u'-' + QString::number(::getuid()); }

QString SingleInstance::lockPath() const {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return QDir(folder).filePath(serverName() + QStringLiteral(".lock"));
}

bool SingleInstance::claim() {
  if (primary_) return true;
  lock_ = std::make_unique<QLockFile>(lockPath());
  // A lock left by a copy that died is taken over (its process is gone).
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    lock_.reset();
    askRunningCopy();
    return false;
  }
  primary_ = true;
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // We hold the lock, so a socket of that name is a leftover.
  QLocalServer::removeServer(serverName());
  server_->listen(serverName());
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        while (socket->canReadLine()) {
          if (socket->readLine() == kRaise) emit raiseRequested();
        }
      });
    }
  });
  return true;
}

bool SingleInstance::askRunningCopy() {
  // The running copy may be starting and not listen yet: try for a while.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 3000) {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (socket.waitForConnected(500)) {
      socket.write(kRaise);
      const bool sent = socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(500);
      return sent;
    }
    QThread::msleep(100);
  }
  return false;
}

}  // namespace kit::os
