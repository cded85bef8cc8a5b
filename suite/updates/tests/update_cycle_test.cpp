/*
 * Runs whole update cycles against a test server and an install that stands at version 45, then
 * judges each one from outside. A test publishes a feed with archives, starts the service and
 * triggers a check. It then waits until canCheck() is true again, an update is pending or the
 * relaunch has happened. What the user was shown, the events, the status line and the target of
 * the "current" link tell how far the cycle got. Where nothing may change, state() is taken before
 * the step under test and compared after it.
 */
#include <QSignalSpy>

#include "support/updates_fixture.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using UpdateCycle = UpdatesFixture;

// Returns the text stored in the link without resolving it, so a relative target compares as plain
// "versions/45". read_symlink throws if "current" is missing or is no link, which fails the test.
std::string currentTarget(const TestInstall& install) { return fs::read_symlink(install.root / "current").string(); }

}  // namespace

// Follows one update from feed to relaunch with work in progress, so the hold between unpacking
// and switching can be looked at before it is released.
TEST_F(UpdateCycle, FoundDownloadedVerifiedUnpackedHeldWhileBusyThenInstalled) {
  // Version 44 is older than the installed 45 and 46 is newer, so picking by anything but the
  // version order would show up in the strings below.
  publish({{"44", versionTar("bin/TarvikSorvo", "old")}, {"46", versionTar("bin/TarvikSorvo", "new")}});
  AppUpdates& updates = started(/*busy=*/true);
  // A spy records only what is emitted after its construction, so it has to exist before the check
  // starts.
  QSignalSpy relaunch(&updates, &AppUpdates::relaunchRequested);
  updates.check();
  ASSERT_TRUE(waitFor([&] { return updates.hasPendingInstallation(); })) << updates.status().toStdString();

  // The list ends at "ready 46": "installing" must not appear while the work holds the update
  // back.
  EXPECT_EQ(*shown_, (std::vector<std::string>{"checking", "found 46", "downloading", "ready 46"}));
  EXPECT_EQ(signals_->events, (std::vector<TarvikEvent>{TarvikEvent::updateFound, TarvikEvent::updateDownloaded}));
  EXPECT_EQ(updates.status().toStdString(), AppUpdates::kWaitingForWork);
  EXPECT_EQ(currentTarget(install_), "versions/45");  // held: nothing switched yet
  EXPECT_TRUE(fs::exists(install_.root / "versions/46/share/marker.txt"));
  EXPECT_TRUE(snapshot(cache_).empty());  // the download is gone once unpacked
  EXPECT_FALSE(updates.canCheck());

  // With busy_ still true, two seconds on the clock must not release the update. Once it is false,
  // one more second has to be enough.
  clock_->advance(2s);
  EXPECT_TRUE(relaunch.isEmpty());
  busy_ = false;
  clock_->advance(1s);

  EXPECT_EQ(relaunch.count(), 1);
  EXPECT_EQ(updates.status().toStdString(), AppUpdates::kInstalling);
  EXPECT_EQ(currentTarget(install_), "versions/46");
  EXPECT_TRUE(fs::exists(install_.root / "versions/45/bin/TarvikSorvo"));  // kept to go back to
  // The relaunch path goes through "current" and names no version, so after the switch it leads to
  // the program in versions/46.
  EXPECT_EQ(relaunched_, std::vector<std::string>{(install_.root / "current/bin/TarvikSorvo").string()});
  EXPECT_EQ(signals_->recorded, QStringLiteral("46"));
  EXPECT_EQ(shown_->back(), "installing");
}

TEST_F(UpdateCycle, OnlyOlderVersionsMeanUpToDate) {
  // Covers both sides of the limit: 44 is older and 45 equals the installed version. Equal must
  // not count as an update.
  publish({{"44", versionTar()}, {"45", versionTar()}});
  AppUpdates& updates = started();
  const auto before = state();
  updates.check();
  // canCheck() serves as the end-of-cycle mark. That relies on check() turning it false before it
  // returns, or the wait would end at once.
  ASSERT_TRUE(waitFor([&] { return updates.canCheck(); }));
  EXPECT_EQ(updates.status().toStdString(), AppUpdates::kUpToDate);
  EXPECT_TRUE(signals_->events.empty());
  EXPECT_EQ(state(), before);
}

