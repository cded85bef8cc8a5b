/*
 * Checks the window canvas and the focus treatment on real widgets: which windows accept the
 * canvas, what it leaves alone, which colour it paints and whether clicks and keys still get
 * through. The canvas can be given to a window directly or through a content widget, which passes
 * it on to the window it sits in. Colours and focus frames are judged from grabbed images. The
 * fixture puts the light appearance back, since the application palette is shared by the whole
 * process.
 */
#include "tarvik_ui/window_chrome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "tarvik_ui/app_theme.h"

namespace {

using AppTheme::Appearance;

class WindowChromeTest : public ::testing::Test {
 protected:
  // GoogleTest runs this after each test, also when an ASSERT has ended it early, so a dark
  // palette does not leak into the next one.
  void TearDown() override {
    AppTheme::setEffectiveAppearance(Appearance::light);
    QApplication::setPalette(AppTheme::palette(Appearance::light));
  }
};

// grab() renders the widget with its children at once, so no paint event has to be waited for; the
// point counts in image pixels.
QRgb pixelAt(QWidget& widget, QPoint point) { return widget.grab().toImage().pixel(point); }

TEST_F(WindowChromeTest, OnlyTitledTopLevelWindowsGetTheCanvas) {
  struct Case {
    const char* name;
    Qt::WindowFlags flags;
    bool child;
    bool expected;
  };
  const Case cases[] = {
      {"window", Qt::Window, false, true},
      {"dialog", Qt::Dialog, false, true},
      {"frameless window", Qt::Window | Qt::FramelessWindowHint, false, false},
      {"popup", Qt::Popup, false, false},
      {"tool tip", Qt::ToolTip, false, false},
      {"child widget", Qt::Widget, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget parent;
    QWidget window(c.child ? &parent : nullptr, c.flags);
    const QPalette before = window.palette();
    const bool autoFillBefore = window.autoFillBackground();
    TarvikWindowChrome::apply(&window);
    EXPECT_EQ(TarvikWindowChrome::isApplied(&window), c.expected);
    if (!c.expected) {
      // A refused window must come back unchanged, not merely unmarked.
      EXPECT_EQ(window.palette(), before);
      EXPECT_EQ(window.autoFillBackground(), autoFillBefore);
    }
  }
}

TEST_F(WindowChromeTest, ApplyingKeepsTheFrameAndTwiceIsLikeOnce) {
  QWidget window;
  window.setGeometry(120, 80, 400, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QRect frame = window.frameGeometry();
  const QRect inner = window.geometry();
  TarvikWindowChrome::apply(&window);
  const QPalette once = window.palette();
  // A second call that added another helper object would show up in the number of children.
  const int childrenOnce = static_cast<int>(window.children().size());
  TarvikWindowChrome::apply(&window);
  EXPECT_EQ(window.frameGeometry(), frame);
  EXPECT_EQ(window.geometry(), inner);
  EXPECT_EQ(window.palette(), once);
  EXPECT_EQ(static_cast<int>(window.children().size()), childrenOnce);
  EXPECT_EQ(window.windowTitle(), QString());  // the window manager's title bar stays as it was
}

TEST_F(WindowChromeTest, TheCanvasIsPaintedAndFollowsTheAppearance) {
  QWidget window;
  window.resize(200, 120);
  auto* content = new QWidget(&window);
  // Fills the window, so the pixel at (5, 5) lies on the content as well as on the window.
  content->setGeometry(0, 0, 200, 120);
  tarvikWindowCanvas(content);
  EXPECT_TRUE(TarvikWindowChrome::isApplied(&window));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(pixelAt(window, {5, 5}), AppTheme::canvas().light.rgb());

  AppTheme::setEffectiveAppearance(Appearance::dark);
  QApplication::setPalette(AppTheme::palette(Appearance::dark));
  EXPECT_EQ(pixelAt(window, {5, 5}), AppTheme::canvas().dark.rgb());
}

TEST_F(WindowChromeTest, ACanvasMovedIntoAnotherWindowChromesItWhenShown) {
  QWidget first;
  auto* content = new QWidget(&first);
  tarvikWindowCanvas(content);
  QWidget second;
  content->setParent(&second);
  // Qt hides a widget when its parent changes, so the content needs its own show() besides the
  // window's.
  content->show();
  second.show();
  EXPECT_TRUE(TarvikWindowChrome::isApplied(&second));
}

TEST_F(WindowChromeTest, AClickReachesAButtonOnTheCanvas) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* content = new QWidget(&window);
  layout->addWidget(content);
  auto* inner = new QVBoxLayout(content);
  auto* button = new QPushButton(QStringLiteral("Go"), content);
  inner->addWidget(button);
  tarvikWindowCanvas(content);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QSignalSpy clicked(button, &QPushButton::clicked);
  // Sent to the window as the platform would, so it is routed to whatever
  // widget lies under the point.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->mapTo(&window, button->rect().center()));
  EXPECT_EQ(clicked.count(), 1);
  // childAt finds the deepest child at that point, so a layer over the button that takes the mouse
  // would be returned instead.
  EXPECT_EQ(window.childAt(button->mapTo(&window, button->rect().center())), button);
}

TEST_F(WindowChromeTest, ControlFocusDropsTheFocusFrameButKeepsFocus) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* treated = new QPushButton(QStringLiteral("Treated"), &window);
  auto* plain = new QPushButton(QStringLiteral("Plain"), &window);
  layout->addWidget(treated);
  layout->addWidget(plain);
  tarvikControlFocus(treated);
  plain->setStyle(treated->style());  // the same Fusion, without the treatment
  window.show();
  // Active, not just exposed: hasFocus() is true only in the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  struct Case {
    const char* name;
    QPushButton* button;
    bool frameDrawn;
  };
  const Case cases[] = {{"treated", treated, false}, {"plain", plain, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes focus off the button so that the first image shows it without.
    window.setFocus();
    const QImage unfocused = c.button->grab().toImage();
    c.button->setFocus(Qt::TabFocusReason);
    // Fusion draws the focus frame only while the window carries this attribute; without it the
    // plain button would have no frame to compare.
    window.setAttribute(Qt::WA_KeyboardFocusChange);  // what a Tab press leaves behind
    ASSERT_TRUE(c.button->hasFocus());
    const QImage focused = c.button->grab().toImage();
    EXPECT_EQ(focused != unfocused, c.frameDrawn);
  }
  // Keyboard focus still works: space presses the focused treated button.
  treated->setFocus(Qt::TabFocusReason);
  QSignalSpy clicked(treated, &QPushButton::clicked);
  QTest::keyClick(treated, Qt::Key_Space);
  EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
