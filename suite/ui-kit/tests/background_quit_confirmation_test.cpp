/*
 * Drives the quit confirmation as a user would, with real clicks and keys on an exposed message
 * box, against a fake dock port and a real DockPresence. Each choice is judged by three effects:
 * how often the termination callback ran, which fake windows are still visible, and which
 * activation policy the port ends up with. Two event queues matter here: posted MetaCall events
 * carry the presence's re-evaluation, and DeferredDelete events free the box, so the tests flush
 * each by hand before looking.
 */
#include "tarvik_ui/background_quit_confirmation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "support/fake_dock_port.h"

namespace {

constexpr char kInformative[] =
    "Keep running in background closes the window. The tray icon and enabled shortcuts stay available.";
// The leading space matters, as the sentence is appended straight to kInformative.
constexpr char kBusySentence[] = " Your current task will continue. Finish or cancel it before quitting the app.";

// findChild gives null for an unknown object name, so renaming a button in the box breaks the
// lookups here.
QPushButton* button(QMessageBox* box, const char* name) {
  return box->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Lets the box's deferred deletion run.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class BackgroundQuitConfirmationTest : public ::testing::Test {
 protected:
  // Sets up one window of each kind the tests tell apart: titled, panel, and untitled but
  // registered as an editor. The final flush runs the re-evaluation that start() queued, so a test
  // body begins with nothing pending.
  BackgroundQuitConfirmationTest() {
    titled = port.add();
    panel = port.add(true, true);
    untitled = port.add(false);
    presence.registerEditorWindow(untitled);
    presence.start();
    QCoreApplication::sendPostedEvents(&presence, QEvent::MetaCall);
  }

  // The box deletes itself once closed, so callers keep the result in a QPointer and never delete
  // it.
  QMessageBox* open(bool busy) {
    QMessageBox* box = BackgroundQuitConfirmation::request(
        QStringLiteral("Tarvik R&D"), busy, [this] { ++terminations; }, presence);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
    return box;
  }

  FakeDockPort port;
  // Must stay below port: members are built in declaration order and destroyed in reverse, so the
  // port outlives the presence that refers to it.
  DockPresence presence{port};
  FakeDockWindow* titled;
  FakeDockWindow* panel;
  FakeDockWindow* untitled;
  int terminations = 0;
};

TEST_F(BackgroundQuitConfirmationTest, TextsAndButtonsFollowBusy) {
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "busy" : "idle");
    QPointer<QMessageBox> box = open(busy);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isModal());
    EXPECT_EQ(box->text(), QStringLiteral("Keep Tarvik R&D running?"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText) << "the application's name is shown as it stands";
    auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_TRUE(informative);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->informativeText(),
              QString::fromUtf8(kInformative) + (busy ? QString::fromUtf8(kBusySentence) : QString()));

    QPushButton* keep = button(box, "keepRunningButton");
    QPushButton* quit = button(box, "quitAppButton");
    QPushButton* cancel = button(box, "cancelButton");
    ASSERT_TRUE(keep && quit && cancel);
    EXPECT_EQ(keep->text(), QStringLiteral("Keep running in background"));
    EXPECT_EQ(quit->text(), QStringLiteral("Quit app"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_LT(keep->geometry().x(), quit->geometry().x());
    EXPECT_LT(quit->geometry().x(), cancel->geometry().x());
    EXPECT_EQ(box->defaultButton(), keep);
    EXPECT_EQ(box->escapeButton(), cancel);
    EXPECT_EQ(quit->isEnabled(), !busy);

    // The same click is made in both passes. Idle, it quits and closes the box; busy, the button
    // is disabled and the box stays open, so it is closed by hand below.
    QTest::mouseClick(quit, Qt::LeftButton);
    // A chosen box may be gone already or merely hidden until its deferred deletion runs, and
    // either counts as closed.
    EXPECT_EQ(box.isNull() || !box->isVisible(), !busy) << "a disabled button cannot be chosen";
    if (box) box->close();
    flushDeletes();
    EXPECT_TRUE(box.isNull());
  }
  // Only the idle pass terminates, while both passes activate the application: 1 termination, 2
  // activations.
  EXPECT_EQ(terminations, 1);
  EXPECT_EQ(port.activations, 2);
}

TEST_F(BackgroundQuitConfirmationTest, EachChoiceHasItsEffect) {
  enum class Press { keep, quit, cancel, escape, enter };
  struct Case {
    const char* name;
    Press press;
    // Refers to the titled window alone; the panel and the untitled window stay visible in every
    // case.
    bool windowsHidden;
    int terminations;
    ActivationPolicy policy;
  };
  const Case cases[] = {
      {"keep running", Press::keep, true, 0, ActivationPolicy::accessory},
      {"default button", Press::enter, true, 0, ActivationPolicy::accessory},
      {"quit", Press::quit, false, 1, ActivationPolicy::regular},
      {"cancel", Press::cancel, false, 0, ActivationPolicy::regular},
      {"escape", Press::escape, false, 0, ActivationPolicy::regular},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    terminations = 0;
    // Undoes the previous case, since all cases share one fixture: a "keep running" choice leaves
    // the titled window hidden and the windows marked as background.
    titled->visible = panel->visible = untitled->visible = true;
    presence.prepareToShow();
    // Becoming key lifts the titled window's background mark. Without it the queued re-evaluation
    // could find no window that counts and drop the policy back to accessory.
    port.notify(DockNotification::windowDidBecomeKey, titled);
    QCoreApplication::sendPostedEvents(&presence, QEvent::MetaCall);
    ASSERT_EQ(port.policy, ActivationPolicy::regular);

    QPointer<QMessageBox> box = open(false);
    switch (c.press) {
      case Press::keep:
        QTest::mouseClick(button(box, "keepRunningButton"), Qt::LeftButton);
        break;
      case Press::quit:
        QTest::mouseClick(button(box, "quitAppButton"), Qt::LeftButton);
        break;
      case Press::cancel:
        QTest::mouseClick(button(box, "cancelButton"), Qt::LeftButton);
        break;
      case Press::escape:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
      case Press::enter:
        // Return goes to the default button, so this case must match the "keep running" row.
        QTest::keyClick(box, Qt::Key_Return);
        break;
    }
    flushDeletes();
    EXPECT_TRUE(box.isNull()) << "the box closes and frees itself";
    EXPECT_EQ(terminations, c.terminations);
    EXPECT_EQ(titled->visible, !c.windowsHidden);
    EXPECT_TRUE(panel->visible) << "panels stay";
    EXPECT_TRUE(untitled->visible) << "only titled windows are ordered out";
    QCoreApplication::sendPostedEvents(&presence, QEvent::MetaCall);
    EXPECT_EQ(port.policy, c.policy) << "the registered window no longer counts once in the background";
  }
}

TEST_F(BackgroundQuitConfirmationTest, AWindowFreedWhileOthersAreOrderedOutIsSkipped) {
  FakeDockWindow* second = port.add();
  // Frees the second window from inside the ordering out of the first, so a loop still holding a
  // plain pointer to it would touch freed memory.
  port.onOrderOut = [&](QObject* window) {
    if (window == titled) port.destroy(second);
  };
  QPointer<QMessageBox> box = open(false);
  QTest::mouseClick(button(box, "keepRunningButton"), Qt::LeftButton);
  flushDeletes();
  // One entry only: the second window was gone before its turn, and the panel and the untitled
  // window are not ordered out.
  ASSERT_EQ(port.ordered.size(), 1u);
  EXPECT_EQ(port.ordered.front(), titled);
  EXPECT_EQ(port.policy, ActivationPolicy::accessory);
}

}  // namespace
