#pragma once

#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// One curved arrow between two consecutive cards of the flow canvas, in the
// content's coordinates (origin top-left, y downwards).
struct SorvoCanvasConnection {
  QPointF start;      // on the earlier card's edge
  QPointF end;        // on the later card's edge, where the arrow head sits
  QPointF control1;   // cubic Bezier control points
  QPointF control2;
  QPointF insertion;  // centre of the connection's add-step menu
  bool pointsRight = true;

  // Moves to `start`, then one cubic curve to `end` through the controls.
  QPainterPath path() const;

  friend bool operator==(const SorvoCanvasConnection&, const SorvoCanvasConnection&) = default;
};

// The geometry of the flow canvas: cards of 160 x 126 laid out as a snake
// (even rows left to right, odd rows right to left, 1 to 4 columns), centred
// in the content, with one connection per pair of consecutive cards. A pure
// value, computed again on every update.
struct SorvoCanvasLayout {
  static constexpr double kCardWidth = 160;
  static constexpr double kCardHeight = 126;
  static constexpr double kColumnPitch = 208;  // card + 48 gap
  static constexpr double kRowPitch = 210;     // card + 84 gap
  static constexpr double kMargin = 32;

  int columns = 1;
  QSizeF size;                                   // the content size
  std::vector<QRectF> frames;                    // one per card, in card order
  std::vector<SorvoCanvasConnection> connections;  // i joins card i to card i + 1

  // `count` below 0 counts as 0; a viewport side that is negative or not a
  // finite number counts as 0, so the columns always come from a real width.
  SorvoCanvasLayout(int count, QSizeF viewport);
};
