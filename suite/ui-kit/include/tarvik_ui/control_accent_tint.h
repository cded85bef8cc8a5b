#pragma once

class QWidget;

// Keeps `widget`'s highlight (selection, focus, checked controls, the
// default button) on the theme's control accent of the current appearance,
// also after the appearance changes. The active and inactive groups follow
// the accent; the disabled highlight stays the theme's own. The tint lives
// as long as `widget`; applying it again changes nothing further. Main
// thread only.
void tarvikControlAccentTint(QWidget* widget);
