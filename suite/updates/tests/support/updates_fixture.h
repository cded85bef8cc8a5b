/*
 * Builds the surroundings an AppUpdates service needs and records what it does with them. The
 * fixture fills an AppUpdatesEnvironment with a temp install, a settings store, a local HTTPS
 * server and shared doubles for signals, clock and user, then makes the service from it. Tests
 * publish signed feeds, start the service, move the clock or turn the event loop, and read the
 * shared records. Gate waits follow the fake clock, while network work and the scripted answers
 * need the real Qt event loop.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/telemetry_https_server_fixture.h"
#include "tarvik/defaults.h"
#include "tarvik_updates/app_updates.h"
#include "update_test_support.h"

// The usage events and pending-update record the service hands on.
struct RecordingSignals : UpdateSignals {
  void track(TarvikEvent event) override { events.push_back(event); }
  void recordUpdateInstallation(const QString& version) override { recorded = version; }
  void clearUpdateInstallation() override {
    recorded.reset();
    // Counts each call, also when there was no record to clear.
    ++clears;
  }
  std::vector<TarvikEvent> events;
  // Empty while no installation is recorded.
  std::optional<QString> recorded;
  int clears = 0;
};

// A clock the test moves by hand; steps run in the order they fall due.
class FakeClock : public UpdateGateClock {
 public:
  // The delay counts from the fake now_. `order_` keeps steps with the same due time in the order
  // they were added, and the QPointer turns null once the context object is destroyed.
  void after(std::chrono::milliseconds delay, QObject* context, std::function<void()> step) override {
    pending_.push_back({now_ + delay, order_++, QPointer<QObject>(context), std::move(step)});
  }
  // Runs every step due up to now + `delta`, including steps those steps
  // schedule within the window.
  void advance(std::chrono::milliseconds delta) {
    // Fixed before the loop, because now_ moves with each step.
    const auto until = now_ + delta;
    while (true) {
      auto next = std::min_element(pending_.begin(), pending_.end(), [](const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
      });
      // The test for end() must come first: with nothing pending there is no entry to look at.
      if (next == pending_.end() || next->due > until) break;
      // Taken out and erased before it runs, since the step may call after(), and growing the
      // vector would invalidate `next`.
      Entry entry = std::move(*next);
      pending_.erase(next);
      // A step sees its own due time as now. With a step that repeats every second,
      // advance(2500ms) from 0 runs it at 1 s and 2 s and leaves the one for 3 s waiting.
      now_ = entry.due;
      // A step whose context is gone is dropped without running.
      if (entry.context) entry.step();
    }
    now_ = until;
  }
  std::chrono::milliseconds now() const { return now_; }
  // Includes steps whose context has been destroyed but whose time has not come.
  std::size_t waiting() const { return pending_.size(); }

 private:
  struct Entry {
    std::chrono::milliseconds due;
    std::uint64_t order;
    QPointer<QObject> context;
    std::function<void()> step;
  };
  std::chrono::milliseconds now_{0};
  std::uint64_t order_ = 0;
  std::vector<Entry> pending_;
};

// Stands in for the user: records what was shown and answers the two
// questions as told, a moment later, as a person would.
class ScriptedDriver : public UpdaterUserDriver {
 public:
  // Shared with the fixture, so a test can change the answers after the driver has been made. Each
  // answer is read when its question is shown.
  struct Script {
    Choice found = Choice::install;
    Choice ready = Choice::install;
    bool cancelDownload = false;
  };
  explicit ScriptedDriver(std::shared_ptr<Script> script, std::shared_ptr<std::vector<std::string>> shown)
      : script_(std::move(script)), shown_(std::move(shown)) {}

  void showChecking(std::function<void()>) override { shown_->push_back("checking"); }
  void showUpToDate() override { shown_->push_back("up to date"); }
  void showUpdateFound(const AppcastItem& item, const std::string&, std::function<void(Choice)> reply) override {
    shown_->push_back("found " + item.versionString);
    later([reply, choice = script_->found] { reply(choice); });
  }
  void showDownloadProgress(std::uint64_t, std::uint64_t, std::function<void()> cancel) override {
    // Progress is reported repeatedly; a run of reports becomes one entry, so the list does not
    // depend on how the download was split.
    if (shown_->empty() || shown_->back() != "downloading") shown_->push_back("downloading");
    if (script_->cancelDownload) later(cancel);
  }
  void showReadyToInstall(const AppcastItem& item, std::function<void(Choice)> reply) override {
    shown_->push_back("ready " + item.versionString);
    later([reply, choice = script_->ready] { reply(choice); });
  }
  void showInstalling() override { shown_->push_back("installing"); }
  void showError(const std::string& sentence) override { shown_->push_back("error: " + sentence); }
  void dismiss() override {}

 private:
  // Queued on the application object, so the reply comes after the show call has returned, and
  // only once the event loop runs, as in waitFor().
  static void later(std::function<void()> step) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
  }
  std::shared_ptr<Script> script_;
  std::shared_ptr<std::vector<std::string>> shown_;
};

// One feed item as the test publishes it.
struct PublishedItem {
  // Empty strings and a negative length mean "use the default". An empty signature can therefore
  // not be published this way; a test of a bad one must pass some other text.
  PublishedItem(std::string v, std::string a, std::string u = {}, std::string s = {}, std::int64_t l = -1)
      : version(std::move(v)), archive(std::move(a)), url(std::move(u)), signature(std::move(s)), length(l) {}
  std::string version;
  std::string archive;         // the bytes served
  std::string url;             // empty: the server's /sorvo-<version>.tar
  std::string signature;       // empty: the maker's signature of `archive`
  std::int64_t length;         // -1: the archive's size
};

// A per-user install of build 45 in a temp folder, a settings store, a
// real HTTPS server on 127.0.0.1 with a certificate made for the test, the
// maker's key, and services made over all of it.
class UpdatesFixture : public ::testing::Test {
 protected:
  // root_ comes first because the paths after it are built from it. The certificate is written to
  // a file since the transport takes a path.
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    root_ = temp_.path().toStdString();
    caFile_ = certificate_.writePEM(root_, "ca.pem");
    install_ = TestInstall::make(root_ / "install", "45");
    cache_ = root_ / "cache" / "updates";
    defaults_ = std::make_unique<TarvikDefaults>(root_ / "settings.json");
  }

  // Ends the service while the settings store it points to, and the members its callbacks use,
  // still exist.
  void TearDown() override { updates_.reset(); }

  // A table that start() accepts. The build number matches the install made in SetUp.
  InfoDictionary info() const {
    return {{"CFBundleIdentifier", "com.tarvik.sorvo"},
            {"CFBundleDisplayName", "Tarvik Sorvo"},
            {"CFBundleShortVersionString", "1.0"},
            {"CFBundleVersion", "45"},
            {"SUFeedURL", server_.base() + "/feed.xml"},
            {"SUPublicEDKey", maker_.publicKeyBase64()}};
  }

  // `defaults` is a plain pointer and the lambdas capture the fixture, so a service made from this
  // must not outlive the test. Signals and clock are shared, so they carry over from one service
  // to the next.
  AppUpdatesEnvironment environment(const InfoDictionary& table) {
    AppUpdatesEnvironment env;
    env.info = table;
    env.install.applicationId = QStringLiteral("com.tarvik.sorvo");
    env.install.applicationName = QStringLiteral("Tarvik Sorvo");
    env.install.executable = QString::fromStdString(install_.executable.string());
    env.install.userInstallFolder = QString::fromStdString(install_.root.string());
    env.install.autostartFolder = QString::fromStdString((root_ / "autostart").string());
    env.cacheFolder = cache_;
    env.defaults = defaults_.get();
    env.transport.caFile = caFile_;
    env.transport.connectTimeoutSeconds = 10;
    env.transport.totalTimeoutSeconds = 60;
    env.usageSignals = signals_;
    env.clock = clock_;
    env.makeUserDriver = [this] { return std::make_unique<ScriptedDriver>(script_, shown_); };
    // Notes the program and reports success; nothing is launched.
    env.relaunch = [this](const std::string& program) {
      relaunched_.push_back(program);
      return true;
    };
    return env;
  }

  AppUpdates& make(const InfoDictionary& table) {
    // The new service is constructed before the old one is destroyed by the assignment. References
    // returned by earlier calls are invalid afterwards.
    updates_ = std::make_unique<AppUpdates>(environment(table));
    return *updates_;
  }
  AppUpdates& started(bool busy = false) {
    AppUpdates& updates = make(info());
    busy_ = busy;
    // Reads busy_ at every call, so a test can change it after the start.
    updates.start([this] { return busy_; });
    return updates;
  }

  static std::string feedXML(const std::vector<std::string>& items) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<rss version=\"2.0\" xmlns:tarvik=\"urn:tarvik:updates:1\"><channel><title>Sorvo</title>";
    for (const std::string& item : items) xml += item;
    return xml + "</channel></rss>";
  }

  // Fills the defaults in: version 46 without a url gives /sorvo-46.tar on the server and the
  // short version 1.46. Values are inserted without XML escaping.
  std::string itemXML(const PublishedItem& item) const {
    const std::string url = item.url.empty() ? server_.base() + "/sorvo-" + item.version + ".tar" : item.url;
    const std::string signature = item.signature.empty() ? maker_.sign(item.archive) : item.signature;
    const std::int64_t length = item.length < 0 ? static_cast<std::int64_t>(item.archive.size()) : item.length;
    return "<item><title>Sorvo " + item.version + "</title><description>Faster &amp; safer.</description>"
           "<enclosure url=\"" + url + "\" length=\"" + std::to_string(length) + "\" tarvik:version=\"" +
           item.version + "\" tarvik:shortVersionString=\"1." + item.version + "\" tarvik:edSignature=\"" +
           signature + "\" type=\"application/x-tar\"/></item>";
  }

  // Serves the feed of `items`, signed, and each item's archive.
  void publish(const std::vector<PublishedItem>& items) {
    std::vector<std::string> xml;
    for (const PublishedItem& item : items) {
      xml.push_back(itemXML(item));
      // Served under the default path even when the item names another url.
      server_.serve("/sorvo-" + item.version + ".tar", item.archive);
    }
    publishFeed(feedXML(xml));
  }
  // The signature covers the exact bytes of `feed`. The default one gets a trailing newline; a
  // given one is served unchanged.
  void publishFeed(const std::string& feed, std::string signature = {}) {
    server_.serve("/feed.xml", feed);
    server_.serve("/feed.xml.sig", signature.empty() ? maker_.sign(feed) + "\n" : signature);
  }

  // Turns the event loop until `done` holds, for at most 30 seconds; false means the time ran out.
  bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 30000); }

  // Lists the install and cache folders together, the cache lines prefixed, so a test can compare
  // the state before and after an update.
  std::vector<std::string> state() const {
    auto all = snapshot(install_.root);
    for (const auto& line : snapshot(cache_)) all.push_back("cache/" + line);
    return all;
  }

  QTemporaryDir temp_;
  std::filesystem::path root_;
  // Must be declared before server_, which is constructed from it; the name matches the address
  // the server is reached at.
  TestCertificate certificate_{"IP:127.0.0.1"};
  UpdateServer server_{certificate_};
  std::string caFile_;
  TestSigningKey maker_;
  TestInstall install_;
  std::filesystem::path cache_;
  std::unique_ptr<TarvikDefaults> defaults_;
  // Shared pointers, so the service or driver and the test hold the same records.
  std::shared_ptr<RecordingSignals> signals_ = std::make_shared<RecordingSignals>();
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
  std::shared_ptr<ScriptedDriver::Script> script_ = std::make_shared<ScriptedDriver::Script>();
  std::shared_ptr<std::vector<std::string>> shown_ = std::make_shared<std::vector<std::string>>();
  std::vector<std::string> relaunched_;
  bool busy_ = false;
  // Declared last, so it is also the first member destroyed should TearDown not have reset it.
  std::unique_ptr<AppUpdates> updates_;
};
