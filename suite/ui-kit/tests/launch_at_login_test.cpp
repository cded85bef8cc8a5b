/*
 * Checks launch at login inside a temporary folder tree: whether a program may use it, which path
 * its autostart entry names, and how the entry file and the settings widget follow a change. Tests
 * typically describe one program in a LaunchAtLoginEnvironment and hand it to the free functions
 * or to a LaunchAtLoginController, alone or inside LaunchAtLoginSettings. The entry file on disk
 * is the shared state, which the controller writes, removes and takes its status from. A change
 * ends asynchronously, so tests wait on isUpdating() before they judge the outcome.
 */
#include "tarvik_ui/launch_at_login.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "autostart_entry.h"
#include "launch_at_login_controller.h"

namespace {

// The id is also the name of the per-user install folder and, with .desktop added, of the entry
// file.
const QString kId = QStringLiteral("com.tarvik.sorvo");

// A temp tree with the install folders, a program in each place a user
// might start it from, and the autostart folder of a temp XDG config home.
class LaunchAtLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    // usr and opt serve as system folders, usr2 merely begins with the same letters as usr, and
    // downloads lies outside the install folders. config/autostart is not made here, so a first
    // write has to create it.
    for (const char* folder : {"usr/bin", "opt/sorvo", "usr2/bin", "downloads", "share/" "com.tarvik.sorvo/versions/1.0/bin",
                               "config", "home/.local/bin", "home/src/sorvo/build/dev/TarvikSorvo"})
      ASSERT_TRUE(QDir(root_.path()).mkpath(QLatin1String(folder)));
    for (const char* program : {"usr/bin/sorvo", "opt/sorvo/sorvo", "usr2/bin/sorvo", "downloads/sorvo",
                                "share/com.tarvik.sorvo/versions/1.0/bin/sorvo", "home/.local/bin/sorvo",
                                "home/src/sorvo/build/dev/TarvikSorvo/sorvo"})
      writeProgram(path(program));
    // A relative link target resolves from the link's own folder, so current/bin/sorvo is
    // versions/1.0/bin/sorvo.
    ASSERT_TRUE(QFile::link(QStringLiteral("versions/1.0"), path("share/com.tarvik.sorvo/current")));
  }

  QString path(const char* relative) const { return root_.path() + QLatin1Char('/') + QLatin1String(relative); }

  static void writeProgram(const QString& file) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("#!/bin/sh\n");
    out.close();
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // All folders point into the temp tree, so switching on writes to config/autostart there and not
  // to the user's real configuration. info stays empty, which means no review marker.
  LaunchAtLoginEnvironment environment(const QString& executable) const {
    LaunchAtLoginEnvironment env;
    env.applicationId = kId;
    env.applicationName = QStringLiteral("Tarvik Sorvo");
    env.executable = executable;
    env.userInstallFolder = path("share/com.tarvik.sorvo");
    env.systemFolders = {path("usr"), path("opt")};
    env.userBinFolder = path("home/.local/bin");
    env.autostartFolder = path("config/autostart");
    return env;
  }

  LaunchAtLoginEnvironment installed() const { return environment(path("usr/bin/sorvo")); }

  static QString entryText(const LaunchAtLoginEnvironment& env) {
    QFile in(env.entryFile());
    if (!in.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(in.readAll());
  }

  // Runs one change to its end.
  static void change(LaunchAtLoginController& controller, bool on) {
    QSignalSpy changed(&controller, &LaunchAtLoginController::changed);
    controller.setEnabled(on);
    // A refused request leaves nothing running and needs no wait. Otherwise qWaitFor() keeps the
    // event loop going until the change ends, for at most 5 seconds.
    if (controller.isUpdating()) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isUpdating(); }, 5000));
    }
  }

  QTemporaryDir root_;
};

