/*
 * Drives small controls as a user would, with clicks and keys from QTest, and reads the outcome
 * back through getters, signal spies and the accessibility interface. Widgets are shown and
 * exposed before input is sent to them. Qt reads a single ampersand in a button text as a shortcut
 * mark, so the drawn text doubles it while the accessible name keeps the original. The text style
 * test changes the whole application's font and palette and puts both back.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "tarvik_ui/accessibility.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/buttons.h"
#include "tarvik_ui/disclosure_group.h"
#include "tarvik_ui/popover.h"
#include "tarvik_ui/segmented_control.h"
#include "tarvik_ui/text_style.h"

namespace {

TEST(TarvikPopover, OpensBelowClosesOnEscapeOutsideClickAndAnchorClick) {
  QWidget window;
  window.resize(400, 300);
  auto* anchor = new QPushButton("Info", &window);
  anchor->move(20, 20);
  auto* popover = new TarvikPopover(anchor, 300);
  // A space after every nine letters turns the 600 into 66 full groups and a rest of 6, which
  // gives the label places to wrap; one unbroken word would not exercise heightForWidth below.
  auto* text = new QLabel(QString(600, QChar('w')).replace(QRegularExpression("(w{9})"), "\\1 "));
  text->setWordWrap(true);
  popover->setContent(text);
  QObject::connect(anchor, &QPushButton::clicked, popover, &TarvikPopover::toggle);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_FALSE(popover->isOpen());

  QTest::mouseClick(anchor, Qt::LeftButton);
  ASSERT_TRUE(popover->isOpen());
  EXPECT_EQ(popover->width(), 300);
  EXPECT_GE(popover->height(), text->heightForWidth(300));
  EXPECT_TRUE(popover->windowFlags().testFlag(Qt::Popup));

  QTest::keyClick(popover, Qt::Key_Escape);
  EXPECT_FALSE(popover->isOpen());

  // Created after the Escape check, so that closing is not counted and the outside press must give
  // exactly one signal.
  QSignalSpy closed(popover, &TarvikPopover::closed);
  popover->open();
  // A press outside the pop-over reaches it (it grabs the mouse) and closes it.
  QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(-50, -50));
  EXPECT_FALSE(popover->isOpen());
  EXPECT_EQ(closed.count(), 1);

  // A press on the anchor closes it and is not replayed to the anchor.
  popover->open();
  // The press is sent to the popover, so the anchor's centre goes through global coordinates into
  // the popover's own.
  const QPoint onAnchor = popover->mapFromGlobal(anchor->mapToGlobal(anchor->rect().center()));
  QTest::mousePress(popover, Qt::LeftButton, {}, onAnchor);
  EXPECT_FALSE(popover->isOpen());
  // With replay on, Qt could pass the closing press on to the anchor, whose click would toggle the
  // popover open again.
  EXPECT_TRUE(popover->testAttribute(Qt::WA_NoMouseReplay));
}

TEST(TarvikPopover, PlacementBelowElseAboveAndOnScreen) {
  const QRect screen(0, 0, 1000, 800);
  struct Case {
    QRect anchor;
    QPoint expected;
  };
  // The popover is 300 by 200 with a gap of 4. The second anchor has its centre at x 509, so the
  // left edge is 509 - 150 = 359 and the top 100 + 20 + 4 = 124. The first would start at 109 -
  // 150 = -41 and moves to 0. The third would reach down to 724 + 200 = 924, past 800. The last
  // would end at 844 + 300 = 1144, so it moves back to 1000 - 300 = 700.
  const Case cases[] = {
      {QRect(100, 100, 20, 20), QPoint(0, 124)},             // below, pushed right onto the screen
      {QRect(500, 100, 20, 20), QPoint(359, 124)},           // below, centred
      {QRect(500, 700, 20, 20), QPoint(359, 700 - 4 - 200)}, // no room below: above
      {QRect(990, 100, 10, 10), QPoint(700, 114)},           // kept inside the right edge
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TarvikPopover::placement(c.anchor, QSize(300, 200), screen), c.expected)
        << c.anchor.x() << "," << c.anchor.y();
  }
}

TEST(TarvikSegmentedControl, SignalsOnlyTheUsersChoice) {
  TarvikSegmentedControl control("Tab");
  control.addSegment("Flow");
  control.addSegment("Data & more");
  control.addSegment("History");
  control.setSegmentWidth(90);
  QSignalSpy chosen(&control, &TarvikSegmentedControl::chosen);
  control.setCurrentIndex(0);
  EXPECT_EQ(chosen.count(), 0);
  EXPECT_EQ(control.accessibleName(), "Tab");
  EXPECT_EQ(control.segment(1)->text(), "Data && more");
  EXPECT_EQ(control.segment(1)->accessibleName(), "Data & more");
  EXPECT_EQ(control.segment(2)->width(), 90);

  control.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
  QTest::mouseClick(control.segment(2), Qt::LeftButton);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 2);
  QTest::mouseClick(control.segment(2), Qt::LeftButton);  // no change, no signal
  EXPECT_EQ(chosen.count(), 0);
  EXPECT_TRUE(control.segment(2)->isChecked());

  // From index 2, Left goes to 1 and the first Right back to 2; the second Right changes nothing,
  // hence two signals for three keys.
  QTest::keyClick(&control, Qt::Key_Left);
  EXPECT_EQ(control.currentIndex(), 1);
  QTest::keyClick(&control, Qt::Key_Right);
  QTest::keyClick(&control, Qt::Key_Right);  // stays on the last
  EXPECT_EQ(control.currentIndex(), 2);
  EXPECT_EQ(chosen.count(), 2);
  control.setCurrentIndex(-1);
  EXPECT_FALSE(control.segment(2)->isChecked());
}

TEST(TarvikDisclosureGroup, StartsCollapsedAndTellsAccessibility) {
  TarvikDisclosureGroup group("Advanced & rare");
  auto* inside = new QLabel("inside");
  group.setContent(inside);
  group.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
  EXPECT_FALSE(group.isExpanded());
  EXPECT_FALSE(inside->isVisible());
  EXPECT_EQ(group.header()->text(), "Advanced && rare");
  // Looked up once and read again after the click, so the later checks show that it reports the
  // live state.
  QAccessibleInterface* header = QAccessible::queryAccessibleInterface(group.header());
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->state().expandable);
  EXPECT_TRUE(header->state().collapsed);
  EXPECT_EQ(header->text(QAccessible::Name), "Advanced & rare");

  QSignalSpy changed(&group, &TarvikDisclosureGroup::expandedChanged);
  QTest::mouseClick(group.header(), Qt::LeftButton);
  EXPECT_TRUE(group.isExpanded());
  EXPECT_TRUE(inside->isVisible());
  EXPECT_TRUE(header->state().expanded);
  EXPECT_FALSE(header->state().collapsed);
  group.setTitle("Renamed");
  group.setSymbol("gearshape");
  EXPECT_EQ(header->text(QAccessible::Name), "Renamed");
  // Unlike the segmented control, a change from code is signalled too: one for the click and one
  // for this call make two.
  group.setExpanded(false);
  EXPECT_EQ(changed.count(), 2);
}

TEST(TarvikTextStyle, SizesScaleWithTheApplicationFont) {
  const QFont saved = QApplication::font();
  QFont base = saved;
  base.setPointSizeF(26);  // twice the reference size
  QApplication::setFont(base);
  struct Case {
    TarvikTextStyle::Style style;
    qreal points;
  };
  using S = TarvikTextStyle::Style;
  // At 26 points the factor is 26 / 13 = 2, so title's 44 stands for 22 at the reference size and
  // caption's 20 for 10.
  const Case cases[] = {{S::title, 44},    {S::title2, 34},  {S::title3, 30}, {S::headline, 26},
                        {S::body, 26},     {S::callout, 24}, {S::caption, 20}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TarvikTextStyle::font(c.style).pointSizeF(), c.points);
  EXPECT_EQ(TarvikTextStyle::font(S::headline).weight(), QFont::Bold);
  EXPECT_EQ(TarvikTextStyle::font(S::callout, QFont::DemiBold).weight(), QFont::DemiBold);
  QApplication::setFont(saved);

  const QColor text = QApplication::palette().color(QPalette::WindowText);
  // rgb() leaves alpha out, so this checks that the tone keeps the palette's colour; the opacity
  // is checked separately below.
  EXPECT_EQ(TarvikTextStyle::foreground(TarvikTextStyle::Tone::secondary).rgb(), text.rgb());
  EXPECT_NEAR(TarvikTextStyle::foreground(TarvikTextStyle::Tone::primary).alphaF(), 0.85, 0.01);
  EXPECT_NEAR(TarvikTextStyle::foreground(TarvikTextStyle::Tone::secondary).alphaF(), 0.50, 0.01);
  EXPECT_NEAR(TarvikTextStyle::foreground(TarvikTextStyle::Tone::tertiary).alphaF(), 0.26, 0.01);

  QWidget host;
  // Declared after its parent, so it is destroyed first and the parent does not try to delete an
  // object on the stack.
  QLabel label("x", &host);
  TarvikTextStyle::setTone(&label, TarvikTextStyle::Tone::secondary);
  EXPECT_NEAR(label.palette().color(QPalette::WindowText).alphaF(), 0.5, 0.01);
  // A new application palette (an appearance change) re-tones the label.
  const QPalette savedPalette = QApplication::palette();
  QPalette other = savedPalette;
  other.setColor(QPalette::WindowText, Qt::red);
  other.setColor(QPalette::Window, Qt::darkGray);
  QApplication::setPalette(other);
  // Qt hands the new palette to widgets through posted events.
  EXPECT_TRUE(QTest::qWaitFor([&] { return label.palette().color(QPalette::WindowText).rgb() == QColor(Qt::red).rgb(); }));
  EXPECT_EQ(label.palette().color(QPalette::WindowText).rgb(), QColor(Qt::red).rgb());
  // The tone must be applied again on top of the new colour, not lost to it.
  EXPECT_NEAR(label.palette().color(QPalette::WindowText).alphaF(), 0.5, 0.01);
  QApplication::setPalette(savedPalette);
}

TEST(TarvikButtons, KindsAndTextsAreLiteral) {
  std::unique_ptr<QPushButton> bordered(TarvikButtons::bordered("Save & run"));
  EXPECT_EQ(bordered->text(), "Save && run");
  EXPECT_FALSE(bordered->isFlat());
  std::unique_ptr<QPushButton> plain(TarvikButtons::plain("x"));
  EXPECT_TRUE(plain->isFlat());
  std::unique_ptr<QPushButton> prominent(TarvikButtons::prominent("Run", nullptr, TarvikButtons::Size::large));
  EXPECT_EQ(prominent->palette().color(QPalette::Button), AppTheme::controlAccent().current());
  EXPECT_GE(prominent->minimumHeight(), 32);
  QMenu menu;
  // The menu is declared first and so outlives the button that points to it.
  std::unique_ptr<QToolButton> menuButton(TarvikButtons::menuButton("More", &menu));
  EXPECT_EQ(menuButton->popupMode(), QToolButton::InstantPopup);
  EXPECT_EQ(menuButton->menu(), &menu);
  TarvikButtons::setSymbol(bordered.get(), "play.fill");
  EXPECT_FALSE(bordered->icon().isNull());

  QWidget w;
  TarvikAccessibility::setHelp(&w, "<b>x</b> & y");
  TarvikAccessibility::setLabel(&w, "Label <i>");
  TarvikAccessibility::setHint(&w, "Hint");
  // Qt shows a tool tip that looks like HTML as rich text, so the help text must be escaped; the
  // accessible name is plain text and keeps its brackets.
  EXPECT_FALSE(w.toolTip().contains("<b>"));
  EXPECT_TRUE(w.toolTip().contains("&lt;b&gt;"));
  EXPECT_EQ(w.accessibleName(), "Label <i>");
  EXPECT_EQ(w.accessibleDescription(), "Hint");

  TarvikBusyIndicator busy;
  EXPECT_FALSE(busy.isRunning());
  busy.setRunning(true);
  EXPECT_TRUE(busy.isRunning());
}

}  // namespace
