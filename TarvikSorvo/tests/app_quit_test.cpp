/*
 * Starts the application in a child process and judges from outside how it ends, by its exit code
 * and by what it left on disk. The fixture hands the child its own folders through environment
 * variables, runs this same test binary again with a scenario argument, and reads its standard
 * output until an expected line appears. A test then sends a signal, or lets the scenario finish,
 * and reads the library back after the exit. Pipelines are seeded before the start, so that the
 * child finds them when it loads.
 */
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <signal.h>

#include "support/app_private_bus.h"
#include "support/model_fixture.h"
#include "support/model_http_server.h"
#include "tarvik/defaults.h"

namespace {

// The application in a child process of the test program (see
// support/app_child.h), with its own XDG folders.
class AppQuitTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    for (const char* sub : {"config", "runtime", "share"}) std::filesystem::create_directories(scratch(sub));
    // The XDG base directory specification asks for mode 0700 here, while create_directories
    // leaves the mode to the umask.
    std::filesystem::permissions(scratch("runtime"), std::filesystem::perms::owner_all);
  }
  // An assertion that fails midway returns before signalAndWait and leaves its process running.
  // kill() sends SIGKILL, which cannot be handled, so even a child stuck in its shutdown ends
  // here.
  void TearDown() override {
    for (QProcess* p : {&child_, &second_}) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(3000);
      }
    }
  }

  // Starts from the inherited environment, so whatever the binary needs to load is kept; insert()
  // replaces a variable that is already set.
  QProcessEnvironment childEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SORVO_CHILD_DATA", QString::fromStdString(root().string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(scratch("config").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString(scratch("share").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(scratch("runtime").string()));
    // No system bus needed: the wake watcher does without one.
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/sorvo-system-bus");
    return env;
  }

  // Starts the scenario and waits for its "ready" line.
  bool startChild(const char* scenario) { return startChild(scenario, childEnvironment()); }
  // Standard output stays piped because waitForLine reads it, while standard error goes straight
  // to the test's own, where the child's messages can be seen.
  bool startChild(const char* scenario, const QProcessEnvironment& env) {
    child_.setProcessEnvironment(env);
    child_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child_.start(QCoreApplication::applicationFilePath(), {QString("--sorvo-app-child=") + scenario});
    if (!child_.waitForStarted(10000)) return false;
    return waitForLine("ready");
  }
  // Searches the whole text gathered so far, so a line that arrives in two pieces, or together
  // with an earlier one, is still found. A line once seen keeps matching until output_ is cleared.
  bool waitForLine(const QByteArray& line) {
    return waitFor(
        [&] {
          output_ += child_.readAllStandardOutput();
          return output_.contains(line + "\n");
        },
        20000);
  }
  // Gives the exit code, -1 when the child outlasts the wait, or -2 when it died abnormally. Needs
  // a running child: processId() is 0 otherwise, and kill() with 0 signals the caller's whole
  // process group.
  int signalAndWait(int number) {
    ::kill(static_cast<pid_t>(child_.processId()), number);
    if (!child_.waitForFinished(20000)) return -1;
    return child_.exitStatus() == QProcess::NormalExit ? child_.exitCode() : -2;
  }
  // The running marker the session record keeps; false when absent.
  bool sessionMarkerOpen() {
    // The path lies under the XDG_CONFIG_HOME given to the child, so this reads the file the child
    // wrote.
    TarvikDefaults defaults(scratch("config") / "com.tarvik.sorvo" / "settings.json");
    return defaults.getBool("tarvik.session.active.v1.com.tarvik.sorvo").value_or(false);
  }

  QProcess child_;
  QProcess second_;
  QByteArray output_;
};

TEST_F(AppQuitTest, EachTerminationSignalSavesTheDraftAndExitsCleanly) {
  struct Case {
    int number;
    const char* scenario;
  };
  // By default each of these signals would end the process without running any of its code. A
  // missing handler therefore shows as -2 from signalAndWait, not as 0.
  const Case cases[] = {{SIGTERM, "draft"}, {SIGINT, "draft"}, {SIGHUP, "hidden"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.number)) + " " + c.scenario);
    // Drops what the previous case saved, so the count of one below speaks for this case's draft
    // alone.
    std::filesystem::remove_all(root());
    // The "ready" of the previous child would otherwise satisfy startChild before the new child is
    // up.
    output_.clear();
    ASSERT_TRUE(startChild(c.scenario));
    EXPECT_EQ(signalAndWait(c.number), 0);
    const SorvoLibrary saved = savedLibrary();
    ASSERT_EQ(saved.pipelines.size(), 1u);
    EXPECT_EQ(saved.pipelines[0].name, "edited in the child");
    EXPECT_FALSE(sessionMarkerOpen());
  }
}

