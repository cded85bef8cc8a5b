/*
 * Lays text out in a limited number of lines and shortens it in the middle when it does not fit.
 * Measuring and drawing share the same flattening and wrap mode, so a text that middleElided() has
 * fitted to a width breaks the same way when draw() gets that font and width. draw() adds no
 * ellipsis itself: whatever lies beyond the last line is left out.
 */
#include "tarvik_ui/text_elision.h"

#include <algorithm>
#include <limits>

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace TarvikTextElision {
namespace {

QTextOption wrapping() {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return option;
}

// Replaces character for character, so the length stays the same and a carriage return with a
// newline becomes two spaces.
QString flattened(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      c = QLatin1Char(' ');
  }
  return out;
}

// Stops one line past stopAfter, enough to tell that the text is too long: with a limit of 2, a
// text of 50 lines returns 3.
int countLines(const QString& text, const QFont& font, int width, int stopAfter) {
  if (text.isEmpty()) return 0;
  QTextLayout layout(text, font);
  layout.setTextOption(wrapping());
  layout.beginLayout();
  int count = 0;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(std::max(width, 1));
    ++count;
    if (count > stopAfter) break;
  }
  layout.endLayout();
  return count;
}

}  // namespace

void draw(QPainter* painter, const QRectF& rect, const QString& text, const QFont& font, int lines) {
  const QString flat = flattened(text);
  if (flat.isEmpty()) return;
  QTextLayout layout(flat, font);
  layout.setTextOption(wrapping());
  layout.beginLayout();
  qreal y = 0;
  for (int i = 0; i < std::max(lines, 1); ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(std::max(rect.width(), 1.0));
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  painter->save();
  painter->setFont(font);
  layout.draw(painter, rect.topLeft());
  painter->restore();
}

int lineCount(const QString& text, const QFont& font, int width) {
  // One below the largest int, so that the count can still go one past the limit without
  // overflowing.
  return countLines(flattened(text), font, width, std::numeric_limits<int>::max() - 1);
}

QString middleElided(const QString& text, const QFont& font, int width, int lines) {
  lines = std::max(lines, 1);
  const QString flat = flattened(text);
  if (countLines(flat, font, width, lines) <= lines) return flat;
  const QString ellipsis = QStringLiteral("\u2026");
  // The largest k whose head(k) + … + tail(k) still fits; fitting only
  // shrinks as k grows, so a binary search finds it.
  qsizetype low = 0;
  // Half the length keeps head and tail from overlapping. For ten characters k runs up to 5, and k
  // = 3 turns abcdefghij into abc…hij.
  qsizetype high = flat.size() / 2;
  auto candidate = [&](qsizetype k) {
    qsizetype head = k;
    qsizetype tail = k;
    // Never split a surrogate pair.
    if (head > 0 && flat[head - 1].isHighSurrogate()) --head;
    if (tail > 0 && flat[flat.size() - tail].isLowSurrogate()) --tail;
    return flat.left(head) + ellipsis + flat.right(tail);
  };
  while (low < high) {
    // Rounds up so that the search ends: with low 3 and high 4 it tries 4, whereas rounding down
    // would try 3 again and again.
    const qsizetype mid = (low + high + 1) / 2;
    if (countLines(candidate(mid), font, width, lines) <= lines) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  // If nothing longer fits, low is 0 and the result is the ellipsis alone, returned even if that
  // does not fit either.
  return candidate(low);
}

}  // namespace TarvikTextElision
