#pragma once

class QWidget;

// Keeps `widget`'s highlight (selection, focus, checked controls) on the
// theme's control accent of the current appearance, also after the
// appearance changes. Main thread only.
void sorvoControlAccentTint(QWidget* widget);
