/*
 * Tests TarvikSignals from end to end: launch events, consent switches, the installation id, the
 * feedback window and the build details. Tests with events prepare stored keys, build the object
 * with make(), call it and then let settle() run the event loop, since the sending is queued.
 * Request counts given to settle() are totals for the test, because the server keeps earlier
 * requests. Window tests inject a screen height where the size or scrolling depends on it.
 */
#include "tarvik_ui/tarvik_signals.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QSignalSpy>
#include <QWidget>

#include "support/signals_fixture.h"
#include "tarvik/telemetry_preferences.h"
#include "tarvik_ui/feedback.h"

namespace {

using Names = std::vector<std::string>;

class TarvikSignalsTest : public SignalsFixture {};

TEST_F(TarvikSignalsTest, LaunchSendsItsEventsInOrder) {
  struct Case {
    const char* name;
    bool markerLeft;                 // what a killed previous run leaves behind
    std::optional<std::string> pending;  // a recorded update
    Names expected;
  };
  const Case cases[] = {
      {"after a clean run", false, std::nullopt, {"app.opened"}},
      {"after a killed run", true, std::nullopt, {"app.opened", "app.uncleanexit"}},
      {"after the recorded update", false, "45", {"app.opened", "update.installed"}},
      {"killed and updated", true, "45", {"app.opened", "app.uncleanexit", "update.installed"}},
      {"another version recorded", false, "44", {"app.opened"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Ended before the keys change, so the previous round's object is gone when the new state is
    // laid out.
    signals_.reset();
    // Rounds share one server, so the wait is for a total: after the first row's one request, the
    // second waits for 1 + 2 = 3 and then drops the first one.
    const std::size_t before = server_.requests().size();
    defaults_->remove(markerKey());
    defaults_->remove(updateKey());
    if (c.markerLeft) defaults_->setBool(markerKey(), true);
    // info() gives build 45, so a recorded 45 counts as installed; 44 does not match and sends no
    // update event, yet its record must be gone as well.
    if (c.pending) defaults_->setString(updateKey(), *c.pending);

    TarvikSignals& front = make(info());
    front.start();
    front.start();  // only the first call counts
    auto requests = settle(before + c.expected.size());
    requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(eventNames(requests), c.expected);
    // The marker is back while the app runs; applicationWillTerminate() below removes it, and that
    // removal is what tells a clean exit from a killed one.
    EXPECT_EQ(defaults_->getBool(markerKey()), true);
    EXPECT_FALSE(defaults_->contains(updateKey()));
    for (const auto& r : requests) {
      const QJsonObject metadata = body(r).value("metadata").toObject();
      // The "-" fallback makes a missing stored id fail, where an empty string would match missing
      // metadata.
      EXPECT_EQ(metadata.value("installation_id").toString().toStdString(),
                defaults_->getString(TelemetryPreferences::installationKey).value_or("-"));
      EXPECT_EQ(r.authorization, "Bearer test-key");
    }
    front.applicationWillTerminate();
    EXPECT_FALSE(defaults_->contains(markerKey()));
  }
}

TEST_F(TarvikSignalsTest, UnconfiguredSendsNothingAndRemovesTheRecords) {
  defaults_->setBool(markerKey(), true);
  defaults_->setString(updateKey(), "45");
  TarvikSignals& front = make(info(false));
  EXPECT_FALSE(front.configured());
  // Both records are gone once the object is built, before start() is called.
  EXPECT_FALSE(defaults_->contains(markerKey()));
  EXPECT_FALSE(defaults_->contains(updateKey()));
  front.start();
  front.track(TarvikEvent::updateFound);
  // The switches still store their choices without configuration, as the checks below show: usage
  // ends true and city false.
  front.setEnabled(false);
  front.setEnabled(true);
  front.setLocationEnabled(false);
  EXPECT_TRUE(settle(0).empty());
  EXPECT_EQ(defaults_->getBool(TelemetryPreferences::usageKey), true);
  EXPECT_EQ(defaults_->getBool(TelemetryPreferences::cityKey), false);
  // Neither start() nor turning usage on again may have set the marker.
  EXPECT_FALSE(defaults_->contains(markerKey()));
}

TEST_F(TarvikSignalsTest, ATrackOvertakenBySwitchingOffIsSkipped) {
  TarvikSignals& front = make(info());
  front.track(TarvikEvent::updateFound);
  // The id is already stored here although the event loop has not run, so switching off below has
  // something to remove.
  const auto first = defaults_->getString(TelemetryPreferences::installationKey);
  ASSERT_TRUE(first);
  front.setEnabled(false);  // before the track's operation ran
  // Withdrawing consent deletes the id; turning usage on again makes a new one, so the two periods
  // do not share an id.
  EXPECT_FALSE(defaults_->contains(TelemetryPreferences::installationKey));
  EXPECT_EQ(defaults_->getBool(TelemetryPreferences::usageKey), false);
  EXPECT_TRUE(settle(0).empty());

  QSignalSpy changed(&front, &TarvikSignals::enabledChanged);
  front.setEnabled(true);
  EXPECT_EQ(changed.count(), 1);
  const auto requests = settle(1);
  // Turning usage on sends its own app.opened; the skipped update.found must not turn up late
  // beside it.
  ASSERT_EQ(eventNames(requests), Names{"app.opened"});
  const auto second = defaults_->getString(TelemetryPreferences::installationKey);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first);
  EXPECT_EQ(body(requests[0]).value("metadata").toObject().value("installation_id").toString().toStdString(),
            *second);
}

TEST_F(TarvikSignalsTest, TheStoredInstallationIdIsKeptOnlyWhenItIsAUUID) {
  struct Case {
    const char* stored;
    bool kept;
  };
  // Either letter case is accepted and sent unchanged, braces are not, and an empty value is
  // replaced like the other invalid ones.
  const Case cases[] = {
      {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
      {"0F8FAD5B-D9CB-469F-A165-70867728950E", true},
      {"not-a-uuid", false},
      {"{0F8FAD5B-D9CB-469F-A165-70867728950E}", false},
      {"", false},
  };
  std::size_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    defaults_->setString(TelemetryPreferences::installationKey, c.stored);
    TarvikSignals& front = make(info());
    front.track(TarvikEvent::updateFound);
    // The server keeps the earlier rows' requests, so the third row waits for three; back() is
    // then this row's event.
    const auto requests = settle(++seen);
    const std::string sent =
        body(requests.back()).value("metadata").toObject().value("installation_id").toString().toStdString();
    EXPECT_EQ(sent == c.stored, c.kept);
    // A replacement has to be saved too, otherwise the id sent and the id stored would drift
    // apart.
    EXPECT_EQ(defaults_->getString(TelemetryPreferences::installationKey), sent);
    if (!c.kept) {
      EXPECT_EQ(sent.size(), 36u);
      // Unchanged by toUpper(), so a generated id has no lower-case letters.
      EXPECT_EQ(QString::fromStdString(sent).toUpper().toStdString(), sent);
    }
  }
}

TEST_F(TarvikSignalsTest, TheCitySwitchFollowsUsageAndTheEventsCarryIt) {
  TarvikSignals& front = make(info());
  front.setEnabled(false);
  QSignalSpy city(&front, &TarvikSignals::locationEnabledChanged);
  front.setLocationEnabled(false);
  front.setLocationEnabled(true);
  // The switch starts on, so false and then true are two changes, and both are signalled although
  // usage is off.
  EXPECT_EQ(city.count(), 2);
  EXPECT_TRUE(front.locationEnabled());
  EXPECT_EQ(defaults_->getBool(TelemetryPreferences::cityKey), true);
  // Changing the city switch must not bring back an installation id while usage is off.
  EXPECT_FALSE(defaults_->contains(TelemetryPreferences::installationKey));
  EXPECT_TRUE(settle(0).empty());  // consent stays withdrawn

  front.setEnabled(true);
  ASSERT_EQ(eventNames(settle(1)), Names{"app.opened"});
  EXPECT_EQ(body(server_.requests()[0]).value("metadata").toObject().value("location_opt_in"), QJsonValue(true));
  front.setLocationEnabled(false);
  front.track(TarvikEvent::updateFound);
  const auto requests = settle(2);
  ASSERT_EQ(eventNames(requests), (Names{"app.opened", "update.found"}));
  // The first event said true and this later one says false, so the flag follows the switch and is
  // not fixed when the object is built.
  EXPECT_EQ(body(requests.back()).value("metadata").toObject().value("location_opt_in"), QJsonValue(false));

  // A switch changed while an operation waits makes it skip its event.
  front.setEnabled(false);
  front.setEnabled(true);
  front.setLocationEnabled(true);
  // Turning usage on would send another app.opened, but the city switch changed before the event
  // loop ran, so the total stays at two.
  EXPECT_EQ(eventNames(settle(2)), (Names{"app.opened", "update.found"}));
}

TEST_F(TarvikSignalsTest, TwoShowSupportCallsMakeOneWindow) {
  TarvikSignals& front = make(info());
  front.setAvailableScreenHeight([] { return std::optional<int>(400); });
  front.showSupport(false);
  QWidget* window = front.supportWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Feedback"));
  // An available height of 400 gives the lower limit of 360, as in the height table further down.
  EXPECT_EQ(window->size(), QSize(520, 360));
  EXPECT_NE(window->findChild<QScrollArea*>(), nullptr);
  EXPECT_FALSE(front.feedbackIsBug());

  window->close();
  EXPECT_FALSE(window->isVisible());
  front.showSupport(true);
  // close() hid the window without deleting it, so the second call shows the same one and changes
  // the kind.
  EXPECT_EQ(front.supportWindow(), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(front.feedbackIsBug());
  EXPECT_EQ(front.findChildren<QWidget*>().size(), 0);  // the window is top-level, not a child
}

// Opening the window for either kind starts with no result line; the
// message typed before is kept. A result shown below the visible part of
// the window (details expanded on a short screen) is scrolled into view.
TEST_F(TarvikSignalsTest, TheResultLineIsFreshOnEachOpenAndKeptInView) {
  // Copying the report needs no telemetry service, so this runs unconfigured.
  TarvikSignals& front = make(info(false));
  front.setAvailableScreenHeight([] { return std::optional<int>(400); });
  front.showSupport(false);
  QWidget* window = front.supportWindow();
  ASSERT_NE(window, nullptr);
  auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("feedbackScroll"));
  auto* form = window->findChild<BetaSupportView*>();
  auto* editor = window->findChild<QPlainTextEdit*>(QStringLiteral("feedbackMessage"));
  auto* details = window->findChild<QToolButton*>(QStringLiteral("appDetailsDisclosure"));
  auto* result = window->findChild<QLabel*>(QStringLiteral("feedbackResult"));
  ASSERT_TRUE(scroll && form && editor && details && result);
  EXPECT_EQ(window->focusWidget(), editor);
  editor->setPlainText(QStringLiteral("Kept & <b>literal</b>"));
  // Expanding the details pushes the result line below the visible part of the 360 pixel window,
  // which makes scrolling necessary.
  details->click();
  ASSERT_TRUE(details->isChecked());
  form->copyReport();
  ASSERT_EQ(result->text(), QStringLiteral("Copied."));
  auto resultSeen = [&] {
    // isVisible() stays true for a label scrolled out of sight, so its rectangle is moved into
    // viewport coordinates and must lie wholly inside.
    const QRect inViewport(result->mapTo(scroll->viewport(), QPoint(0, 0)), result->size());
    return result->isVisible() && scroll->viewport()->rect().contains(inViewport);
  };
  // The scrolling may come after copyReport() has returned, hence a wait with the event loop
  // running.
  EXPECT_TRUE(QTest::qWaitFor(resultSeen, 5000));
  EXPECT_GT(scroll->verticalScrollBar()->value(), 0);  // it was below the fold

  for (bool bug : {true, false}) {
    SCOPED_TRACE(bug);
    // Puts a result line back first, so that its absence after reopening proves it was cleared and
    // not just empty from the round before.
    form->copyReport();
    window->close();
    front.showSupport(bug);
    EXPECT_EQ(front.supportWindow(), window);
    EXPECT_TRUE(form->result().isEmpty());
    EXPECT_FALSE(result->isVisible());
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Kept & <b>literal</b>"));
    // Reopening also goes back to the top, although the copied result had scrolled the form down.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
  }
}

TEST(TarvikSignalsHeightTest, TheFeedbackWindowFitsTheScreen) {
  struct Case {
    std::optional<int> available;
    int expected;
  };
  // The rows match the available height less 100, held between 360 and 520: 560 gives 460, 620
  // gives exactly 520, and 200 is lifted to 360. Without a known screen the full 520 is used.
  const Case cases[] = {{std::nullopt, 520}, {400, 360}, {200, 360}, {560, 460}, {620, 520}, {1000, 520}};
  for (const auto& c : cases) {
    // Here -1 is just the trace label for no screen; the call below gets the empty optional
    // itself.
    SCOPED_TRACE(c.available.value_or(-1));
    EXPECT_EQ(TarvikSignals::supportContentHeight(c.available), c.expected);
  }
}

TEST_F(TarvikSignalsTest, TheHelpMenuItemsOpenTheWindowAsFeedbackOrBug) {
  TarvikSignals& front = make(info());
  QMenu help;
  help.addAction(QStringLiteral("About"));
  addFeedbackMenuItems(&help, front);
  const auto actions = help.actions();
  ASSERT_EQ(actions.size(), 4);  // About, separator, the two items
  EXPECT_EQ(actions[2]->text(), QStringLiteral("Send feedback…"));
  EXPECT_EQ(actions[3]->text(), QStringLiteral("Report a bug…"));
  // The bug item goes first, so the feedback item has a true flag to switch back.
  actions[3]->trigger();
  EXPECT_TRUE(front.feedbackIsBug());
  ASSERT_NE(front.supportWindow(), nullptr);
  actions[2]->trigger();
  EXPECT_FALSE(front.feedbackIsBug());
}

TEST_F(TarvikSignalsTest, DetailsNameTheRealBuild) {
  TarvikSignals& front = make(info());
  const QString details = front.reviewedMetadata();
  const QStringList lines = details.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], QStringLiteral("App: com.tarvik.sorvo"));
  // Joins the version 1.2 and the build 45 from info().
  EXPECT_EQ(lines[1], QStringLiteral("Release: 1.2+45"));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Linux: ")));
  EXPECT_EQ(lines[3], QStringLiteral("Architecture: ") + QString::fromStdString(front.context().architecture));
#if !defined(__aarch64__)
  EXPECT_NE(lines[3], QStringLiteral("Architecture: arm64"));  // not a fixed text
#endif
  EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Memory class: ")));

  // This table has no version and no bundle identifier: the missing version reads Unavailable, and
  // the app line shows the name passed in.
  InfoDictionary bare{{"CFBundleVersion", "45"}};
  const QString text = BetaSupportInformation::text(QStringLiteral("Sorvo"), bare, front.context());
  EXPECT_TRUE(text.startsWith(QStringLiteral("App: Sorvo\nVersion: Unavailable\nBuild: 45\nLinux: ")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\nApp architecture: ") +
                            QString::fromStdString(front.context().architecture)));
}

}  // namespace
