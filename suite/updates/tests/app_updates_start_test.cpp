/*
 * Runs AppUpdates from its info table through start() and checks what it exposes afterwards:
 * status text, availability, controller and mirrored settings. Each test changes the fixture's
 * valid table or environment, builds a service from it and calls start() with a busy test. A
 * refused table leaves no controller, while a start that fails later keeps one but stays
 * unavailable. The last test also runs a real check against the local HTTPS server, which needs
 * the Qt event loop to turn.
 */
#include "support/updates_fixture.h"

namespace {

const std::string kKey31 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==";
const std::string kKey33 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g";

using AppUpdatesStart = UpdatesFixture;

}  // namespace

TEST_F(AppUpdatesStart, DecidesOnceFromTheBuildTable) {
  // `changes` is laid over the fixture's valid table, so each row differs from a working setup
  // only by the keys it names.
  struct Case {
    const char* what;
    std::map<std::string, std::string> changes;
    const char* message;
    bool available;
  };
  const std::string makerKey = maker_.publicKeyBase64();
  // The maker's real key with a newline after its 20th character, so the break alone can cause the
  // refusal.
  const std::string brokenKey = makerKey.substr(0, 20) + "\n" + makerKey.substr(20);
  const Case cases[] = {
      {"published", {}, AppUpdates::kStarted, true},
      {"review marker 1", {{"TarvikReviewLibrary", "1"}}, AppUpdates::kReviewBuild, false},
      {"review marker false", {{"TarvikReviewLibrary", "false"}}, AppUpdates::kReviewBuild, false},
      {"review marker empty", {{"TarvikReviewLibrary", ""}}, AppUpdates::kStarted, true},
      {"id .review", {{"CFBundleIdentifier", "com.tarvik.sorvo.review"}}, AppUpdates::kReviewBuild, false},
      {"id .Review", {{"CFBundleIdentifier", "com.tarvik.sorvo.Review"}}, AppUpdates::kStarted, true},
      {"id .reviewer", {{"CFBundleIdentifier", "com.tarvik.sorvo.reviewer"}}, AppUpdates::kStarted, true},
      {"http feed", {{"SUFeedURL", "http://127.0.0.1/feed.xml"}}, AppUpdates::kNotPublished, false},
      {"HTTPS feed", {{"SUFeedURL", "HTTPS://127.0.0.1/feed.xml"}}, AppUpdates::kNotPublished, false},
      {"feed without host", {{"SUFeedURL", "https:///feed.xml"}}, AppUpdates::kNotPublished, false},
      {"no feed", {{"SUFeedURL", ""}}, AppUpdates::kNotPublished, false},
      {"key of 31 bytes", {{"SUPublicEDKey", kKey31}}, AppUpdates::kNotPublished, false},
      {"key of 33 bytes", {{"SUPublicEDKey", kKey33}}, AppUpdates::kNotPublished, false},
      {"key with a line break", {{"SUPublicEDKey", brokenKey}}, AppUpdates::kNotPublished, false},
      {"no key", {{"SUPublicEDKey", ""}}, AppUpdates::kNotPublished, false},
  };
  for (const Case& c : cases) {
    InfoDictionary table = info();
    // Overwrites or adds the key. An empty value leaves the key present with an empty string, not
    // absent.
    for (const auto& [key, value] : c.changes) table[key] = value;
    // make() destroys the service of the previous round, so no reference to it may be kept across
    // rounds.
    AppUpdates& updates = make(table);
    updates.start([] { return false; });
    EXPECT_EQ(updates.status().toStdString(), c.message) << c.what;
    EXPECT_EQ(updates.available(), c.available) << c.what;
    EXPECT_EQ(updates.canCheck(), c.available) << c.what;
    EXPECT_EQ(updates.controller() != nullptr, c.available) << c.what;
    // signals_ is shared by all rounds and not cleared here, so an event from an earlier row would
    // show up too.
    EXPECT_TRUE(signals_->events.empty()) << c.what;
  }
}

