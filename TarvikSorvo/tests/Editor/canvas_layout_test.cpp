/*
 * Checks the geometry of the flow canvas as plain numbers, with no widget shown. Each test builds
 * a SorvoCanvasLayout from a card count and a viewport size, then reads the columns, content size,
 * card frames or connections it holds. The figures share one grid: cards of 160 by 126, gaps of 48
 * across and 84 down, and a margin of 32. Rows alternate in direction, so the cards wind down the
 * canvas and a connection joins each card to the next.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Editor/sorvo_canvas_layout.h"

namespace {

TEST(SorvoCanvasLayout, WorkedExamplePointForPoint) {
  const SorvoCanvasLayout layout(6, QSizeF(1000, 700));
  EXPECT_EQ(layout.columns, 4);
  EXPECT_EQ(layout.size, QSizeF(1000, 700));
  // Four cards span 4 * 160 + 3 * 48 = 784, so the first starts at (1000 - 784) / 2 = 108. The
  // second row lies 126 + 84 = 210 lower and starts under the last card of the first.
  const QPointF origins[] = {{108, 32}, {316, 32}, {524, 32}, {732, 32}, {732, 242}, {524, 242}};
  ASSERT_EQ(layout.frames.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(layout.frames[i], QRectF(origins[i], QSizeF(160, 126)));
  }
  ASSERT_EQ(layout.connections.size(), 5u);
  const SorvoCanvasConnection first{{268, 95}, {316, 95}, {292, 95}, {292, 95}, {292, 95}, true};
  EXPECT_EQ(layout.connections[0], first);
  // The turn leaves and enters at the right edge, 732 + 160 = 892, with both controls 24 further
  // out. The insertion point is the middle of the cubic: (892 + 3 * 916 + 3 * 916 + 892) / 8 =
  // 910.
  const SorvoCanvasConnection down{{892, 95}, {892, 305}, {916, 95}, {916, 305}, {910, 200}, false};
  EXPECT_EQ(layout.connections[3], down);
  const SorvoCanvasConnection back{{732, 305}, {684, 305}, {708, 305}, {708, 305}, {708, 305}, false};
  EXPECT_EQ(layout.connections[4], back);

  const QPainterPath path = layout.connections[3].path();
  ASSERT_EQ(path.elementCount(), 4);  // move, then one cubic (three elements)
  EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(892, 95));
  EXPECT_TRUE(path.elementAt(1).type == QPainterPath::CurveToElement);
  EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(916, 95));
  EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(916, 305));
  EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(892, 305));
}

TEST(SorvoCanvasLayout, ColumnThresholds) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double width;
    int columns;
  };
  // One card needs 32 + 160 + 32 = 224 and each further column 208 more, so 432, 640 and 848 are
  // the first widths for 2, 3 and 4. Four is the cap, and an infinite width gives one column
  // instead of four.
  const Case cases[] = {{223, 1}, {224, 1}, {431, 1}, {432, 2},  {639, 2},   {640, 3},  {847, 3},
                        {848, 4}, {5000, 4}, {-50, 1}, {0, 1},   {inf, 1},   {-inf, 1}, {nan, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const SorvoCanvasLayout layout(8, QSizeF(c.width, 500));
    EXPECT_EQ(layout.columns, c.columns);
    EXPECT_TRUE(std::isfinite(layout.size.width()));
    EXPECT_TRUE(std::isfinite(layout.size.height()));
  }
}

TEST(SorvoCanvasLayout, NoCardsAndOneCard) {
  const SorvoCanvasLayout none(0, QSizeF(100, 50));
  EXPECT_EQ(none.columns, 1);
  EXPECT_TRUE(none.frames.empty());
  EXPECT_TRUE(none.connections.empty());
  EXPECT_EQ(none.size, QSizeF(224, 190));
  // A negative count lays out like an empty canvas, and here the larger viewport sets the size.
  EXPECT_EQ(SorvoCanvasLayout(-3, QSizeF(900, 800)).size, QSizeF(900, 800));

  const SorvoCanvasLayout one(1, QSizeF(1000, 700));
  ASSERT_EQ(one.frames.size(), 1u);
  // A lone card is centred as a row of one, (1000 - 160) / 2 = 420, although the width has room
  // for four.
  EXPECT_EQ(one.frames[0], QRectF(420, 32, 160, 126));
  EXPECT_TRUE(one.connections.empty());
}

TEST(SorvoCanvasLayout, OneColumnBulgesBothWaysAndStaysInItsColumn) {
  const SorvoCanvasLayout layout(4, QSizeF(200, 100));
  EXPECT_EQ(layout.columns, 1);
  EXPECT_EQ(layout.size, QSizeF(224, 126 * 4 + 84 * 3 + 64));
  for (const auto& f : layout.frames) EXPECT_EQ(f.x(), 32);
  ASSERT_EQ(layout.connections.size(), 3u);
  // Row 0 (even) swings out to the right and the head points back left.
  EXPECT_EQ(layout.connections[0].control1.x(), 192 + 24);
  EXPECT_EQ(layout.connections[0].insertion, QPointF(192 + 18, (95 + 305) / 2.0));
  EXPECT_FALSE(layout.connections[0].pointsRight);
  // Row 1 (odd) swings out to the left and the head points right.
  EXPECT_EQ(layout.connections[1].start, QPointF(32, 305));
  EXPECT_EQ(layout.connections[1].control2, QPointF(32 - 24, 515));
  EXPECT_EQ(layout.connections[1].insertion.x(), 32 - 18);
  EXPECT_TRUE(layout.connections[1].pointsRight);
  EXPECT_FALSE(layout.connections[2].pointsRight);
}

TEST(SorvoCanvasLayout, SecondRowRunsRightToLeft) {
  const SorvoCanvasLayout layout(8, QSizeF(848, 300));
  const double x0 = (848 - 784) / 2.0;
  for (int j = 4; j < 8; ++j) {
    SCOPED_TRACE(j);
    // Card 4 sits rightmost at 32 + 208 * 3 = 656 and card 7 leftmost at 32.
    EXPECT_EQ(layout.frames[j].x(), x0 + 208 * (7 - j));
    EXPECT_EQ(layout.frames[j].y(), 242);
  }
  EXPECT_FALSE(layout.connections[5].pointsRight);
  EXPECT_EQ(layout.connections[5].start.x(), layout.frames[5].left());
  EXPECT_EQ(layout.connections[5].end.x(), layout.frames[6].right());
}

TEST(SorvoCanvasLayout, HeightGrowsWithRowsNeverBelowTheViewport) {
  struct Case {
    int count;
    double viewportHeight;
    double height;
  };
  // One row takes 32 + 126 + 32 = 190 and each further row 210, so 9 cards in four columns need
  // 610. Zero cards still take the height of one row.
  const Case cases[] = {{4, 0, 190}, {5, 0, 400}, {9, 0, 610}, {9, 800, 800}, {0, 0, 190}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(SorvoCanvasLayout(c.count, QSizeF(900, c.viewportHeight)).size.height(), c.height);
  }
  // A narrow viewport still gets content wide enough for one card.
  const SorvoCanvasLayout narrow(3, QSizeF(150, 400));
  EXPECT_EQ(narrow.size.width(), 224);
  for (const auto& f : narrow.frames) EXPECT_EQ(f.x(), (224 - 160) / 2.0);
}

}  // namespace
