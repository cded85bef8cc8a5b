/*
 * Exercises the wake watcher over two connections to one private bus, one playing logind and the
 * other handed to the watcher, and then over a connection that never opened.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>

#include "support/app_private_bus.h"
#include <gtest/gtest.h>

#include "support/app_wait.h"
#include "wake_watcher.h"

namespace {

// A stand-in logind on a private bus announces sleep and then wake; only
// wake is reported.
TEST(WakeWatcher, WakeFromAStandInLogindIsReportedOnce) {
  AppPrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  QDBusConnection listener = QDBusConnection::connectToBus(bus.address(), "wake-listener");
  QDBusConnection logind = QDBusConnection::connectToBus(bus.address(), "wake-logind");
  // The watcher subscribes by service name, so the sending connection has to own that name for its
  // signals to match.
  ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));

  SorvoWakeWatcher watcher(listener);
  ASSERT_TRUE(watcher.watching());
  QSignalSpy woke(&watcher, &SorvoWakeWatcher::woke);
  for (bool sleeping : {true, false}) {
    QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                     "PrepareForSleep");
    signal << sleeping;
    ASSERT_TRUE(logind.send(signal));
  }
  EXPECT_TRUE(appWaitFor([&] { return woke.count() == 1; }, 5000));
  // The count has already reached 1; waiting another 100 ms lets a wrongly reported sleep signal
  // show up as a second one.
  appWaitFor([] { return false; }, 100);
  EXPECT_EQ(woke.count(), 1);
  QDBusConnection::disconnectFromBus("wake-listener");
  QDBusConnection::disconnectFromBus("wake-logind");
}

TEST(WakeWatcher, NoBusIsNoError) {
  // No socket exists at this path, so the connection stays closed and the constructor returns
  // before subscribing.
  QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/sorvo-system-bus", "wake-none");
  SorvoWakeWatcher watcher(none);
  EXPECT_FALSE(watcher.watching());
  QDBusConnection::disconnectFromBus("wake-none");
}

}  // namespace