TEST_F(UpdateCycle, TheUserCanSayLaterOrCancel) {
  struct Case {
    const char* what;
    UpdaterUserDriver::Choice found;
    UpdaterUserDriver::Choice ready;
    bool cancel;
    const char* message;  // nullptr: the status line stays as it was
  };
  using Choice = UpdaterUserDriver::Choice;
  // Each row holds the answer to "found", the answer to "ready", whether the download is
  // cancelled, and the expected status. Answers after the point where a row stops have no effect:
  // the first row stops at "found", so its install for "ready" is not reached.
  const Case cases[] = {
      {"later when found", Choice::later, Choice::install, false, nullptr},
      {"cancel the download", Choice::install, Choice::install, true, AppUpdates::kPostponed},
      {"later when ready", Choice::install, Choice::later, false, AppUpdates::kPostponed},
  };
  publish({{"46", versionTar()}});
  for (const Case& c : cases) {
    *script_ = {c.found, c.ready, c.cancel};
    AppUpdates& updates = started();
    const auto before = state();
    updates.check();
    ASSERT_TRUE(waitFor([&] { return updates.canCheck(); })) << c.what;
    EXPECT_EQ(updates.status().toStdString(), c.message ? c.message : AppUpdates::kStarted) << c.what;
    // Also holds for the last row, where the archive was already downloaded when the user said
    // later, so postponing has to clear up what the cycle stored.
    EXPECT_EQ(state(), before) << c.what;
    EXPECT_EQ(currentTarget(install_), "versions/45");
    EXPECT_TRUE(relaunched_.empty());
  }
}

TEST_F(UpdateCycle, AutomaticDownloadsSkipOnlyTheFirstQuestion) {
  publish({{"46", versionTar()}});
  defaults_->setBool(Updater::kAutomaticChecksKey, true);
  defaults_->setBool(Updater::kAutomaticDownloadsKey, true);
  AppUpdates& updates = started();
  // Goes to the updater directly because updates.check() is the user's own request and shows
  // "checking", which must be absent from the list below.
  updates.controller()->updater().checkInBackground();
  ASSERT_TRUE(waitFor([&] { return !relaunched_.empty(); }));
  // "found 46" is missing because the automatic download answers that question. "ready 46" is
  // still put to the user before anything is installed.
  EXPECT_EQ(*shown_, (std::vector<std::string>{"downloading", "ready 46", "installing"}));
  EXPECT_EQ(currentTarget(install_), "versions/46");
}

// Each row breaks one thing, through what is served or through a changed environment. All rows
// must end alike: kNotInstalled, updateFailed as the last event, an error shown and the state
// untouched.
TEST_F(UpdateCycle, BadInputLeavesEverythingAsItWas) {
  TestSigningKey stranger;
  TestCertificate otherAuthority{"IP:127.0.0.1", "Someone else"};
  const std::string otherCA = otherAuthority.writePEM(root_.string(), "other-ca.pem");
  const std::string good = versionTar();
  using Kind = TarEntry::Kind;
  // A valid program goes into every archive built by archiveWith, so a refusal is due to the extra
  // entry and not to a missing program.
  const TarEntry program{"bin/TarvikSorvo", Kind::file, "#!/bin/sh\n", 0755, ""};
  auto archiveWith = [&](TarEntry extra) { return makeTar({program, std::move(extra)}); };

  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<void(AppUpdatesEnvironment&)> configure;
  };
  const std::string base = server_.base();
  // Swaps the scheme and keeps host and port. It cuts the first 8 characters, so base has to begin
  // with the https prefix.
  const std::string plain = "http://" + base.substr(std::string("https://").size());
  const Case cases[] = {
      {"bad feed signature",
       [&] {
         // The order matters: publish() puts up a valid set, then publishFeed() replaces the
         // feed's signature with one from another key over the same text.
         publish({{"46", good}});
         publishFeed(feedXML({itemXML({"46", good})}), stranger.sign(feedXML({itemXML({"46", good})})));
       },
       nullptr},
      {"feed signature missing", [&] {
         publish({{"46", good}});
         server_.answer("/feed.xml.sig", {404, "", ""});
       }, nullptr},
      {"bad archive signature", [&] { publish({{"46", good, "", stranger.sign(good)}}); }, nullptr},
      {"wrong length", [&] { publish({{"46", good, "", "", static_cast<std::int64_t>(good.size()) - 10}}); }, nullptr},
      {"truncated download", [&] { publish({{"46", good, "", "", static_cast<std::int64_t>(good.size()) + 100}}); },
       nullptr},
      {"dot-dot", [&] { publish({{"46", archiveWith({"../escape", Kind::file, "x", 0644, ""})}}); }, nullptr},
      {"absolute path", [&] { publish({{"46", archiveWith({"/tmp/escape", Kind::file, "x", 0644, ""})}}); }, nullptr},
      {"escaping link", [&] { publish({{"46", archiveWith({"lib", Kind::symlink, "", 0777, "../../.."})}}); }, nullptr},
      {"hard link", [&] { publish({{"46", archiveWith({"copy", Kind::hardlink, "", 0644, "bin/TarvikSorvo"})}}); },
       nullptr},
      {"device node", [&] { publish({{"46", archiveWith({"null", Kind::device, "", 0666, ""})}}); }, nullptr},
      {"set-id file", [&] { publish({{"46", archiveWith({"tool", Kind::file, "x", 04755, ""})}}); }, nullptr},
      {"over the entry cap", [&] { publish({{"46", good}}); },
       [](AppUpdatesEnvironment& env) { env.unpackLimits.maxEntries = 2; }},
      {"over the byte cap", [&] { publish({{"46", archiveWith({"big", Kind::file, std::string(9000, 'x'), 0644, ""})}}); },
       [](AppUpdatesEnvironment& env) { env.unpackLimits.maxBytes = 8192; }},
      {"no program inside", [&] { publish({{"46", makeTar({{"readme", Kind::file, "x", 0644, ""}})}}); }, nullptr},
      {"http archive address", [&] { publish({{"46", good, plain + "/sorvo-46.tar"}}); }, nullptr},
      {"redirect to http",
       [&] {
         // The address in the feed stays https; the change of scheme comes with the redirect, so
         // checking the feed alone would not catch it.
         publish({{"46", good}});
         server_.answer("/sorvo-46.tar", {302, "", plain + "/elsewhere.tar"});
       },
       nullptr},
      {"archive 404", [&] { publish({{"46", good, base + "/missing.tar"}}); }, nullptr},
      {"archive 500",
       [&] {
         publish({{"46", good}});
         server_.answer("/sorvo-46.tar", {500, "", ""});
       },
       nullptr},
      {"feed over 1 MiB", [&] { publishFeed(std::string((1 << 20) + 1, ' ')); }, nullptr},
      {"feed 500",
       [&] {
         publish({{"46", good}});
         server_.answer("/feed.xml", {500, "", ""});
       },
       nullptr},
      {"untrusted certificate", [&] { publish({{"46", good}}); },
       [&](AppUpdatesEnvironment& env) { env.transport.caFile = otherCA; }},
  };
  for (const Case& c : cases) {
    c.arrange();
    AppUpdatesEnvironment env = environment(info());
    if (c.configure) c.configure(env);
    // The fixture's lists outlive a row, so they are emptied or an earlier row's failure could
    // satisfy the checks below.
    signals_->events.clear();
    shown_->clear();
    updates_ = std::make_unique<AppUpdates>(env);
    AppUpdates& updates = *updates_;
    updates.start([] { return false; });
    ASSERT_TRUE(updates.available()) << c.what;
    const auto before = state();
    updates.check();
    ASSERT_TRUE(waitFor([&] { return updates.canCheck(); })) << c.what;
    EXPECT_EQ(updates.status().toStdString(), AppUpdates::kNotInstalled) << c.what;
    // Stops here on an empty list, because back() on an empty vector is undefined.
    ASSERT_FALSE(signals_->events.empty()) << c.what;
    EXPECT_EQ(signals_->events.back(), TarvikEvent::updateFailed) << c.what;
    EXPECT_EQ(state(), before) << c.what;
    EXPECT_FALSE(fs::exists("/tmp/escape")) << c.what;
    EXPECT_FALSE(signals_->recorded) << c.what;
    EXPECT_TRUE(relaunched_.empty()) << c.what;
    // rfind with position 0 is a prefix test: it gives 0 when the text starts with "error: " and
    // npos otherwise.
    EXPECT_EQ(shown_->back().rfind("error: ", 0), 0u) << c.what;
  }
}

