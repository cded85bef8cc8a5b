/*
 * Tests how DockPresence turns the set of open windows into an activation policy. Notifications
 * from the port do not change the policy directly, with one exception tested below: they queue a
 * re-evaluation, which reads the windows once and writes the policy if it differs. The tests
 * therefore alternate between notify and drain, and use the fake port's read and write counters to
 * show how much work was done. The last test leaves the fake behind and checks the Qt adapter that
 * produces window lists and notifications from real widgets.
 */
#include "tarvik_ui/dock_presence.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <optional>

#include "support/fake_dock_port.h"

namespace {

// Runs the presence's queued re-evaluation, if one waits: one turn of the
// event loop as far as the presence is concerned.
void drain(DockPresence& presence) { QCoreApplication::sendPostedEvents(&presence, QEvent::MetaCall); }

// Gives a starting policy that is certain to be wrong, so that a case must write to reach its
// expected one.
ActivationPolicy opposite(ActivationPolicy policy) {
  return policy == ActivationPolicy::regular ? ActivationPolicy::accessory : ActivationPolicy::regular;
}

TEST(DockPresenceTest, WantedPolicyFollowsTheWindowsThatCount) {
  struct Window {
    bool titled;
    bool panel;
    bool visible;
    bool minimized;
    bool registered;
  };
  struct Case {
    const char* name;
    std::vector<Window> windows;
    ActivationPolicy expected;
  };
  // A window counts when it is titled and not a panel, or when it is registered, and it must also
  // be visible or minimised. The titled panel shows the override: visible it gives accessory, but
  // the same panel registered gives regular. The last two rows show that one counting window is
  // enough, wherever it stands in the list.
  const Case cases[] = {
      {"no windows", {}, ActivationPolicy::accessory},
      {"titled visible", {{true, false, true, false, false}}, ActivationPolicy::regular},
      {"titled minimised", {{true, false, false, true, false}}, ActivationPolicy::regular},
      {"titled closed", {{true, false, false, false, false}}, ActivationPolicy::accessory},
      {"registered untitled visible", {{false, false, true, false, true}}, ActivationPolicy::regular},
      {"registered untitled closed", {{false, false, false, false, true}}, ActivationPolicy::accessory},
      {"unregistered untitled visible", {{false, false, true, false, false}}, ActivationPolicy::accessory},
      {"titled panel visible", {{true, true, true, false, false}}, ActivationPolicy::accessory},
      {"registered panel visible", {{true, true, true, false, true}}, ActivationPolicy::regular},
      {"panel and closed titled", {{true, true, true, false, false}, {true, false, false, false, false}},
       ActivationPolicy::accessory},
      {"closed titled then minimised titled",
       {{true, false, false, false, false}, {true, false, false, true, false}},
       ActivationPolicy::regular},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDockPort port;
    // Set directly on the field, which policyWrites does not count, so the one write expected
    // below is the presence's own.
    port.policy = opposite(c.expected);
    DockPresence presence(port);
    for (const Window& w : c.windows) {
      FakeDockWindow* window = port.add(w.titled, w.panel, w.visible);
      window->minimized = w.minimized;
      if (w.registered) presence.registerEditorWindow(window);
    }
    presence.start();
    // start() only queues the first evaluation; the policy is settled after the drain.
    EXPECT_TRUE(presence.pending());
    drain(presence);
    EXPECT_FALSE(presence.pending());
    EXPECT_EQ(port.policy, c.expected);
    EXPECT_EQ(port.policyWrites, 1);
  }
}

TEST(DockPresenceTest, PolicyIsWrittenOnlyWhenItChanges) {
  FakeDockPort port;
  port.add();
  DockPresence presence(port);
  presence.start();
  drain(presence);
  port.notify(DockNotification::applicationDidUpdate);
  drain(presence);
  // One read for start() and one for the update. The visible window wants regular, which the fake
  // already has, so neither read leads to a write.
  EXPECT_EQ(port.windowReads, 2);
  EXPECT_EQ(port.policyWrites, 0);
}

TEST(DockPresenceTest, ManyNotificationsInOneTurnGiveOneReevaluation) {
  FakeDockPort port;
  FakeDockWindow* window = port.add();
  DockPresence presence(port);
  presence.start();
  drain(presence);
  // Baseline after the start-up evaluation, so that the checks below count only what the burst
  // causes.
  const int reads = port.windowReads;

  window->visible = false;
  port.notify(DockNotification::windowWillClose, window);
  port.notify(DockNotification::windowDidMiniaturize, window);
  port.notify(DockNotification::windowDidDeminiaturize, window);
  port.notify(DockNotification::applicationDidUpdate);
  port.notify(DockNotification::applicationDidUnhide);
  // Registering also asks for a re-evaluation and must join the one already queued. The new window
  // is visible and now counts, which keeps the policy regular although the titled one has closed.
  presence.registerEditorWindow(port.add(false));
  EXPECT_EQ(port.windowReads, reads);
  drain(presence);
  EXPECT_EQ(port.windowReads, reads + 1);
  EXPECT_EQ(port.policyWrites, 0) << "the registered window is visible";
  // Nothing is left in the queue, so a second turn reads no windows.
  drain(presence);
  EXPECT_EQ(port.windowReads, reads + 1);
}

TEST(DockPresenceTest, NotificationsAreFollowedOnlyAfterStartAndStartCountsOnce) {
  FakeDockPort port;
  DockPresence presence(port);
  EXPECT_FALSE(port.observer);
  presence.start();
  drain(presence);
  // Copied before the port's observer is cleared. If the second start() registered again, the
  // cleared slot would be filled.
  DockPresencePort::Observer first = port.observer;
  port.observer = nullptr;
  presence.start();
  EXPECT_FALSE(port.observer) << "a second start registers nothing";
  EXPECT_FALSE(presence.pending());
  EXPECT_TRUE(first);
}

TEST(DockPresenceTest, HoldsKeepThePolicyUntilTheLastIsReleased) {
  FakeDockPort port;
  FakeDockWindow* window = port.add();
  DockPresence presence(port);
  presence.start();
  drain(presence);
  ASSERT_EQ(port.policy, ActivationPolicy::regular);

  // Each hold has its own id, so two holders can release in either order without ending each
  // other's hold.
  const QUuid first = presence.retainActivationPolicy();
  const QUuid second = presence.retainActivationPolicy();
  EXPECT_NE(first, second);
  EXPECT_FALSE(presence.pending()) << "taking a hold changes nothing";
  // With its only window closed the policy would fall to accessory; the holds are what keep it
  // regular through the drain.
  window->visible = false;
  port.notify(DockNotification::windowWillClose, window);
  drain(presence);
  EXPECT_EQ(port.policy, ActivationPolicy::regular);

  // A release queues a re-evaluation even while another hold remains; that evaluation then leaves
  // the policy as it is.
  presence.releaseActivationPolicy(first);
  EXPECT_TRUE(presence.pending());
  drain(presence);
  EXPECT_EQ(port.policy, ActivationPolicy::regular) << "one hold is still kept";

  presence.releaseActivationPolicy(second);
  drain(presence);
  EXPECT_EQ(port.policy, ActivationPolicy::accessory);

  const int reads = port.windowReads;
  // An id released twice and an id never handed out are treated alike: no call is queued and no
  // windows are read.
  presence.releaseActivationPolicy(second);
  presence.releaseActivationPolicy(QUuid::createUuid());
  EXPECT_FALSE(presence.pending()) << "ids not held are ignored";
  drain(presence);
  EXPECT_EQ(port.windowReads, reads);
}

TEST(DockPresenceTest, PrepareToShowIsRegularAtOnceEvenUnderAHold) {
  FakeDockPort port;
  port.policy = ActivationPolicy::accessory;
  DockPresence presence(port);
  presence.retainActivationPolicy();
  presence.prepareToShow();
  EXPECT_EQ(port.policy, ActivationPolicy::regular);
  // The policy is already regular, so the second call writes nothing and the count stays at 1.
  presence.prepareToShow();
  EXPECT_EQ(port.policyWrites, 1);
}

TEST(DockPresenceTest, NothingChangesWhileHiddenAndUnhidingReevaluates) {
  FakeDockPort port;
  FakeDockWindow* window = port.add();
  DockPresence presence(port);
  presence.start();
  drain(presence);

  port.hidden = true;
  // The window closes while the application is hidden. The queued call runs but must not act on
  // it, as the policy waits for the application to be shown again.
  window->visible = false;
  port.notify(DockNotification::windowWillClose, window);
  drain(presence);
  EXPECT_EQ(port.policy, ActivationPolicy::regular);

  port.hidden = false;
  // Unhiding is what catches up on the close that was passed over, since no window notification
  // follows it.
  port.notify(DockNotification::applicationDidUnhide);
  drain(presence);
  EXPECT_EQ(port.policy, ActivationPolicy::accessory);
}

TEST(DockPresenceTest, BackgroundWindowsStopCountingUntilTheyBecomeKeyAgain) {
  FakeDockPort port;
  FakeDockWindow* titled = port.add();
  FakeDockWindow* panel = port.add(true, true);
  DockPresence presence(port);

  // Has nothing to mark before start(), so the visible titled window still counts in the first
  // evaluation.
  presence.didChooseBackground();
  presence.start();
  drain(presence);
  EXPECT_EQ(port.policy, ActivationPolicy::regular) << "the choice before start() is ignored";

  presence.didChooseBackground();
  EXPECT_EQ(port.policy, ActivationPolicy::accessory) << "re-evaluated at once, though still on screen";
  // The window is still visible in the port, so this later evaluation would return to regular if
  // the background mark did not last beyond the choice itself.
  port.notify(DockNotification::applicationDidUpdate);
  drain(presence);
  EXPECT_EQ(port.policy, ActivationPolicy::accessory);

  // Neither notification may lift the mark from the titled window: the panel does not count by
  // itself, and a null object names no window at all.
  port.notify(DockNotification::windowDidBecomeKey, panel);
  port.notify(DockNotification::windowDidBecomeKey, nullptr);
  drain(presence);
  EXPECT_EQ(port.policy, ActivationPolicy::accessory) << "a panel or no window brings nothing back";

  // The exception to queuing: a marked window that becomes key switches the policy inside the
  // notification, and a re-evaluation is queued as well.
  port.notify(DockNotification::windowDidBecomeKey, titled);
  EXPECT_EQ(port.policy, ActivationPolicy::regular) << "regular at once, before the queued call";
  EXPECT_TRUE(presence.pending());
  titled->visible = false;
  port.notify(DockNotification::windowWillClose, titled);
  drain(presence);
  EXPECT_EQ(port.policy, ActivationPolicy::accessory) << "it counts again like any window";
}

TEST(DockPresenceTest, AFreedWindowDropsOut) {
  // A new window may take a freed one's address; it must not inherit the
  // freed window's registration or background mark.
  FakeDockPort port;
  FakeDockWindow* editor = port.add(false);
  DockPresence presence(port);
  presence.registerEditorWindow(editor);
  presence.start();
  drain(presence);
  ASSERT_EQ(port.policy, ActivationPolicy::regular);

  port.destroy(editor);
  // Visible and untitled like the freed editor, but never registered. Whether or not the allocator
  // reuses the address, it must not count, so the policy falls to accessory.
  port.add(false);
  port.notify(DockNotification::applicationDidUpdate);
  drain(presence);
  EXPECT_EQ(port.policy, ActivationPolicy::accessory);

  FakeDockWindow* titled = port.add();
  port.notify(DockNotification::applicationDidUpdate);
  drain(presence);
  // Marks the titled window as background, which is the second kind of record that must go when a
  // window is freed.
  presence.didChooseBackground();
  ASSERT_EQ(port.policy, ActivationPolicy::accessory);
  port.destroy(titled);
  // An ordinary visible titled window without a mark, so it counts and brings regular back; a mark
  // left over at the same address would hold it at accessory.
  port.add();
  port.notify(DockNotification::applicationDidUpdate);
  drain(presence);
  EXPECT_EQ(port.policy, ActivationPolicy::regular);
}

TEST(DockPresenceTest, AFreedPresenceDropsItsQueuedCall) {
  FakeDockPort port;
  port.add();
  // Held by pointer so that it can be destroyed while the evaluation queued by start() is still
  // waiting.
  auto presence = std::make_unique<DockPresence>(port);
  presence->start();
  presence.reset();
  // A null receiver delivers the waiting calls of all objects, so a call that outlived the
  // presence would run here and show up as a window read.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  EXPECT_EQ(port.windowReads, 0);
  // The port outlives the presence, so a late notification must not reach the freed object either.
  port.notify(DockNotification::applicationDidUpdate);
  EXPECT_EQ(port.windowReads, 0);
}

}  // namespace

