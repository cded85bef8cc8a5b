/*
 * Builds the update widgets and menu actions on an AppUpdates from the fixture and checks that
 * they follow its state. Widgets are looked up by object name, then clicked or read, while the
 * service is changed through its own methods or its delegate interface. Controls are expected to
 * change on existing widgets and actions, without being rebuilt.
 */
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "support/updates_fixture.h"
#include "tarvik_updates/update_views.h"

using namespace std::chrono_literals;

namespace {

using UpdateViews = UpdatesFixture;

// Finds a child by type and object name. A missing one is reported by name and returned as
// nullptr; ASSERT_NE cannot stand here because it needs a function returning void.
template <typename T>
T* child(QWidget& view, const char* name) {
  T* found = view.findChild<T*>(QLatin1String(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

}  // namespace

TEST_F(UpdateViews, ControlsAreEnabledByTheServiceState) {
  struct Case {
    const char* what;
    // The lambdas below spell out their return type because a deduced one would drop the reference
    // and try to copy the service.
    std::function<AppUpdates&()> make;
    // Expected enabled state of the automatic checks switch, the automatic downloads switch and
    // the check button, in that order.
    bool checks, downloads, check;
    const char* status;
  };
  const Case cases[] = {
      {"not started", [&]() -> AppUpdates& { return make(info()); }, false, false, false, AppUpdates::kNotPublished},
      {"review build",
       [&]() -> AppUpdates& {
         InfoDictionary table = info();
         table["TarvikReviewLibrary"] = "1";
         AppUpdates& u = make(table);
         u.start([] { return false; });
         return u;
       },
       false, false, false, AppUpdates::kReviewBuild},
      {"available, automatic checks off", [&]() -> AppUpdates& { return started(); }, true, false, true,
       AppUpdates::kStarted},
      {"available, automatic checks on",
       [&]() -> AppUpdates& {
         // Stays in the fixture's defaults_ for later rows, so this row has to come after the one
         // that expects automatic checks to be off.
         defaults_->setBool(Updater::kAutomaticChecksKey, true);
         return started();
       },
       true, true, true, AppUpdates::kStarted},
  };
  for (const Case& c : cases) {
    AppUpdates& updates = c.make();
    // The expected values are the same for both settings: the widget's busy flag must not change
    // which controls are enabled.
    for (bool busy : {false, true}) {
      AppDistributionSettings settings(updates, busy, environment(info()).install);
      EXPECT_EQ(child<QCheckBox>(settings, "automaticChecksToggle")->isEnabled(), c.checks) << c.what;
      EXPECT_EQ(child<QCheckBox>(settings, "automaticDownloadsToggle")->isEnabled(), c.downloads) << c.what;
      EXPECT_EQ(child<QPushButton>(settings, "checkForUpdatesButton")->isEnabled(), c.check) << c.what;
      EXPECT_EQ(child<QLabel>(settings, "updateStatus")->text().toStdString(), c.status) << c.what;
      // No host hooks in this application: the held-back buttons never show.
      EXPECT_TRUE(child<QPushButton>(settings, "closeSessionsAndUpdateButton")->isHidden()) << c.what;
      EXPECT_TRUE(child<QPushButton>(settings, "pendingWorkButton")->isHidden()) << c.what;

      CheckForAppUpdates row(updates, busy);
      EXPECT_EQ(row.busy(), busy);
      EXPECT_EQ(child<QPushButton>(row, "checkForUpdatesButton")->isEnabled(), c.check) << c.what;
      // Settings stay reachable in every state, even before the service is started.
      EXPECT_TRUE(child<QPushButton>(row, "updateSettingsButton")->isEnabled()) << c.what;
      EXPECT_TRUE(child<QPushButton>(row, "closeSessionsAndUpdateButton")->isHidden()) << c.what;
      EXPECT_TRUE(child<QPushButton>(row, "pendingWorkButton")->isHidden()) << c.what;
    }
  }
}

TEST_F(UpdateViews, TheSwitchesWriteTheUpdaterAndFollowTheMirror) {
  AppUpdates& updates = started();
  AppDistributionSettings settings(updates, false, environment(info()).install);
  auto* checks = child<QCheckBox>(settings, "automaticChecksToggle");
  auto* downloads = child<QCheckBox>(settings, "automaticDownloadsToggle");
  // Clicks 4 pixels from the left edge at half height to land on the box itself; the centre of a
  // wide check box can lie beyond its label, where a click does nothing.
  QTest::mouseClick(checks, Qt::LeftButton, {}, QPoint(4, checks->height() / 2));
  EXPECT_EQ(defaults_->getBool(Updater::kAutomaticChecksKey), true);
  EXPECT_TRUE(checks->isChecked());
  EXPECT_TRUE(downloads->isEnabled());
  downloads->click();
  EXPECT_TRUE(updates.automaticDownloads());
  // Changes the service behind the widget's back: both switches must follow, and downloads must be
  // disabled again because it depends on automatic checks.
  updates.setAutomaticChecks(false);
  EXPECT_FALSE(checks->isChecked());
  EXPECT_FALSE(downloads->isEnabled());
}

TEST_F(UpdateViews, WhileACycleRunsCheckingIsDisabled) {
  publish({{"46", versionTar()}});
  // Busy work keeps the cycle from finishing, so the button can be examined while the update
  // waits. The row itself is given false, which shows that the service's state decides.
  AppUpdates& updates = started(/*busy=*/true);
  CheckForAppUpdates row(updates, false);
  auto* check = child<QPushButton>(row, "checkForUpdatesButton");
  check->click();
  EXPECT_FALSE(check->isEnabled());
  ASSERT_TRUE(waitFor([&] { return updates.hasPendingInstallation(); }));
  // A waiting update still counts as a running cycle, so a second check must not start on top of
  // it.
  EXPECT_FALSE(check->isEnabled());
}

TEST_F(UpdateViews, UpdateSettingsIsOneWindowHiddenOnClose) {
  AppUpdates& updates = started();
  CheckForAppUpdates row(updates, false);
  child<QPushButton>(row, "updateSettingsButton")->click();
  QWidget* window = updates.settingsWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Update Settings"));
  EXPECT_EQ(window->size(), QSize(520, 540));
  ASSERT_NE(window->findChild<AppDistributionSettings*>(), nullptr);
  EXPECT_FALSE(window->findChild<AppDistributionSettings*>()->busy());
  updates.showPreferences();
  // The same pointer after a second request proves that the window is reused, not built again.
  EXPECT_EQ(updates.settingsWindow(), window);
  // Moves the window off its first position, so that centring it again on the next opening would
  // be noticed.
  window->move(window->pos() + QPoint(30, 20));
  // Reads the position back instead of computing it, as the window system may adjust a move.
  const QPoint moved = window->pos();
  window->close();
  EXPECT_FALSE(window->isVisible());
  updates.showPreferences();
  EXPECT_EQ(updates.settingsWindow(), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->pos(), moved);  // centred the first time only
}

TEST_F(UpdateViews, MenuActionsAndThePendingWorkItem) {
  // Made but not started, so the actions can be seen before and after start() enables checking.
  AppUpdates& updates = make(info());
  QObject owner;
  QAction* check = updates.makeCheckAction(&owner);
  QAction* preferences = updates.makePreferencesAction(&owner);
  EXPECT_EQ(check->text(), QStringLiteral("Check for Updates…"));
  EXPECT_EQ(preferences->text(), QStringLiteral("Update Settings…"));
  EXPECT_FALSE(check->isEnabled());
  EXPECT_FALSE(updates.validateAction(check));
  EXPECT_TRUE(updates.validateAction(preferences));
  updates.start([this] { return busy_; });
  EXPECT_TRUE(check->isEnabled());
  EXPECT_EQ(updates.makePendingWorkAction(&owner), nullptr);  // no work title configured

  updates.configurePendingWorkAction(QStringLiteral("Finish & Export"), QStringLiteral("Waiting."), [] {});
  QAction* work = updates.makePendingWorkAction(&owner);
  ASSERT_NE(work, nullptr);
  // A single ampersand in an action's text marks a shortcut letter, so the title's "&" has to be
  // doubled to appear as one.
  EXPECT_EQ(work->text(), QStringLiteral("Finish && Export"));
  EXPECT_FALSE(work->isVisible());
  EXPECT_FALSE(updates.validateAction(work));
  // The function given to start() reads busy_, so it is set before the delegate is asked to
  // postpone.
  busy_ = true;
  AppcastItem item;
  item.versionString = "46";
  // Calls the delegate method directly to reach the waiting state without a feed or a download.
  static_cast<UpdaterDelegate&>(updates).shouldPostponeRelaunchForUpdate(item, [] {});
  EXPECT_TRUE(work->isVisible());
  EXPECT_TRUE(updates.validateAction(work));
  PendingWorkUpdateNotice notice(updates);
  EXPECT_FALSE(notice.isHidden());
  // Shows that the two notices are separate: configuring pending work must not bring up the
  // terminal one.
  PendingTerminalUpdateNotice terminal(updates);
  EXPECT_TRUE(terminal.isHidden());
  // Ending the cycle must withdraw both the menu item and the notice, although busy_ is still
  // true.
  static_cast<UpdaterDelegate&>(updates).didFinishUpdateCycle(nullptr);
  EXPECT_FALSE(work->isVisible());
  EXPECT_TRUE(notice.isHidden());
}