// The tests compare this wording exactly. Besides a wrong location, it is also the answer for a
// missing program and for an empty application id.
constexpr char kMoveText[] = "Install this app and reopen it to enable launch at login.";
constexpr char kReviewText[] = "Launch at login is unavailable in review builds.";

TEST_F(LaunchAtLoginTest, UnavailableReasons) {
  // The second argument is the link's name: link-in stands in downloads but leads into usr, and
  // link-out is the reverse. The pair shows that the target decides, not the place of the link.
  ASSERT_TRUE(QFile::link(path("usr/bin/sorvo"), path("downloads/link-in")));
  ASSERT_TRUE(QFile::link(path("downloads/sorvo"), path("usr/bin/link-out")));
  ASSERT_TRUE(QFile::link(path("usr"), path("usr-link")));
  ASSERT_TRUE(QFile::link(path("home/src/sorvo/build/dev/TarvikSorvo/sorvo"), path("home/.local/bin/build-link")));
  ASSERT_TRUE(QFile::link(path("home/.local/bin/sorvo"), path("downloads/bin-link")));
  struct Case {
    const char* name;
    QString id;
    QMap<QString, QString> info;
    QString executable;
    QString expected;
  };
  const QString ok;
  // An empty expected text means the feature is available. A review id needs review as a whole
  // dot-separated part, so com.tarvik.sorvo.review matches and com.tarvik.sorvo.reviewer does not;
  // an info key marks a review build if its value is not empty. The review reason wins over the
  // location, as for a review id in downloads. Folders are compared as folders, not as text, so
  // usr2/bin does not pass for usr.
  const Case cases[] = {
      {"system install", kId, {}, path("usr/bin/sorvo"), ok},
      {"opt install", kId, {}, path("opt/sorvo/sorvo"), ok},
      {"per-user install", kId, {}, path("share/com.tarvik.sorvo/current/bin/sorvo"), ok},
      {"per-user version folder", kId, {}, path("share/com.tarvik.sorvo/versions/1.0/bin/sorvo"), ok},
      {"per-user program folder", kId, {}, path("home/.local/bin/sorvo"), ok},
      {"link into the per-user program folder", kId, {}, path("downloads/bin-link"), ok},
      {"build tree", kId, {}, path("home/src/sorvo/build/dev/TarvikSorvo/sorvo"), kMoveText},
      {"per-user link to a build tree", kId, {}, path("home/.local/bin/build-link"), kMoveText},
      {"review suffix", kId + ".review", {}, path("usr/bin/sorvo"), kReviewText},
      {"review part", QStringLiteral("com.tarvik.review.sorvo"), {}, path("usr/bin/sorvo"), kReviewText},
      {"reviewer is no review", kId + ".reviewer", {}, path("usr/bin/sorvo"), ok},
      {"review marker", kId, {{"TarvikReviewLibrary", "1"}}, path("usr/bin/sorvo"), kReviewText},
      {"any review key", kId, {{"TarvikReviewBuild", "yes"}}, path("usr/bin/sorvo"), kReviewText},
      {"empty review value", kId, {{"TarvikReviewLibrary", ""}}, path("usr/bin/sorvo"), ok},
      {"review before move", kId + ".review", {}, path("downloads/sorvo"), kReviewText},
      {"downloads", kId, {}, path("downloads/sorvo"), kMoveText},
      {"link into an install folder", kId, {}, path("downloads/link-in"), ok},
      {"link out of an install folder", kId, {}, path("usr/bin/link-out"), kMoveText},
      {"folder reached through a link", kId, {}, path("usr-link/bin/sorvo"), ok},
      {"similar prefix", kId, {}, path("usr2/bin/sorvo"), kMoveText},
      {"missing program", kId, {}, path("usr/bin/gone"), kMoveText},
      {"no application id", QString(), {}, path("usr/bin/sorvo"), kMoveText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto env = environment(c.executable);
    env.applicationId = c.id;
    env.info = c.info;
    EXPECT_EQ(launchAtLoginUnavailableReason(env), c.expected);
  }
}

// The running process's folders: the XDG homes when set and absolute, the
// standard places under $HOME otherwise, and always $HOME/.local/bin.
TEST_F(LaunchAtLoginTest, TheProcessEnvironmentNamesTheUserFolders) {
  // Saved before the loop overwrites them. An unset variable gives a null QByteArray, which
  // restore() below tells apart from an empty one.
  const QByteArray home = qgetenv("HOME"), data = qgetenv("XDG_DATA_HOME"), config = qgetenv("XDG_CONFIG_HOME");
  struct Case {
    const char* name;
    const char* data;
    const char* config;
    QString install;
    QString autostart;
  };
  // The row named unset really sets empty strings, which must count as not set. Relative values
  // are ignored the same way: "data" does not become a folder, and the install folder falls back
  // to home/.local/share plus the id.
  const Case cases[] = {
      {"set", "/x/data", "/x/config", QStringLiteral("/x/data/") + kId, QStringLiteral("/x/config/autostart")},
      {"unset", "", "", path("home/.local/share/") + kId, path("home/.config/autostart")},
      {"relative", "data", "config", path("home/.local/share/") + kId, path("home/.config/autostart")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qputenv("HOME", path("home").toUtf8());
    qputenv("XDG_DATA_HOME", c.data);
    qputenv("XDG_CONFIG_HOME", c.config);
    const auto env = LaunchAtLoginEnvironment::forProcess(kId, QStringLiteral("Tarvik Sorvo"), {});
    EXPECT_EQ(env.userInstallFolder, c.install);
    EXPECT_EQ(env.userBinFolder, path("home/.local/bin"));
    EXPECT_EQ(env.autostartFolder, c.autostart);
  }
  // The environment is shared by the whole process, so later tests would see the changed folders.
  // The loop above uses EXPECT and not ASSERT, so a failed case still reaches this restore.
  auto restore = [](const char* name, const QByteArray& value) {
    if (value.isNull()) qunsetenv(name); else qputenv(name, value);
  };
  restore("HOME", home);
  restore("XDG_DATA_HOME", data);
  restore("XDG_CONFIG_HOME", config);
}

TEST_F(LaunchAtLoginTest, TheEntryStartsThePerUserProgramThroughItsCurrentLink) {
  struct Case {
    const char* name;
    QString executable;
    QString expected;
  };
  // A program started from versions/1.0 is entered through current, so the entry keeps working
  // when that link moves to another version. The system program is expected by its canonical path,
  // because the temp folder's own path may contain links.
  const Case cases[] = {
      {"version folder", path("share/com.tarvik.sorvo/versions/1.0/bin/sorvo"),
       path("share/com.tarvik.sorvo/current/bin/sorvo")},
      {"through current", path("share/com.tarvik.sorvo/current/bin/sorvo"),
       path("share/com.tarvik.sorvo/current/bin/sorvo")},
      {"system install", path("usr/bin/sorvo"), QFileInfo(path("usr/bin/sorvo")).canonicalFilePath()},
      {"per-user program folder", path("home/.local/bin/sorvo"), path("home/.local/bin/sorvo")},
      {"per-user program folder reached through a link", path("bin-link/sorvo"), path("home/.local/bin/sorvo")},
  };
  ASSERT_TRUE(QFile::link(path("home/.local/bin"), path("bin-link")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(launchAtLoginStablePath(environment(c.executable)), c.expected);
  }
  // A ~/.local/bin that is itself a link stays in the entry's path as named.
  ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("elsewhere")));
  writeProgram(path("elsewhere/sorvo"));
  ASSERT_TRUE(QFile::link(path("elsewhere"), path("home/linked-bin")));
  // The program is given by its real folder and the bin folder by its link, so they match only
  // once links are resolved. The result is then put together from the folder as named:
  // elsewhere/sorvo becomes home/linked-bin/sorvo.
  auto linked = environment(path("elsewhere/sorvo"));
  linked.userBinFolder = path("home/linked-bin");
  EXPECT_EQ(launchAtLoginUnavailableReason(linked), QString());
  EXPECT_EQ(launchAtLoginStablePath(linked), path("home/linked-bin/sorvo"));
}

TEST_F(LaunchAtLoginTest, SwitchingOnWritesTheEntryAndOffRemovesIt) {
  const auto env = environment(path("share/com.tarvik.sorvo/versions/1.0/bin/sorvo"));
  LaunchAtLoginController controller(env);
  ASSERT_TRUE(controller.unavailableReason().isEmpty());
  EXPECT_FALSE(controller.isRegistered());

  change(controller, true);
  EXPECT_TRUE(controller.errorMessage().isEmpty());
  EXPECT_TRUE(controller.isRegistered());
  const QString text = entryText(env);
  EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"%1\"\n").arg(path("share/com.tarvik.sorvo/current/bin/sorvo"))))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Name=Tarvik Sorvo\n")));
  EXPECT_EQ(QFileInfo(env.entryFile()).permissions() & QFileDevice::WriteOther, 0);
  // Hidden files are listed too, so a temporary file left behind by the write would show up.
  EXPECT_EQ(QDir(env.autostartFolder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{kId + ".desktop"});

  change(controller, false);
  EXPECT_FALSE(QFileInfo::exists(env.entryFile()));
  EXPECT_FALSE(controller.isRegistered());
}

