#pragma once

#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>
#include <QString>

// A private session bus: a dbus-daemon child process of the test, stopped
// and awaited when the object goes.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  bool running() const { return !address_.isEmpty(); }
  const QString& address() const { return address_; }
  // A new named connection to the bus (each name is its own connection).
  QDBusConnection connect(const QString& name);

 private:
  QProcess daemon_;
  QString address_;
  QStringList names_;
};

// A stand-in desktop portal answering the appearance colour scheme. The
// answer is `value` wrapped in the extra variant the real Read reply has;
// no value answers with the portal's not-found error.
class StandInPortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

 public:
  StandInPortal(QDBusConnection bus, std::optional<QVariant> value);
  ~StandInPortal() override;

  // Announces a new colour scheme as the portal does (value in one variant).
  void announce(const QVariant& value, const QString& nameSpace = QStringLiteral("org.freedesktop.appearance"));

 public slots:
  Q_SCRIPTABLE QDBusVariant Read(const QString& nameSpace, const QString& key, const QDBusMessage& message);

 signals:
  Q_SCRIPTABLE void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

 private:
  QDBusConnection bus_;
  std::optional<QVariant> value_;
};
