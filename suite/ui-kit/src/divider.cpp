/*
 * Draws a one-pixel horizontal or vertical line that is fixed in thickness and stretches along its
 * length. Each paint takes the palette's text colour at 15 % opacity, so the line follows palette
 * changes.
 */
#include "tarvik_ui/divider.h"

#include <QPainter>

TarvikDivider::TarvikDivider(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation) {
  setObjectName(QStringLiteral("divider"));
  if (orientation == Qt::Horizontal) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
}

QColor TarvikDivider::lineColor() const {
  QColor line = palette().color(QPalette::Active, QPalette::WindowText);
  line.setAlphaF(0.15f);
  return line;
}

void TarvikDivider::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), lineColor()); }
