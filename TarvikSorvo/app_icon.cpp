/*
 * Paints the icon at seven pixel sizes, each drawn afresh rather than scaled from one bitmap. Both
 * states share the blue rounded square, and the running flag picks what goes on top: the arrows
 * symbol, or three lines and two dots.
 */
#include "app_icon.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "tarvik_ui/symbols.h"

namespace {

QPixmap drawIcon(int size, bool running) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // All coordinates below lie on a 128 by 128 grid: at size 32 the factor is 0.25, so the 112-unit
  // square becomes 28 pixels wide.
  p.scale(size / 128.0, size / 128.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x36, 0x58, 0x9C));
  p.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);
  QPen pen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  if (running) {
    // The turning arrows are the kit's symbol, as on every other view.
    const QPixmap arrows =
        TarvikSymbols::pixmap(QStringLiteral("arrow.triangle.2.circlepath"), std::max(8, size * 72 / 128), Qt::white);
    // The target rectangle is in grid units because the painter is still scaled, while the source
    // rectangle is in the symbol's own pixels.
    p.drawPixmap(QRectF(28, 28, 72, 72), arrows, QRectF(arrows.rect()));
  } else {
    p.drawLine(QPointF(34, 44), QPointF(70, 44));
    p.drawLine(QPointF(34, 64), QPointF(82, 64));
    p.drawLine(QPointF(34, 84), QPointF(58, 84));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9D, 0xBB, 0xFF));
    p.drawEllipse(QPointF(88, 44), 9, 9);
    p.drawEllipse(QPointF(96, 84), 9, 9);
  }
  return pixmap;
}

}  // namespace

QIcon sorvoAppIcon(bool running) {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128}) icon.addPixmap(drawIcon(size, running));
  return icon;
}
