#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window goes on screen. `frame` is the window's outer size (title
// bar and borders included); `available` is the screen's area without
// panels. A window larger than the area is put at its top-left corner, so
// its title bar stays reachable.
namespace SorvoWindowPlacement {

// The top-left corner of a window of `frame` centred on `available`.
QPoint centred(QSize frame, QRect available);

// The top-left corner nearest to `frame.topLeft()` that keeps all of
// `frame` inside `available`.
QPoint keptInside(QRect frame, QRect available);

// Centres the top-level `window` on the screen that shows `anchor` (the
// primary screen when there is none). Works before the first show: the
// window manager's frame is then estimated from the style's title height.
void centreOnScreenOf(QWidget* window, const QWidget* anchor);

// Moves the shown top-level `window` back inside the available area of its
// screen when any part of its frame lies outside.
void keepOnScreen(QWidget* window);

}  // namespace SorvoWindowPlacement
