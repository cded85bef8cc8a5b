#include "Settings/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace SorvoWindowPlacement {

QPoint centred(QSize frame, QRect available) {
  const QPoint corner(available.x() + (available.width() - frame.width()) / 2,
                      available.y() + (available.height() - frame.height()) / 2);
  return keptInside(QRect(corner, frame), available);
}

QPoint keptInside(QRect frame, QRect available) {
  // Right and bottom first, then left and top: an oversized window ends at
  // the top-left corner of the area.
  int x = std::min(frame.x(), available.x() + available.width() - frame.width());
  int y = std::min(frame.y(), available.y() + available.height() - frame.height());
  x = std::max(x, available.x());
  y = std::max(y, available.y());
  return {x, y};
}

namespace {

QScreen* screenOf(const QWidget* widget) {
  if (widget != nullptr) {
    if (QScreen* screen = widget->window()->screen()) return screen;
  }
  return QGuiApplication::primaryScreen();
}

}  // namespace

void centreOnScreenOf(QWidget* window, const QWidget* anchor) {
  QScreen* screen = screenOf(anchor);
  if (screen == nullptr) return;
  // Before the first show the frame is unknown; the title bar is about a
  // title's height and the borders a few pixels, which is close enough for
  // centring. keepOnScreen() corrects it once the real frame is known.
  QSize frame = window->size();
  if (!window->isVisible() || window->frameGeometry().size() == frame) {
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    frame += QSize(8, title + 8);
  } else {
    frame = window->frameGeometry().size();
  }
  const QRect available = screen->availableGeometry();
  const QPoint corner = centred(frame, available);
  // move() places the frame's top-left corner.
  window->move(corner);
}

void keepOnScreen(QWidget* window) {
  QScreen* screen = screenOf(window);
  if (screen == nullptr) return;
  const QRect frame = window->frameGeometry();
  const QPoint corner = keptInside(frame, screen->availableGeometry());
  if (corner != frame.topLeft()) window->move(corner);
}

}  // namespace SorvoWindowPlacement
