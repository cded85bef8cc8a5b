/*
 * Starts a private message bus and a keyring service as child processes of a test. The address
 * read from the bus daemon is handed to the keyring, so the bus must come first and outlive it.
 * Failures do not throw; they show as an empty address or as ready() being false.
 */
#include "support/app_private_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QThread>

AppPrivateBus::AppPrivateBus() {
  daemon_.setProgram(QStringLiteral("dbus-daemon"));
  daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
  daemon_.start();
  if (!daemon_.waitForStarted(5000)) return;
  QElapsedTimer clock;
  clock.start();
  QByteArray line;
  // The address may arrive in pieces, so output is collected until the line ends or five seconds
  // have passed.
  while (!line.contains('\n') && clock.elapsed() < 5000) {
    daemon_.waitForReadyRead(100);
    line += daemon_.readAllStandardOutput();
  }
  address_ = QString::fromUtf8(line).trimmed();
}

AppPrivateBus::~AppPrivateBus() {
  daemon_.terminate();
  // The daemon gets three seconds to end by itself before it is killed; the last wait collects the
  // killed process.
  if (!daemon_.waitForFinished(3000)) daemon_.kill();
  daemon_.waitForFinished(1000);
}

AppKeyringDaemon::AppKeyringDaemon(const QString& address) {
  if (address.isEmpty() || !home_.isValid()) return;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home_.path());
  env.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/data"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
  daemon_.setProcessEnvironment(env);
  daemon_.setProgram(QStringLiteral("gnome-keyring-daemon"));
  daemon_.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                        QStringLiteral("--components=secrets")});
  daemon_.start();
  if (!daemon_.waitForStarted(5000)) return;
  // An empty password line: without it no login keyring is created and
  // the default collection does not exist.
  daemon_.write("\n");
  daemon_.waitForBytesWritten(5000);
  // The daemon reads the password up to the end of its input, so the channel has to be closed.
  daemon_.closeWriteChannel();

  const QString name = QStringLiteral("keyring-probe");
  QDBusConnection bus = QDBusConnection::connectToBus(address, name);
  QElapsedTimer clock;
  clock.start();
  // The service takes its bus name some time after the process has started, so it is polled every
  // 50 ms for up to ten seconds.
  while (clock.elapsed() < 10000 && !ready_) {
    ready_ = bus.isConnected() &&
             bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
    if (!ready_) QThread::msleep(50);
  }
  // Qt keeps connections by name, so a later probe would otherwise get this old one, tied to
  // another bus.
  QDBusConnection::disconnectFromBus(name);
}

AppKeyringDaemon::~AppKeyringDaemon() {
  daemon_.terminate();
  if (!daemon_.waitForFinished(3000)) daemon_.kill();
  daemon_.waitForFinished(1000);
}