namespace {

// The process's adapter over real top-level widgets on the offscreen
// platform. It is one per process, so its notifications are followed by
// one recorder for the whole run.
TEST(QtDockPresencePortTest, MapsTopLevelWidgetsAndTheirEvents) {
  DockPresencePort& port = qtDockPresencePort();
  struct Case {
    const char* name;
    Qt::WindowFlags flags;
    bool panel;
    bool titled;
  };
  // Qt's window type and flags decide the result: a tool window is both panel and titled, while a
  // frameless window or a popup is neither.
  const Case cases[] = {
      {"window", Qt::Window, false, true},
      {"dialog", Qt::Dialog, false, true},
      {"tool window", Qt::Tool, true, true},
      {"frameless window", Qt::Window | Qt::FramelessWindowHint, false, false},
      {"popup", Qt::Popup, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget widget(nullptr, c.flags);
    // Stays empty if the adapter does not list the widget, which the assertion below tells apart
    // from a wrong classification.
    std::optional<DockWindow> found;
    for (const DockWindow& window : port.windows())
      if (window.window == &widget) found = window;
    ASSERT_TRUE(found);
    EXPECT_EQ(found->panel, c.panel);
    EXPECT_EQ(found->titled, c.titled);
    // The widget was never shown, so it must be listed all the same and reported as not visible.
    EXPECT_FALSE(found->visible);
  }

  // Static because the port lives as long as the process and may call the observer after this test
  // has returned; a local vector would be gone by then.
  static std::vector<std::pair<DockNotification, QObject*>> seen;
  port.observe([](DockNotification notification, QObject* object) { seen.emplace_back(notification, object); });
  {
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    window.showMinimized();
    window.showNormal();
    window.close();
    // Asks only whether a pair was seen at some time. Order and repeats are left open, as the
    // platform may deliver extra updates or activations.
    const auto has = [&](DockNotification notification, QObject* object) {
      return std::find(seen.begin(), seen.end(), std::make_pair(notification, object)) != seen.end();
    };
    // The update concerns the application as a whole and carries no object, unlike the window
    // notifications below.
    EXPECT_TRUE(has(DockNotification::applicationDidUpdate, nullptr));
    EXPECT_TRUE(has(DockNotification::windowDidBecomeKey, &window));
    EXPECT_TRUE(has(DockNotification::windowDidMiniaturize, &window));
    EXPECT_TRUE(has(DockNotification::windowDidDeminiaturize, &window));
    EXPECT_TRUE(has(DockNotification::windowWillClose, &window));
  }
}

}  // namespace
