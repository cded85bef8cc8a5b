#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Fits `text`, wrapped at word boundaries (or anywhere when a word is too
// long), into at most `lines` lines of `width` pixels in `font`. A text that
// fits is returned unchanged; a longer one keeps as much of its start and of
// its end as fits, with "…" in the middle, so a long path shows its first
// folder and its file name. Line breaks and tabs count as blanks. `lines`
// below 1 counts as 1; a width below one character gives "…".
namespace TarvikTextElision {

QString middleElided(const QString& text, const QFont& font, int width, int lines);

// How many lines `text` takes wrapped into `width` pixels (0 for an empty
// text).
int lineCount(const QString& text, const QFont& font, int width);

// Draws `text` wrapped exactly as the two functions above measure it, from
// the top-left of `rect`, at most `lines` lines, with the painter's pen.
// Pass a text that middleElided has fitted.
void draw(QPainter* painter, const QRectF& rect, const QString& text, const QFont& font, int lines);

}  // namespace TarvikTextElision
