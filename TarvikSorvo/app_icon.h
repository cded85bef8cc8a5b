#pragma once

#include <QIcon>

// The application's icon, drawn in code so it never depends on an image
// plugin or an icon theme: the idle mark, or the kit's turning-arrows symbol
// while a pipeline runs.
QIcon sorvoAppIcon(bool running = false);
