#include "single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <utility>

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");

}  // namespace

SorvoSingleInstance::SorvoSingleInstance(QString folder, QString name, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), name_(std::move(name)) {}

SorvoSingleInstance::~SorvoSingleInstance() {
  if (server_) server_->close();
}

QString SorvoSingleInstance::socketPath() const { return QDir(folder_).filePath(name_ + QStringLiteral(".socket")); }

bool SorvoSingleInstance::claim() {
  QDir().mkpath(folder_);
  lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(name_ + QStringLiteral(".lock")));
  // A lock left by a process that died is taken over (QLockFile checks its
  // process id).
  if (!lock_->tryLock(0)) {
    lock_.reset();
    notifyRunning();
    return false;
  }
  // The lock is ours, so any socket file left behind is stale.
  QLocalServer::removeServer(socketPath());
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->listen(socketPath());
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        const QByteArray message = peer->readAll();
        if (message.startsWith(kRaise)) emit raiseRequested();
        peer->disconnectFromServer();
      });
    }
  });
  return true;
}

bool SorvoSingleInstance::notifyRunning() const {
  // The running instance may still be starting up and not listen yet; the
  // second start is short-lived, so it may wait a little here.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 3000) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (socket.waitForConnected(500)) {
      socket.write(kRaise);
      const bool sent = socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      return sent;
    }
    QThread::msleep(50);
  }
  return false;
}
