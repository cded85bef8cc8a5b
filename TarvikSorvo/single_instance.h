#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running Sorvo per user: two would run every schedule twice. The first
// instance holds a lock file and listens on a local socket, both in the
// user's runtime folder; a later start asks it to raise its window and then
// exits. Main thread only.
class SorvoSingleInstance : public QObject {
  Q_OBJECT

 public:
  // `folder` holds the lock and the socket (the runtime folder in the app,
  // a temp folder in tests); `name` is the application id.
  SorvoSingleInstance(QString folder, QString name, QObject* parent = nullptr);
  ~SorvoSingleInstance() override;

  // True when this process is now the one instance (and listens). False
  // when another one runs; it has then been asked to raise its window.
  bool claim();

  QString socketPath() const;

 signals:
  // Another start asked this instance to show itself.
  void raiseRequested();

 private:
  bool notifyRunning() const;

  QString folder_;
  QString name_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};
