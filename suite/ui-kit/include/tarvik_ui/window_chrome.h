#pragma once

class QWidget;

// The suite's window look: the window manager keeps drawing the title bar
// and its title; the content is one surface painted with AppTheme::canvas,
// following the effective appearance.
namespace TarvikWindowChrome {

// Paints the canvas on a titled top-level window (an ordinary window or a
// dialog), never moving or resizing it. Frameless windows, popups, tool
// tips and child widgets are left alone. Applying it again changes nothing
// further. Main thread only.
void apply(QWidget* window);

// Whether apply() has taken effect on `window`.
bool isApplied(const QWidget* window);

}  // namespace TarvikWindowChrome

// Paints the canvas behind `content`'s children and applies the chrome to
// whichever window hosts it, now and each time it is shown. Painting is the
// widget's own background, so it never takes a click from a control.
void tarvikWindowCanvas(QWidget* content);

// Drops Fusion's focus frame and focus highlight on `control` while it keeps
// taking keyboard focus. The colour and corner radius of the other kits
// have no counterpart here.
void tarvikControlFocus(QWidget* control);
