/*
 * Checks that of two instances with the same folder and name only the first claim() succeeds, and
 * that a refused claim makes the first one emit raiseRequested. Both live in one process here, so
 * the event loop must turn before the first can read the message.
 */
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "single_instance.h"
#include <gtest/gtest.h>

#include "support/app_wait.h"

namespace {

TEST(SingleInstance, SecondClaimHandsOverAndTheFirstIsAskedToRaise) {
  QTemporaryDir dir;
  SorvoSingleInstance first(dir.path(), "app.test");
  ASSERT_TRUE(first.claim());
  QSignalSpy raised(&first, &SorvoSingleInstance::raiseRequested);
  SorvoSingleInstance second(dir.path(), "app.test");
  EXPECT_FALSE(second.claim());
  EXPECT_TRUE(appWaitFor([&] { return raised.count() == 1; }, 5000));
}

TEST(SingleInstance, LeftoverSocketFileDoesNotBlockANewInstance) {
  QTemporaryDir dir;
  {
    SorvoSingleInstance old(dir.path(), "app.test");
    ASSERT_TRUE(old.claim());
  }
  // A crashed instance leaves its socket file; the lock is what counts.
  QFile stale(QDir(dir.path()).filePath("app.test.socket"));
  stale.open(QIODevice::WriteOnly);
  stale.close();
  SorvoSingleInstance fresh(dir.path(), "app.test");
  EXPECT_TRUE(fresh.claim());
  // A successful claim proves only that the lock was won; connecting shows that the new instance
  // also listens despite the leftover file.
  QLocalSocket probe;
  probe.connectToServer(fresh.socketPath());
  EXPECT_TRUE(probe.waitForConnected(2000));
}

TEST(SingleInstance, OtherMessagesOnTheSocketAreIgnored) {
  QTemporaryDir dir;
  SorvoSingleInstance first(dir.path(), "app.test");
  ASSERT_TRUE(first.claim());
  QSignalSpy raised(&first, &SorvoSingleInstance::raiseRequested);
  QLocalSocket peer;
  peer.connectToServer(first.socketPath());
  ASSERT_TRUE(peer.waitForConnected(2000));
  peer.write("quit\n");
  peer.waitForBytesWritten(1000);
  // The condition is never true, so this simply turns the event loop for 100 ms and gives the
  // message time to arrive.
  appWaitFor([] { return false; }, 100);
  EXPECT_EQ(raised.count(), 0);
}

}  // namespace
