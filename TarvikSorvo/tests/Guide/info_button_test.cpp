/*
 * Checks the info button with its pop-over, and the three-step guide, in shown windows. The first
 * test opens and closes the pop-over by clicks and measures how its text is laid out; the second
 * compares the guide's texts, symbols and row positions.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "Guide/sorvo_guide.h"
#include "Guide/sorvo_info_button.h"
#include "tarvik_ui/popover.h"

namespace {

TEST(SorvoInfoButton, ClosedAtFirstClickOpensSecondCloses) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // Contains markup on purpose: the accessible name and the title label must keep it literally,
  // while the tooltip must hold it escaped.
  const QString title = QStringLiteral("Output & <b>format</b>");
  QString text;
  for (int i = 0; i < 60; ++i) text += QStringLiteral("word%1 ").arg(i, 3, 10, QChar('0'));  // 600 characters
  // The window takes ownership through its layout, so the raw pointer needs no delete.
  auto* info = new SorvoInfoButton(title, text);
  layout->addWidget(info);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  EXPECT_FALSE(info->isShowing());
  EXPECT_FALSE(info->icon().isNull());
  EXPECT_EQ(info->accessibleName(), QStringLiteral("About ") + title);
  EXPECT_TRUE(info->toolTip().contains("&amp;"));
  EXPECT_TRUE(info->toolTip().contains("&lt;b&gt;format&lt;/b&gt;"));

  QTest::mouseClick(info, Qt::LeftButton);
  ASSERT_TRUE(info->isShowing());
  TarvikPopover* popover = info->popover();
  EXPECT_EQ(popover->width(), 300);
  // The text wraps inside the padding and is shown whole.
  QLabel* body = info->textLabel();
  EXPECT_EQ(body->text(), text);
  EXPECT_EQ(body->textFormat(), Qt::PlainText);
  EXPECT_EQ(info->titleLabel()->text(), title);
  EXPECT_TRUE(body->wordWrap());
  EXPECT_LE(body->width(), 260);
  // The label must be at least as tall as its text needs at this width, otherwise the last lines
  // would be cut off.
  EXPECT_GE(body->height(), body->heightForWidth(body->width()));
  EXPECT_LE(body->geometry().bottom(), popover->height());
  // The pop-over is as tall as its wrapped text, with no blank band below.
  EXPECT_LE(popover->height(), body->geometry().bottom() + 1 + 20 + 2);
  EXPECT_TRUE(body->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
  // Selected words can be copied.
  body->setSelection(0, 7);
  EXPECT_EQ(body->selectedText(), "word000");

  QTest::mouseClick(info, Qt::LeftButton);
  EXPECT_FALSE(info->isShowing());

  // A click outside closes it as well; a new button starts closed.
  QTest::mouseClick(info, Qt::LeftButton);
  ASSERT_TRUE(info->isShowing());
  // The event goes to the pop-over with a position outside its own area, which is how an open
  // popup learns of a click elsewhere.
  QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(-40, -40));
  EXPECT_FALSE(info->isShowing());
  SorvoInfoButton fresh("t", "x");
  EXPECT_FALSE(fresh.isShowing());
}

TEST(SorvoGuide, FixedWidthRowsInOrder) {
  QWidget host;
  host.resize(900, 600);
  auto* layout = new QVBoxLayout(&host);
  auto* guide = new SorvoGuide;
  layout->addWidget(guide);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  EXPECT_EQ(guide->width(), 360);
  QStringList titles;
  // findChildren follows the order in which children were added, so this compares the sequence as
  // well as the wording; the actual positions are checked further down.
  for (auto* label : guide->findChildren<QLabel*>("guideRowTitle")) titles << label->text();
  EXPECT_EQ(titles, QStringList({"Choose your data", "Shape the result", "Preview, then run"}));
  QStringList texts;
  for (auto* label : guide->findChildren<QLabel*>("guideRowText")) texts << label->text();
  EXPECT_EQ(texts, QStringList({"Connect a file, API or SQLite table.",
                                "Add steps with +, or ask AI. Select a block to edit it.",
                                "Check the data first. Each run publishes a new result folder."}));
  EXPECT_EQ(guide->findChild<QLabel*>("guideHeading")->text(), "A pipeline in three steps");
  EXPECT_EQ(guide->findChild<QLabel*>("guideFooter")->text(),
            "Scheduled runs need Sorvo open and this computer awake.");
  // Every row's symbol is drawn.
  int symbols = 0;
  for (auto* label : guide->findChildren<QLabel*>()) {
    if (!label->pixmap().isNull()) ++symbols;
  }
  EXPECT_EQ(symbols, 4);
  // Rows sit below one another in that order, inside the width.
  const auto rows = guide->findChildren<QWidget*>("guideRow");
  // Fatal, because the next lines index three rows.
  ASSERT_EQ(rows.size(), 3);
  EXPECT_LT(rows[0]->y(), rows[1]->y());
  EXPECT_LT(rows[1]->y(), rows[2]->y());
  // Leaves a margin of 24 at the right of the 360 wide guide.
  for (auto* row : rows) EXPECT_LE(row->geometry().right(), 360 - 24);
}

}  // namespace