TEST_F(LaunchAtLoginTest, StatusFollowsTheEntryFile) {
  struct Case {
    const char* name;
    const char* contents;  // nullptr: no file; "<dir>": a folder in its place
    bool registered;
  };
  // A readable entry counts as registered unless Hidden=true or X-GNOME-Autostart-enabled=false
  // stands in its [Desktop Entry] group. The same Hidden=true under [Desktop Action x] changes
  // nothing.
  const Case cases[] = {
      {"no entry", nullptr, false},
      {"plain entry", "[Desktop Entry]\nType=Application\nExec=sorvo\n", true},
      {"hidden", "[Desktop Entry]\nHidden=true\nExec=sorvo\n", false},
      {"hidden false", "[Desktop Entry]\nHidden=false\nExec=sorvo\n", true},
      {"turned off", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"turned on", "[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
      {"off only in another group", "[Desktop Entry]\nExec=sorvo\n[Desktop Action x]\nHidden=true\n", true},
      {"folder in its place", "<dir>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto env = installed();
    // The cases share one tree, so the entry or folder of the case before has to go first.
    QDir(env.autostartFolder).removeRecursively();
    QDir().mkpath(env.autostartFolder);
    if (c.contents && QByteArray(c.contents) == "<dir>") {
      QDir().mkpath(env.entryFile());
    } else if (c.contents) {
      QFile out(env.entryFile());
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(c.contents);
    }
    // Built last, because the status is checked with no further call. The QFile above is already
    // destroyed, so its text has been flushed to disk.
    LaunchAtLoginController controller(env);
    EXPECT_EQ(controller.isRegistered(), c.registered);
  }
}

TEST_F(LaunchAtLoginTest, AFailedWriteShowsTheErrorAndLeavesNoFile) {
  struct Case {
    const char* name;
    const char* blocker;  // what stands where the entry or its folder belongs
    bool folder;
  };
  // In the first case the x inside keeps the blocking folder from being empty, so a file cannot
  // simply take its place. In the second, autostart is a plain file and the folder cannot be
  // created.
  const Case cases[] = {
      {"a folder where the entry belongs", "config/autostart/com.tarvik.sorvo.desktop/x", true},
      {"a file where the autostart folder belongs", "config/autostart", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(path("config")).removeRecursively();
    QDir().mkpath(path("config"));
    if (c.folder) {
      ASSERT_TRUE(QDir().mkpath(path(c.blocker)));
    } else {
      QFile out(path(c.blocker));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    LaunchAtLoginSettings settings(QStringLiteral("Resume local schedules after login."), installed());
    // isVisible() is true only inside a shown window, so the checks on the error label depend on
    // this call.
    settings.show();
    auto* controller = settings.controller();
    change(*controller, true);
    EXPECT_TRUE(controller->errorMessage().startsWith(QStringLiteral("Could not change launch at login: ")))
        << controller->errorMessage().toStdString();
    EXPECT_FALSE(controller->isRegistered());
    auto* error = settings.findChild<QLabel*>(QStringLiteral("launchAtLoginError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), controller->errorMessage());
    EXPECT_FALSE(settings.findChild<QCheckBox*>()->isChecked());
    // The failed write must leave the blocking folder in place and no temporary file beside it.
    // The other case has no autostart folder to list.
    if (c.folder) {
      EXPECT_EQ(QDir(path("config/autostart")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList{kId + ".desktop"});
    }
    // The next attempt clears the old text first.
    QDir(path("config")).removeRecursively();
    change(*controller, true);
    EXPECT_TRUE(controller->errorMessage().isEmpty());
    EXPECT_FALSE(error->isVisible());
    EXPECT_TRUE(controller->isRegistered());
  }
}

TEST_F(LaunchAtLoginTest, ASecondChangeIsIgnoredWhileOneRuns) {
  LaunchAtLoginSettings settings(QStringLiteral("Resume local schedules after login."), installed());
  settings.show();
  auto* controller = settings.controller();
  auto* toggle = settings.findChild<QCheckBox*>(QStringLiteral("launchAtLoginToggle"));
  auto* progress = settings.findChild<QWidget*>(QStringLiteral("launchAtLoginProgress"));
  controller->setEnabled(true);
  // The change must still be running when setEnabled() returns, or the two attempts below would
  // not overlap with it.
  ASSERT_TRUE(controller->isUpdating());
  EXPECT_FALSE(toggle->isEnabled());
  EXPECT_TRUE(progress->isVisible());
  controller->setEnabled(false);  // ignored: one change at a time
  toggle->click();                // disabled: nothing happens
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isUpdating(); }, 5000));
  // Had the second request been queued instead of dropped, the entry would be gone by now.
  EXPECT_TRUE(controller->isRegistered());
  EXPECT_TRUE(QFileInfo::exists(installed().entryFile()));
  EXPECT_TRUE(toggle->isEnabled());
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_FALSE(progress->isVisible());
}

TEST_F(LaunchAtLoginTest, TheSectionShowsOneCaption) {
  struct Case {
    const char* name;
    LaunchAtLoginEnvironment env;
    QString caption;
    bool toggleEnabled;
  };
  const QString detail = QStringLiteral("Applies only to this app. Recording does not start automatically.");
  auto review = installed();
  review.info = {{"TarvikReviewLibrary", "1"}};
  const Case cases[] = {
      {"installed", installed(), detail, true},
      {"review build", review, kReviewText, false},
      {"not installed", environment(path("downloads/sorvo")), kMoveText, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchAtLoginSettings settings(detail, c.env);
    settings.show();
    auto* toggle = settings.findChild<QCheckBox*>(QStringLiteral("launchAtLoginToggle"));
    EXPECT_EQ(toggle->text(), QStringLiteral("Launch at login"));
    EXPECT_EQ(toggle->isEnabled(), c.toggleEnabled);
    EXPECT_EQ(settings.findChild<QLabel*>(QStringLiteral("launchAtLoginCaption"))->text(), c.caption);
    EXPECT_FALSE(settings.findChild<QLabel*>(QStringLiteral("launchAtLoginError"))->isVisible());
    if (!c.toggleEnabled) {
      // Goes past the disabled checkbox straight to the controller, which has to refuse by itself:
      // no change starts and no file appears.
      settings.controller()->setEnabled(true);
      EXPECT_FALSE(settings.controller()->isUpdating());
      EXPECT_FALSE(QFileInfo::exists(c.env.entryFile()));
    }
  }
}

TEST_F(LaunchAtLoginTest, BecomingActiveAgainRereadsTheEntry) {
  const auto env = installed();
  LaunchAtLoginSettings settings(QStringLiteral("Resume local schedules after login."), env);
  settings.show();
  auto* toggle = settings.findChild<QCheckBox*>(QStringLiteral("launchAtLoginToggle"));
  ASSERT_FALSE(toggle->isChecked());
  // Writes the entry without telling the controller. A result that tests false means success, and
  // the autostart folder is created on the way.
  ASSERT_FALSE(AutostartEntry::writeAtomically(env.entryFile(), "[Desktop Entry]\nExec=x\n"));
  // Becoming inactive must not reread: the file already exists, yet the toggle stays off until the
  // active state arrives. The toggle is checked right after each emit, so the reread has to happen
  // within the signal and not later.
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_FALSE(toggle->isChecked());
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(toggle->isChecked());
}

// The desktop's own launcher parses the written entry and must start
// exactly the program, whatever its path holds.
TEST_F(LaunchAtLoginTest, TheWrittenEntryStartsExactlyThatProgram) {
  const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
  if (gio.isEmpty()) GTEST_SKIP() << "gio is not installed";
  // These names hold characters that a shell or the Exec syntax treats specially; the $HOME in the
  // third, for instance, must not be expanded. The folders lie under usr/bin, so the programs
  // count as installed.
  const char* folders[] = {"with space", "quote\"in", "dollar$HOME", "back`tick`", "back\\slash", "semi;colon 'single'"};
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    const QString dir = path("usr/bin/") + QString::fromUtf8(folder);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString marker = path("marker");
    // A marker left by the case before would satisfy the wait below at once.
    QFile::remove(marker);
    const QString program = dir + QStringLiteral("/sorvo");
    {
      QFile out(program);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      // The program records its own path and argument count, so a path split at its space would
      // show as a different $0 or a count above 0. arg() fills in %1 and leaves each %s for
      // printf.
      out.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$0\" \"$#\" > '%1'\n").arg(marker).toUtf8());
      // Linux refuses to run a file that is still open for writing, so it is closed well before
      // the launch.
      out.close();
      out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    LaunchAtLoginController controller(environment(program));
    change(controller, true);
    ASSERT_TRUE(controller.isRegistered()) << controller.errorMessage().toStdString();
    QProcess launcher;
    launcher.start(gio, {QStringLiteral("launch"), environment(program).entryFile()});
    ASSERT_TRUE(launcher.waitForFinished(10000));
    ASSERT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
    // gio may exit before the program has written anything. The shell creates the marker empty
    // before printf runs, so the wait is for content, not for existence.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(marker).size() > 0; }, 5000));
    QFile in(marker);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(in.readAll()), QFileInfo(program).canonicalFilePath() + QStringLiteral("|0"));
    change(controller, false);
  }
}

TEST(AutostartEntryTest, ExecValueEscapesEveryReservedCharacter) {
  struct Case {
    const char* path;
    std::optional<QString> exec;
  };
  // The path is put in double quotes and a percent sign is doubled, because a single one starts a
  // field code in Exec: %f would stand for a file name. A line feed cannot be part of a one-line
  // value and an empty path names no program, so both yield no value at all.
  const Case cases[] = {
      {"/usr/bin/sorvo", QStringLiteral("\"/usr/bin/sorvo\"")},
      {"/opt/50% off/sorvo", QStringLiteral("\"/opt/50%% off/sorvo\"")},
      {"/opt/%f/sorvo", QStringLiteral("\"/opt/%%f/sorvo\"")},
      {"/opt/a\nb/sorvo", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(AutostartEntry::execValue(QString::fromUtf8(c.path)), c.exec);
  }
}

}  // namespace
