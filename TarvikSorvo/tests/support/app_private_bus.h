#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private D-Bus daemon started by a test (session configuration), and a
// gnome-keyring-daemon serving the Secret Service on it with an unlocked,
// empty-password login keyring in a temp home. Both end with the object.
class AppPrivateBus {
 public:
  AppPrivateBus();
  ~AppPrivateBus();
  AppPrivateBus(const AppPrivateBus&) = delete;
  AppPrivateBus& operator=(const AppPrivateBus&) = delete;

  // Empty when the daemon could not be started.
  const QString& address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

class AppKeyringDaemon {
 public:
  // Starts the Secret Service on the bus at `address`; ready() tells whether
  // it took its bus name in time.
  explicit AppKeyringDaemon(const QString& address);
  ~AppKeyringDaemon();
  AppKeyringDaemon(const AppKeyringDaemon&) = delete;
  AppKeyringDaemon& operator=(const AppKeyringDaemon&) = delete;

  bool ready() const { return ready_; }

 private:
  QTemporaryDir home_;
  QProcess daemon_;
  bool ready_ = false;
};
