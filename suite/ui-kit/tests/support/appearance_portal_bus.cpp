/*
 * Runs a throwaway dbus-daemon and puts a fake settings portal on it, so appearance code can be
 * tested without the user's session. The bus constructor blocks until the daemon prints its
 * address; connect() then opens named connections to that address, and a StandInPortal takes one
 * of them to export its object and service name. Read answers from the value fixed at
 * construction, while announce() emits the change signal and leaves that value as it was.
 */
#include "support/appearance_portal_bus.h"

#include <QDBusConnectionInterface>

PrivateSessionBus::PrivateSessionBus() {
  daemon_.setProgram(QStringLiteral("dbus-daemon"));
  daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
  daemon_.setProcessChannelMode(QProcess::SeparateChannels);
  daemon_.start();
  if (!daemon_.waitForStarted(5000)) return;
  while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
  }
  // If the daemon printed nothing, the address stays empty and running() is false; the loop above
  // ends once a whole line is there or a wait fails.
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus() {
  for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
  if (daemon_.state() != QProcess::NotRunning) {
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) {
      daemon_.kill();
      daemon_.waitForFinished(5000);
    }
  }
}

QDBusConnection PrivateSessionBus::connect(const QString& name) {
  names_ << name;
  return QDBusConnection::connectToBus(address_, name);
}

StandInPortal::StandInPortal(QDBusConnection bus, std::optional<QVariant> value)
    : bus_(std::move(bus)), value_(std::move(value)) {
  bus_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                      QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals);
  bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

StandInPortal::~StandInPortal() {
  bus_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
  bus_.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
}

QDBusVariant StandInPortal::Read(const QString& nameSpace, const QString& key, const QDBusMessage& message) {
  if (!value_ || nameSpace != QLatin1String("org.freedesktop.appearance") ||
      key != QLatin1String("color-scheme")) {
    // A delayed reply stops Qt from sending the return value too, so the caller gets just the
    // error and the empty result below goes nowhere.
    message.setDelayedReply(true);
    bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                       QStringLiteral("Requested setting not found")));
    return {};
  }
  return QDBusVariant(QVariant::fromValue(QDBusVariant(*value_)));
}

void StandInPortal::announce(const QVariant& value, const QString& nameSpace) {
  emit SettingChanged(nameSpace, QStringLiteral("color-scheme"), QDBusVariant(value));
}