TEST_F(AppUpdatesStart, ALaterStartOnlyReplacesTheBusyTest) {
  // "1" takes the refused path and "" the started one, so the second start() is tried after both
  // outcomes.
  for (const char* marker : {"1", ""}) {
    InfoDictionary table = info();
    table["TarvikReviewLibrary"] = marker;
    AppUpdates& updates = make(table);
    EXPECT_TRUE(updates.hostIsBusy());  // busy until a test is given
    updates.start([] { return true; });
    const QString message = updates.status();
    // Null for the marker "1". The comparison below then says that a second start() does not
    // create a controller either.
    UpdaterController* controller = updates.controller();
    updates.start([] { return false; });
    // The first test answers true, so false can only come from the second one.
    EXPECT_FALSE(updates.hostIsBusy());
    EXPECT_EQ(updates.status(), message);
    EXPECT_EQ(updates.controller(), controller);
  }
}

TEST_F(AppUpdatesStart, AFailingStartReportsItAndSendsOneEvent) {
  AppUpdatesEnvironment env = environment(info());
  env.install.executable = QStringLiteral("/bin/sh");  // not reached through `current`
  // Built directly instead of through make(), because the changed environment is more than an info
  // table.
  AppUpdates updates(env);
  updates.start([] { return false; });
  EXPECT_EQ(updates.status().toStdString(),
            std::string(AppUpdates::kCouldNotStart) + "This copy was not started from its per-user install folder.");
  EXPECT_FALSE(updates.available());
  // Here the controller stays in place although the service is unavailable, unlike after a refused
  // table.
  EXPECT_NE(updates.controller(), nullptr);
  EXPECT_EQ(signals_->events, std::vector<TarvikEvent>{TarvikEvent::updateFailed});
  // With a controller present, check() still has to do nothing; the driver would otherwise have
  // noted "checking".
  updates.check();
  EXPECT_TRUE(shown_->empty());
}

TEST_F(AppUpdatesStart, MirrorsTheUpdaterAtOnceAndOnEveryChange) {
  // Both settings are stored before the service exists, so the values read right after started()
  // come from the store.
  defaults_->setBool(Updater::kAutomaticChecksKey, true);
  defaults_->setBool(Updater::kAutomaticDownloadsKey, true);
  AppUpdates& updates = started();
  EXPECT_TRUE(updates.canCheck());
  EXPECT_TRUE(updates.automaticChecks());
  EXPECT_TRUE(updates.automaticDownloads());
  EXPECT_FALSE(updates.controller()->updater().sendsSystemProfile());
  // This change goes through the service down to the store; the later one is made on the updater
  // itself, and the service has to follow it.
  updates.setAutomaticChecks(false);
  EXPECT_FALSE(updates.automaticChecks());
  EXPECT_EQ(defaults_->getBool(Updater::kAutomaticChecksKey), false);
  updates.controller()->updater().setAutomaticallyDownloadsUpdates(false);
  EXPECT_FALSE(updates.automaticDownloads());
}

TEST_F(AppUpdatesStart, CheckIsIgnoredWhileUnavailableOrBusyChecking) {
  InfoDictionary table = info();
  table["SUFeedURL"] = "";
  AppUpdates& idle = make(table);
  // Called before start(), when there is no updater yet; the same call is repeated after start()
  // has refused the empty feed address.
  idle.check();
  idle.setAutomaticChecks(true);
  EXPECT_FALSE(idle.automaticChecks());
  idle.start([] { return false; });
  idle.check();
  EXPECT_TRUE(shown_->empty());
  EXPECT_TRUE(server_.requested().empty());

  // A signed feed without items: the check succeeds and ends as up to date.
  publish({});
  AppUpdates& updates = started();
  updates.check();
  // No event loop has run since check(), so the cycle cannot have ended yet and the second call
  // surely meets a running one.
  EXPECT_FALSE(updates.canCheck());
  updates.check();  // one cycle at a time
  ASSERT_TRUE(waitFor([&] { return updates.canCheck(); }));
  // A second cycle would have added another "checking".
  EXPECT_EQ(*shown_, (std::vector<std::string>{"checking", "up to date"}));
  EXPECT_EQ(updates.status().toStdString(), AppUpdates::kUpToDate);
}