TEST_F(UpdateCycle, AFailedSwitchLeavesCurrentAndClearsTheRecord) {
  publish({{"46", versionTar()}});
  AppUpdates& updates = started(/*busy=*/true);
  updates.check();
  ASSERT_TRUE(waitFor([&] { return updates.hasPendingInstallation(); }));
  // The unpacked version disappears while it waits (a clean-up by hand):
  // the switch fails after willInstallUpdate.
  fs::remove_all(install_.root / "versions/46");
  // Taken after the removal, so the missing directory belongs to the expected state.
  const auto before = state();
  busy_ = false;
  clock_->advance(1s);
  // No wait comes before these checks, so the release and its failure have to run inside
  // advance().
  EXPECT_EQ(state(), before);
  EXPECT_EQ(updates.status().toStdString(), AppUpdates::kNotInstalled);
  EXPECT_EQ(currentTarget(install_), "versions/45");
  EXPECT_FALSE(signals_->recorded);
  EXPECT_TRUE(relaunched_.empty());
  EXPECT_TRUE(updates.canCheck());
}

// No check is requested here; starting the service with an overdue last check must be enough.
TEST_F(UpdateCycle, ADueDailyCheckRunsInTheBackground) {
  publish({{"46", versionTar()}});
  defaults_->setBool(Updater::kAutomaticChecksKey, true);
  const double twoDaysAgo =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - 2 * 86400;
  defaults_->setDouble(Updater::kLastCheckKey, twoDaysAgo);
  AppUpdates& updates = started();
  // Without automatic downloads the found update is offered; nobody was
  // shown "checking".
  script_->found = UpdaterUserDriver::Choice::later;
  // canCheck() may still be true before the check begins, so the wait also asks for something
  // shown.
  ASSERT_TRUE(waitFor([&] { return !shown_->empty() && updates.canCheck(); }));
  EXPECT_EQ(*shown_, std::vector<std::string>{"found 46"});
  // The stored time must move from two days ago to less than one day ago, which proves this check
  // was recorded.
  EXPECT_GT(*defaults_->getDouble(Updater::kLastCheckKey), twoDaysAgo + 86400);
}
