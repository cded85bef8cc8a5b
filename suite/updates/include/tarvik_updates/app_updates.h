#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The update service. This build publishes no updates, so the service stays
// idle: nothing is available, nothing can be checked, and the status line
// says so. Main thread only.
class AppUpdates : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString status READ status NOTIFY statusChanged)
  Q_PROPERTY(bool available READ available CONSTANT)
  Q_PROPERTY(bool canCheck READ canCheck CONSTANT)

 public:
  // Asked on the main thread whenever the service must know whether the
  // host is busy (work running, unsaved changes).
  using BusyTest = std::function<bool()>;

  explicit AppUpdates(QObject* parent = nullptr);

  QString status() const { return status_; }
  bool available() const { return false; }
  bool canCheck() const { return false; }
  bool automaticChecks() const { return false; }
  bool automaticDownloads() const { return false; }
  bool started() const { return started_; }

  // Every call replaces the stored test; only the first starts the service.
  // Never throws.
  void start(BusyTest isBusy);
  // The stored test's answer; busy when none is stored.
  bool hostIsBusy() const { return isBusy_ ? isBusy_() : true; }

 signals:
  void statusChanged();
  // An installed update needs the application to quit and start again; the
  // host quits through its one quit path. This build never installs one.
  void relaunchRequested();

 private:
  QString status_;
  BusyTest isBusy_;
  bool started_ = false;
};