// The updater's relaunch ends the process through the same orderly quit:
// the draft is saved and the session closed before the process exits, so
// the new version (started only after that) finds everything in place.
TEST_F(AppQuitTest, AnInstalledUpdateQuitsThroughTheOrderlyShutdown) {
  ASSERT_TRUE(startChild("relaunch"));
  // No signal is sent: the scenario has to bring about the exit itself.
  ASSERT_TRUE(child_.waitForFinished(20000));
  EXPECT_EQ(child_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child_.exitCode(), 0);
  const SorvoLibrary saved = savedLibrary();
  ASSERT_EQ(saved.pipelines.size(), 1u);
  EXPECT_EQ(saved.pipelines[0].name, "edited in the child");
  EXPECT_FALSE(sessionMarkerOpen());
}

TEST_F(AppQuitTest, RunInFlightEndsCanceledBeforeTheProcessExits) {
  ModelHttpServer server;  // silent
  seed({validatedHttpPipeline("api", server.url(), scratch("out").string())});
  ASSERT_TRUE(startChild("run"));
  // The request proves that the run is in flight; a signal sent earlier could find nothing to
  // cancel.
  ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
  EXPECT_EQ(signalAndWait(SIGTERM), 0);
  const SorvoLibrary saved = savedLibrary();
  const SorvoRun& run = saved.pipelines.at(0).history.at(0);
  EXPECT_EQ(run.status, SorvoRunStatus::canceled);
  EXPECT_EQ(run.error, "Canceled before publication.");
}

TEST_F(AppQuitTest, WorkAskedForDuringTheShutdownIsRefused) {
  ModelHttpServer server;  // silent, so the shutdown waits on the run
  SorvoPipeline scheduled = validatedFilePipeline("scheduled");
  scheduled.schedule = SorvoSchedule::interval(60);
  scheduled.nextRun = SorvoDate::now() + 86400;  // due only on the jumped clock
  seed({validatedHttpPipeline("api", server.url(), scratch("out").string()), scheduled});
  ASSERT_TRUE(startChild("late-work"));
  ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
  EXPECT_EQ(signalAndWait(SIGTERM), 0);
  const SorvoLibrary saved = savedLibrary();
  EXPECT_EQ(saved.pipelines.at(0).history.at(0).status, SorvoRunStatus::canceled);
  // A refused run leaves no history entry at all, not even a canceled one.
  EXPECT_TRUE(saved.pipelines.at(1).history.empty());
  for (const auto& p : saved.pipelines) {
    for (const auto& r : p.history) EXPECT_NE(r.status, SorvoRunStatus::running);
  }
}

TEST_F(AppQuitTest, WakeFromTheSystemBusRunsADuePipeline) {
  AppPrivateBus systemBus;  // stands in for the system bus with logind on it
  ASSERT_FALSE(systemBus.address().isEmpty());
  QDBusConnection logind = QDBusConnection::connectToBus(systemBus.address(), "app-logind");
  // Owning logind's name before the child starts lets a listener that matches on the sender accept
  // the signal sent below.
  ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
  SorvoPipeline due = validatedFilePipeline("due");
  due.schedule = SorvoSchedule::interval(60);
  due.nextRun = SorvoDate::now() - 1;
  seed({due});
  QProcessEnvironment env = childEnvironment();
  // Replaces the nonexistent bus path that childEnvironment() put in.
  env.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address());
  ASSERT_TRUE(startChild("wake", env));
  // The predicate is never true, so this is a plain pause and its result is of no interest.
  waitFor([] { return false; }, 300);
  EXPECT_TRUE(savedLibrary().pipelines.at(0).history.empty());  // the timer alone never ticks here

  QDBusMessage wake =
      QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
  // logind sends true before the system sleeps and false after it wakes.
  wake << false;
  ASSERT_TRUE(logind.send(wake));
  EXPECT_TRUE(waitFor([&] {
    const SorvoLibrary saved = savedLibrary();
    return !saved.pipelines.at(0).history.empty() &&
           saved.pipelines[0].history[0].status == SorvoRunStatus::succeeded;
  }));
  EXPECT_EQ(signalAndWait(SIGTERM), 0);
  QDBusConnection::disconnectFromBus("app-logind");
}

TEST_F(AppQuitTest, SecondStartRaisesTheFirstAndExits) {
  ASSERT_TRUE(startChild("draft"));
  // The same XDG folders as the first process, without which the two would not share a runtime
  // folder. The first is this test binary, the second the application binary.
  second_.setProcessEnvironment(childEnvironment());
  second_.start(SORVO_APP_BINARY, QStringList());
  ASSERT_TRUE(second_.waitForFinished(20000));
  EXPECT_EQ(second_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second_.exitCode(), 0);
  EXPECT_TRUE(waitForLine("raised"));
  EXPECT_EQ(child_.state(), QProcess::Running);
  EXPECT_EQ(signalAndWait(SIGTERM), 0);
}

}  // namespace
