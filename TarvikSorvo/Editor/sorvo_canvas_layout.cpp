/*
 * Computes where a number of cards and the links between them go on a canvas of a given size. The
 * constructor picks a column count from the width, lays the cards out in rows that alternate
 * direction, and then derives each link from the two finished frames it joins, so the frames must
 * come first. The result is plain geometry; a link turns into a curve in path().
 */
#include "Editor/sorvo_canvas_layout.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns negative, infinite and NaN sizes into 0, so the arithmetic below stays finite.
double finiteOrZero(double v) { return std::isfinite(v) ? std::max(v, 0.0) : 0.0; }

}  // namespace

QPainterPath SorvoCanvasConnection::path() const {
  QPainterPath p(start);
  p.cubicTo(control1, control2, end);
  return p;
}

SorvoCanvasLayout::SorvoCanvasLayout(int count, QSizeF viewport) {
  const int n = std::max(count, 0);
  const double w = finiteOrZero(viewport.width());
  const double h = finiteOrZero(viewport.height());

  // k columns fit from 208k + 16 points.
  columns = std::clamp(static_cast<int>(std::trunc((w - 16) / kColumnPitch)), 1, 4);
  const int c = columns;
  const int widest = n == 0 ? 1 : std::min(n, c);
  const double grid = kCardWidth * widest + (kColumnPitch - kCardWidth) * (widest - 1);
  const double contentWidth = std::max(w, grid + 2 * kMargin);
  const double x0 = (contentWidth - grid) / 2;
  // Rounds up: 7 cards in 3 columns need (7 + 2) / 3 = 3 rows. No cards still count as one row.
  const int rows = std::max(1, (n + c - 1) / c);
  const double contentHeight = std::max(h, kCardHeight * rows + (kRowPitch - kCardHeight) * (rows - 1) + 2 * kMargin);
  size = QSizeF(contentWidth, contentHeight);

  frames.reserve(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    const int r = j / c;
    // Odd rows run backwards. With 3 columns, card 3 lands in column 2, right below card 2, and
    // card 5 in column 0.
    const int q = r % 2 == 0 ? j % c : c - 1 - j % c;
    frames.emplace_back(x0 + kColumnPitch * q, kMargin + kRowPitch * r, kCardWidth, kCardHeight);
  }

  for (int j = 1; j < n; ++j) {
    const QRectF& a = frames[static_cast<std::size_t>(j - 1)];
    const QRectF& b = frames[static_cast<std::size_t>(j)];
    const int p = (j - 1) / c;
    const bool even = p % 2 == 0;
    SorvoCanvasConnection link;
    // p is the earlier card's row, so equality means both cards share it and the link is a
    // straight line, with its insertion point halfway.
    if (j / c == p) {
      link.start = even ? QPointF(a.right(), a.center().y()) : QPointF(a.left(), a.center().y());
      link.end = even ? QPointF(b.left(), b.center().y()) : QPointF(b.right(), b.center().y());
      link.pointsRight = even;
      const QPointF mid((link.start.x() + link.end.x()) / 2, link.start.y());
      link.control1 = link.control2 = link.insertion = mid;
    } else {
      // Down to the next row: out of the row's last card's side and back
      // into the same side of the card below.
      const double x = even ? a.right() : a.left();
      const double d = even ? 1 : -1;
      link.pointsRight = !even;
      link.start = QPointF(x, a.center().y());
      link.end = QPointF(x, b.center().y());
      link.control1 = QPointF(x + 24 * d, a.center().y());
      link.control2 = QPointF(x + 24 * d, b.center().y());
      // The curve's midpoint: control points 24 out pull it 24 * 6 / 8 = 18 out, so the insertion
      // point lies on the line. Changing one offset requires changing the other.
      link.insertion = QPointF(x + 18 * d, (a.center().y() + b.center().y()) / 2);
    }
    connections.push_back(link);
  }
}
