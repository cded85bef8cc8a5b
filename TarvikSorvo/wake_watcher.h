#pragma once

#include <QDBusConnection>
#include <QObject>

// Tells when the machine has woken up: logind's PrepareForSleep(false) on
// the system bus. Without a bus, or without logind, it simply never fires.
class SorvoWakeWatcher : public QObject {
  Q_OBJECT

 public:
  explicit SorvoWakeWatcher(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

  // Whether the subscription was made (false without a bus).
  bool watching() const { return watching_; }

 signals:
  void woke();

 private slots:
  void onPrepareForSleep(bool sleeping);

 private:
  bool watching_ = false;
};
