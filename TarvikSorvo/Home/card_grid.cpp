/*
 * Paints a list of pipeline cards in one widget and handles mouse, keyboard, menu, tooltip and
 * accessibility for them itself, as the cards are not widgets. layoutFor turns a width into
 * columns and row positions and caches the result; painting, hit testing and size reporting all
 * read it, so they agree on where a card is. Cards are addressed by position in entries_, but
 * whatever outlasts the current event carries the pipeline's id instead, because setEntries can
 * reorder the list. Mouse, keys and assistive technology all open a card through open, which
 * delays the signal.
 */
#include "card_grid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <map>

#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

namespace {

using TarvikTextStyle::Style;
using TarvikTextStyle::Tone;

// kGap separates cards both across and down, kPadding is the inset inside a card, and kSpacing
// separates the blocks within it. cardHeight and paintCard both build on these values.
constexpr int kGap = 18;
constexpr int kPadding = 22;
constexpr int kSpacing = 20;
constexpr int kMinimumHeight = 205;
constexpr int kMinimumCardWidth = 280;
// Names are cut to this many characters before they are laid out; two
// lines of a card never show more.
constexpr int kNameCharacters = 300;

struct Fonts {
  QFont symbol = TarvikTextStyle::font(Style::title2);
  QFont badge = TarvikTextStyle::font(Style::caption);
  QFont name = TarvikTextStyle::font(Style::title3, QFont::DemiBold);
  QFont callout = TarvikTextStyle::font(Style::callout);
  QFont calloutMedium = TarvikTextStyle::font(Style::callout, QFont::Medium);
  QFont caption = TarvikTextStyle::font(Style::caption);
};

// Built on first use, not at program start, since fonts need the running application. Measuring
// and painting share this one set, so a card's height fits the text drawn in it.
const Fonts& fonts() {
  static const Fonts f;
  return f;
}

int lineHeight(const QFont& font) {
  // The few fonts of a card, measured once each.
  static QHash<QString, int> heights;
  const QString key = font.key();
  auto it = heights.constFind(key);
  if (it == heights.constEnd()) it = heights.insert(key, QFontMetrics(font).height());
  return *it;
}

// The 10 is the badge's vertical padding and must equal the one paintCard adds. With a symbol line
// of 26 and a badge line of 15 the row is max(26, 25) = 26 high.
int topRowHeight() {
  return std::max(lineHeight(fonts().symbol), lineHeight(fonts().badge) + 10);
}

QString cutName(const QString& name) {
  if (name.size() <= kNameCharacters) return name;
  int end = kNameCharacters;
  // A cut between the two halves of a surrogate pair would leave a broken character, so the cut
  // moves back to 299.
  if (name.at(end - 1).isHighSurrogate()) --end;
  return name.left(end);
}

// The name wrapped into `width`, at most two lines; the second is elided
// when more would follow.
QStringList nameLines(const QString& name, int width) {
  const QString text = cutName(name);
  QTextLayout layout(text, fonts().name);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  while (lines.size() < 2) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(std::max(1, width));
    const int start = line.textStart();
    // Text remains after the second line, so that line is built again from everything after its
    // start and elided to the width, instead of stopping at the wrap point.
    if (lines.size() == 1 && start + line.textLength() < name.size()) {
      const QString rest = text.mid(start).replace(QLatin1Char('\n'), QLatin1Char(' '));
      lines << QFontMetrics(fonts().name).elidedText(rest, Qt::ElideRight, width, Qt::TextSingleLine);
    } else {
      // Trimming drops the space that wrapping leaves at the end of a line.
      lines << text.mid(start, line.textLength()).trimmed();
    }
  }
  layout.endLayout();
  // At least one line is returned, matching the single line cardHeight reserves for an empty name.
  if (lines.isEmpty()) lines << QString();
  return lines;
}

QColor withAlpha(QColor color, qreal alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

}  // namespace

SorvoCardGrid::SorvoCardGrid(QWidget* parent) : QWidget(parent), refresh_(new QTimer(this)) {
  setObjectName(QStringLiteral("pipelineGrid"));
  setFocusPolicy(Qt::StrongFocus);
  installAccessibility();
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Layouts call heightForWidth only on widgets whose size policy announces it.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // The time comes through a replaceable function, which paintEvent calls once per paint.
  clock_ = [] { return QDateTime::currentDateTime(); };
  // "Updated … ago" counts seconds; only the cards in view are repainted.
  refresh_->setInterval(1000);
  // The timer is only connected here; showEvent starts it and hideEvent stops it. qOverload<>
  // picks the update() without arguments.
  connect(refresh_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

// Replaces all cards while the highlight stays on the same pipeline, wherever it has moved; if
// that pipeline is gone, nothing is highlighted. The id is copied out first because the old
// entries are lost in the move.
void SorvoCardGrid::setEntries(std::vector<Entry> entries) {
  std::optional<SorvoUUID> kept;
  if (highlight_ >= 0 && static_cast<std::size_t>(highlight_) < entries_.size()) kept = entries_[highlight_].id;
  entries_ = std::move(entries);
  // Widths are stored by position, and a new list of the same length would otherwise pass
  // nameWidth's size check with the old values.
  nameWidths_.clear();
  highlight_ = -1;
  // Forgets a press in progress, so releasing the button after a refill cannot open whichever card
  // now has that position.
  pressed_ = -1;
  if (kept) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].id == *kept) highlight_ = static_cast<int>(i);
    }
  }
  // No widget has width -1, so the next layoutFor call recomputes even when the width is
  // unchanged.
  layout_.width = -1;
  updateGeometry();
  update();
}

// The entry must be an element of entries_ itself, not a copy, because its index is worked out
// from its address.
int SorvoCardGrid::nameWidth(const Entry& entry) const {
  // Layouts ask for many widths while they settle; a name is measured once.
  const auto index = static_cast<std::size_t>(&entry - entries_.data());
  // -1 marks a name not measured yet.
  if (nameWidths_.size() != entries_.size()) nameWidths_.assign(entries_.size(), -1);
  int& width = nameWidths_[index];
  if (width < 0) {
    // Searching refills the entries with the same names; those keep their
    // measure too. The cache is dropped when the font changes.
    const QString name = cutName(entry.card.name);
    const QString key = fonts().name.key();
    if (measuredFont_ != key) {
      measured_.clear();
      measuredFont_ = key;
    }
    auto it = measured_.constFind(name);
    if (it == measured_.constEnd()) {
      // Bounds the cache: once it holds more than 4096 names it starts again from empty.
      if (measured_.size() > 4096) measured_.clear();
      it = measured_.insert(name, QFontMetrics(fonts().name).horizontalAdvance(name));
    }
    width = *it;
  }
  return width;
}

// Works out the height one card needs at the given width. At the minimum width of 280 the inner
// width is 280 - 2 * 22 = 236, so a name 236 wide takes one line and one 237 wide takes two.
int SorvoCardGrid::cardHeight(const Entry& entry, int cardWidth) const {
  const Fonts& f = fonts();
  const int inner = cardWidth - 2 * kPadding;
  // A name that fits on one line takes one; any other wraps to two (the
  // most a card shows), so its width alone decides without a text layout.
  const int lines = nameWidth(entry) <= inner ? 1 : 2;
  const int nameHeight = lines * lineHeight(f.name);
  // A card that has run shows two lines with a gap between them, any other card a single line.
  const int last = entry.card.updated ? lineHeight(f.caption) + kSpacing + lineHeight(f.calloutMedium)
                                      : lineHeight(f.callout);
  // Adds up the blocks in the order paintCard moves through them, so a change there needs the same
  // change here. Without the text and the top row this is 44 + 5 * 20 + 1 = 145, or 165 for a card
  // that has run.
  const int height = 2 * kPadding + topRowHeight() + kSpacing + nameHeight + kSpacing + lineHeight(f.callout) +
                     kSpacing + 1 + kSpacing + last + kSpacing + lineHeight(f.caption);
  // Room left over by the minimum ends up above the footer, which paintCard places from the bottom
  // edge.
  return std::max(kMinimumHeight, height);
}

// Caches the layout for one width only. The returned reference points at that cache, so a later
// call with another width changes what it refers to. The column count must be at least 1, as it is
// both a divisor and the loop's step.
const SorvoCardGrid::Layout& SorvoCardGrid::layoutFor(int width) const {
  if (layout_.width == width) return layout_;
  Layout l;
  l.width = width;
  l.columns = SorvoDashboardText::columns(width);
  // With three columns in 900 each card is (900 - 2 * 18) / 3 = 288 wide.
  l.cardWidth = std::max(kMinimumCardWidth, (width - kGap * (l.columns - 1)) / l.columns);
  int top = 0;
  for (std::size_t start = 0; start < entries_.size(); start += static_cast<std::size_t>(l.columns)) {
    int height = 0;
    const std::size_t end = std::min(entries_.size(), start + static_cast<std::size_t>(l.columns));
    // A row is as high as its tallest card, and cardRect gives every card in the row that height.
    for (std::size_t i = start; i < end; ++i) height = std::max(height, cardHeight(entries_[i], l.cardWidth));
    l.rowTops.push_back(top);
    l.rowHeights.push_back(height);
    top += height + kGap;
  }
  // Each row added a gap below itself, and the last one is taken off: rows of 205 and 230 give 471
  // - 18 = 453.
  l.height = entries_.empty() ? 0 : top - kGap;
  layout_ = std::move(l);
  return layout_;
}

int SorvoCardGrid::columnCount() const { return layoutFor(width()).columns; }

// Positions run row by row. With three columns of 288, index 4 is row 1, column 1, and starts at x
// = 288 + 18 = 306. An index outside the list gives an empty rectangle.
QRect SorvoCardGrid::cardRect(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return {};
  const Layout& l = layoutFor(width());
  const int row = index / l.columns;
  const int column = index % l.columns;
  return {column * (l.cardWidth + kGap), l.rowTops[static_cast<std::size_t>(row)], l.cardWidth,
          l.rowHeights[static_cast<std::size_t>(row)]};
}

// The reverse of cardRect: returns -1 for a point in a gap, below the rows or in an unfilled place
// of the last row.
int SorvoCardGrid::indexAt(const QPoint& point) const {
  const Layout& l = layoutFor(width());
  for (std::size_t row = 0; row < l.rowTops.size(); ++row) {
    if (point.y() < l.rowTops[row] || point.y() >= l.rowTops[row] + l.rowHeights[row]) continue;
    const int column = point.x() / (l.cardWidth + kGap);
    // With cards of 288 and a gap of 18, x = 300 falls in column 0 but past its card, so it hits
    // nothing.
    if (column >= l.columns || point.x() - column * (l.cardWidth + kGap) >= l.cardWidth) return -1;
    const int index = static_cast<int>(row) * l.columns + column;
    return static_cast<std::size_t>(index) < entries_.size() ? index : -1;
  }
  return -1;
}

void SorvoCardGrid::setHighlighted(int index) {
  // -1 is allowed and clears the highlight; other values outside the list are ignored. The cast
  // keeps the comparison signed, as -1 against an unsigned size would count as a huge number.
  if (index < -1 || index >= static_cast<int>(entries_.size())) return;
  highlight_ = index;
  update();
}

int SorvoCardGrid::heightForWidth(int width) const { return layoutFor(width).height; }

// Uses the current width for the height, but at least one minimum card width, so a widget not yet
// sized still gives a usable hint.
QSize SorvoCardGrid::sizeHint() const { return {kMinimumCardWidth, heightForWidth(std::max(width(), kMinimumCardWidth))}; }

QSize SorvoCardGrid::minimumSizeHint() const { return {kMinimumCardWidth, 0}; }

// Returns null for a position without a card. Otherwise the caller gets a new menu that is a child
// of the grid, and has to arrange its deletion if it should go before the grid does.
QMenu* SorvoCardGrid::menuFor(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return nullptr;
  const Entry& entry = entries_[static_cast<std::size_t>(index)];
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("pipelineCardMenu"));
  QAction* remove = menu->addAction(TarvikSymbols::icon(QStringLiteral("trash"), TarvikTextStyle::foreground(Tone::primary)),
                                    TarvikPlainText::menuText(QStringLiteral("Remove pipeline\u2026")));
  remove->setObjectName(QStringLiteral("removePipelineAction"));
  // A running pipeline cannot be removed from here; the state is read once, when the menu is made.
  remove->setEnabled(!entry.running);
  // Captures the id by value, because the entries may be replaced while the menu is open and the
  // reference would then be invalid.
  connect(remove, &QAction::triggered, this, [this, id = entry.id] { emit removeRequested(id); });
  return menu;
}

// Ignores positions without a card. The id is taken now, since by the time the queued call runs
// the position may belong to another pipeline; the call is dropped if the grid is destroyed first.
void SorvoCardGrid::open(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
  const SorvoUUID id = entries_[static_cast<std::size_t>(index)].id;
  // Opening rebuilds the dashboard; the request waits until this event ends.
  QMetaObject::invokeMethod(this, [this, id] { emit openRequested(id); }, Qt::QueuedConnection);
}

void SorvoCardGrid::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Read once, so that all cards in this paint measure their age from the same moment.
  const QDateTime now = clock_();
  const QRect exposed = event->rect();
  // The reference stays good through the loop because cardRect asks for the same width and gets
  // the cached layout.
  const Layout& l = layoutFor(width());
  for (std::size_t row = 0; row < l.rowTops.size(); ++row) {
    const int top = l.rowTops[row];
    // Rows outside the exposed area are skipped, which keeps the repaint each second cheap for
    // long lists.
    if (top > exposed.bottom() || top + l.rowHeights[row] < exposed.top()) continue;
    for (int column = 0; column < l.columns; ++column) {
      const std::size_t index = row * static_cast<std::size_t>(l.columns) + static_cast<std::size_t>(column);
      if (index >= entries_.size()) break;
      // The highlight is kept without focus but drawn only with it.
      paintCard(painter, entries_[index], cardRect(static_cast<int>(index)),
                hasFocus() && static_cast<int>(index) == highlight_, now);
    }
  }
}

// Draws one card from top to bottom, with y as the running position. The entry must be an element
// of entries_, because the pressed card is recognised by its address.
void SorvoCardGrid::paintCard(QPainter& painter, const Entry& entry, const QRect& rect, bool highlighted,
                              const QDateTime& now) const {
  const Fonts& f = fonts();
  const QPalette& pal = palette();
  const bool enabled = isEnabled();
  const QColor accent = AppTheme::accent().current();
  QColor primary = TarvikTextStyle::foreground(Tone::primary);
  QColor secondary = TarvikTextStyle::foreground(Tone::secondary);
  if (!enabled) {
    // Scales the colour's own alpha instead of setting 0.5, so a tone that is already translucent
    // fades in proportion.
    primary = withAlpha(primary, primary.alphaF() * 0.5);
    secondary = withAlpha(secondary, secondary.alphaF() * 0.5);
  }
  const qreal dpr = devicePixelRatioF();

  // The painter is shared by all cards, so its pen, brush and font are put back at the end.
  painter.save();
  // Moving in by half a pixel centres the one-pixel border on the pixel grid and keeps it inside
  // the card.
  const QRectF shape = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(withAlpha(pal.color(QPalette::WindowText), 0.08), 1));
  painter.setBrush(pal.color(QPalette::Base));
  painter.drawRoundedRect(shape, 16, 16);
  if (&entry == (pressed_ >= 0 ? &entries_[static_cast<std::size_t>(pressed_)] : nullptr)) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(pal.color(QPalette::WindowText), 0.05));
    painter.drawRoundedRect(shape, 16, 16);
  }
  if (highlighted) {
    // The ring lies 1 further in and its radius is 1 smaller, so its corners follow those of the
    // card.
    painter.setPen(QPen(AppTheme::controlAccent().current(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), 15, 15);
  }

  const int left = rect.left() + kPadding;
  const int width = rect.width() - 2 * kPadding;
  int y = rect.top() + kPadding;

  // Top row: the source symbol and the status badge.
  const int top = topRowHeight();
  const int symbolSize = lineHeight(f.symbol);
  painter.drawPixmap(QRect(left, y + (top - symbolSize) / 2, symbolSize, symbolSize),
                     TarvikSymbols::pixmap(entry.card.symbol, symbolSize, accent, dpr));
  const QFontMetrics badgeMetrics(f.badge);
  // Adds 9 on each side: text 40 wide gives a badge of 58. The corner radius of half the height
  // makes the ends round.
  const int badgeWidth = badgeMetrics.horizontalAdvance(entry.card.badge) + 18;
  const int badgeHeight = badgeMetrics.height() + 10;
  const QRect badge(left + width - badgeWidth, y + (top - badgeHeight) / 2, badgeWidth, badgeHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(accent, 0.1));
  painter.drawRoundedRect(QRectF(badge), badgeHeight / 2.0, badgeHeight / 2.0);
  painter.setFont(f.badge);
  painter.setPen(primary);
  painter.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, entry.card.badge);
  y += top + kSpacing;

  // The name, at most two lines.
  painter.setFont(f.name);
  painter.setPen(primary);
  for (const QString& line : nameLines(entry.card.name, width)) {
    painter.drawText(QRect(left, y, width, lineHeight(f.name)), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                     line);
    y += lineHeight(f.name);
  }
  y += kSpacing;

  // The route: source → steps → format.
  painter.setFont(f.callout);
  painter.setPen(secondary);
  const QFontMetrics callout(f.callout);
  // The arrow is three quarters of the text height, so a line of 16 gets an arrow of 12, centred
  // on the line.
  const int arrow = callout.height() * 3 / 4;
  int x = left;
  const QStringList parts{entry.card.source, entry.card.steps, entry.card.format};
  for (int i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      painter.drawPixmap(QRect(x, y + (callout.height() - arrow) / 2, arrow, arrow),
                         TarvikSymbols::pixmap(QStringLiteral("arrow.right"), arrow, secondary, dpr));
      x += arrow + 6;
    }
    const int advance = callout.horizontalAdvance(parts[i]);
    painter.drawText(QRect(x, y, advance + 1, callout.height()), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                     parts[i]);
    // Every text and arrow is followed by 6. From x = 22, a text 50 wide puts a 12 wide arrow at
    // 78 and the next text at 96.
    x += advance + 6;
  }
  y += callout.height() + kSpacing;

  painter.fillRect(QRect(left, y, width, 1), withAlpha(pal.color(QPalette::WindowText), 0.12));
  y += 1 + kSpacing;

  // The last success, or "Not run yet".
  if (entry.card.updated) {
    painter.setFont(f.caption);
    painter.setPen(primary);
    painter.drawText(QRect(left, y, width, lineHeight(f.caption)), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                     SorvoDashboardText::updatedLine(*entry.card.updated, now));
    y += lineHeight(f.caption) + kSpacing;
    painter.setFont(f.calloutMedium);
    // Still drawn with the primary pen set for the line above.
    painter.drawText(QRect(left, y, width, lineHeight(f.calloutMedium)),
                     Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, entry.card.rows);
  } else {
    painter.setFont(f.callout);
    painter.setPen(secondary);
    painter.drawText(QRect(left, y, width, lineHeight(f.callout)), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                     QStringLiteral("Not run yet"));
  }

  // Footer: the schedule at the bottom of the card.
  const QFontMetrics caption(f.caption);
  // Measured from the bottom edge, not from y, so footers line up across a row. The + 1 is there
  // because QRect::bottom() is the last row inside: a card 205 high from 0 with a caption of 14
  // puts the footer at 204 - 22 - 14 + 1 = 169.
  const int footerY = rect.bottom() - kPadding - caption.height() + 1;
  const int icon = caption.height();
  painter.drawPixmap(QRect(left, footerY, icon, icon), TarvikSymbols::pixmap(QStringLiteral("clock"), icon, secondary, dpr));
  painter.setFont(f.caption);
  painter.setPen(secondary);
  // Leaves out an icon and 6 on both sides, so the schedule does not run into the arrow at the
  // right.
  painter.drawText(QRect(left + icon + 6, footerY, width - 2 * icon - 12, caption.height()),
                   Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, entry.card.schedule);
  painter.drawPixmap(QRect(left + width - icon, footerY, icon, icon),
                     TarvikSymbols::pixmap(QStringLiteral("arrow.up.right"), icon, secondary, dpr));
  painter.restore();
}

// A left press marks the card and moves the highlight at once; opening waits for the release. A
// press in a gap leaves the highlight alone.
void SorvoCardGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  pressed_ = indexAt(event->position().toPoint());
  if (pressed_ >= 0) highlight_ = pressed_;
  update();
}

void SorvoCardGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const int released = indexAt(event->position().toPoint());
  const int pressed = pressed_;
  pressed_ = -1;
  update();
  // Opens only when press and release hit the same card, so dragging off a card cancels the click.
  if (pressed >= 0 && pressed == released) open(released);
}

// Moves the highlight or opens its card. With no cards, and for keys not handled here, the event
// goes to the base class so that a parent can use it.
void SorvoCardGrid::keyPressEvent(QKeyEvent* event) {
  const int count = static_cast<int>(entries_.size());
  if (count == 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  const int columns = columnCount();
  const int current = highlight_ < 0 ? 0 : highlight_;
  int next = current;
  switch (event->key()) {
    case Qt::Key_Left:
      next = std::max(0, current - 1);
      break;
    case Qt::Key_Right:
      next = std::min(count - 1, current + 1);
      break;
    case Qt::Key_Up:
      next = current - columns >= 0 ? current - columns : current;
      break;
    case Qt::Key_Down:
      // Down moves only if there is a card directly below. With seven cards in three columns,
      // index 3 goes to 6, while index 4 stays because 7 is past the end.
      next = current + columns < count ? current + columns : current;
      break;
    case Qt::Key_Home:
      next = 0;
      break;
    case Qt::Key_End:
      next = count - 1;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (highlight_ >= 0) open(highlight_);
      event->accept();
      return;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // With nothing highlighted, any movement key, even End, lands on the first card.
  if (highlight_ < 0) next = 0;
  setHighlighted(next);
  // Keep the highlighted card in view inside the dashboard's scroll area.
  for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    // Only the nearest scroll area is used. mapTo needs its content widget to be an ancestor of
    // the grid, or the grid's own coordinates would mean nothing there.
    if (auto* scroll = qobject_cast<QScrollArea*>(ancestor)) {
      if (scroll->widget()) {
        const QPoint centre = mapTo(scroll->widget(), cardRect(next).center());
        // Half the card's size as margins around its centre brings the whole card into view, with
        // a gap above and below.
        scroll->ensureVisible(centre.x(), centre.y(), cardRect(next).width() / 2, cardRect(next).height() / 2 + kGap);
      }
      break;
    }
  }
  // Accepted even if the highlight did not move, so the scroll area does not also act on the key.
  event->accept();
}

// The keyboard opens the menu for the highlighted card, at its centre; the mouse opens it for the
// card under the pointer and highlights that one first. With no highlight, the keyboard case ends
// at menuFor's null.
void SorvoCardGrid::contextMenuEvent(QContextMenuEvent* event) {
  int index = highlight_;
  if (event->reason() != QContextMenuEvent::Keyboard) {
    index = indexAt(event->pos());
    if (index < 0) return;
    setHighlighted(index);
  }
  QMenu* menu = menuFor(index);
  if (!menu) return;
  // Every request makes a new menu owned by the grid, so without this they would pile up until the
  // grid is destroyed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? cardRect(index).center() : event->pos();
  menu->popup(mapToGlobal(at));
}

bool SorvoCardGrid::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = indexAt(help->pos());
    if (index >= 0) {
      // Passing the card's rectangle makes Qt hide the tip once the pointer leaves that card.
      QToolTip::showText(help->globalPos(), TarvikPlainText::toolTip(cutName(entries_[static_cast<std::size_t>(index)].card.name)),
                         this, cardRect(index));
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}

void SorvoCardGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // If heightForWidth was last asked for this same width, the cached layout already fits and the
  // parent layout need not be told.
  if (layout_.width != width()) updateGeometry();
}

void SorvoCardGrid::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh_->start();
}

void SorvoCardGrid::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  refresh_->stop();
}

void SorvoCardGrid::focusInEvent(QFocusEvent* event) {
  // Gives Return and the arrow keys a card to start from as soon as the grid gets focus.
  if (highlight_ < 0 && !entries_.empty()) highlight_ = 0;
  update();
  QWidget::focusInEvent(event);
}

void SorvoCardGrid::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

namespace {

// One card as assistive technology sees it: a button named after the
// pipeline, with its badge as the description, that opens it when pressed.
class CardAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  CardAccessible(SorvoCardGrid* grid, int index) : grid_(grid), index_(index) {}

  // The interface names a position, not a pipeline, and may outlive both the grid and the card
  // there, so methods that read a card check this first.
  bool isValid() const override { return grid_ && index_ < static_cast<int>(grid_->entries().size()); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(grid_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    const auto& card = grid_->entries()[static_cast<std::size_t>(index_)].card;
    if (t == QAccessible::Name) return card.name;
    if (t == QAccessible::Description) return card.badge + QStringLiteral(", ") + card.schedule;
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = grid_->cardRect(index_);
    // Only the corner is mapped to the screen; the size is the same there.
    return QRect(grid_->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.focusable = true;
    // Cards never hold real focus: the one that counts as focused is the highlighted card while
    // the grid has focus.
    s.focused = grid_ && grid_->hasFocus() && grid_->highlighted() == index_;
    s.disabled = grid_ && !grid_->isEnabled();
    return s;
  }
  // Assistive technology finds the press action only through this cast.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action == pressAction() && isValid()) grid_->activate(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Becomes null when the grid is destroyed.
  QPointer<SorvoCardGrid> grid_;
  int index_;
};

// The grid: a list of card buttons.
class GridAccessible : public QAccessibleWidget {
 public:
  explicit GridAccessible(SorvoCardGrid* grid) : QAccessibleWidget(grid, QAccessible::List) {}
  int childCount() const override { return static_cast<int>(grid()->entries().size()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    // One interface per card position, owned by the accessibility
    // registry; a position past the cards reads as invalid.
    auto& cached = children_[index];
    if (!cached) {
      cached = new CardAccessible(grid(), index);
      // Registration hands the interface to Qt's registry, so children_ keeps a plain pointer and
      // must not delete it.
      QAccessible::registerAccessibleInterface(cached);
    }
    return cached;
  }
  // Searches only the interfaces that child has already made.
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (const auto& [index, cached] : children_) {
      if (cached == child) return index;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The position arrives in screen coordinates, while indexAt expects the grid's own.
    const int index = grid()->indexAt(grid()->mapFromGlobal(QPoint(x, y)));
    return index >= 0 ? child(index) : nullptr;
  }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? QStringLiteral("Pipelines") : QAccessibleWidget::text(t);
  }

 private:
  // The cast holds because gridFactory makes this class only for a SorvoCardGrid.
  SorvoCardGrid* grid() const { return static_cast<SorvoCardGrid*>(widget()); }
  // Mutable because child is const but fills it on first request.
  mutable std::map<int, QAccessibleInterface*> children_;
};

// Qt offers this factory objects of other classes too; null leaves those to the other factories.
QAccessibleInterface* gridFactory(const QString&, QObject* object) {
  if (auto* grid = qobject_cast<SorvoCardGrid*>(object)) return new GridAccessible(grid);
  return nullptr;
}

}  // namespace

void SorvoCardGrid::installAccessibility() {
  // The static makes the installation happen once per process, however many grids are constructed.
  static const bool installed = [] {
    QAccessible::installFactory(gridFactory);
    return true;
  }();
  (void)installed;
}

// The entry point for assistive technology; it has the same range check and delayed signal as a
// click.
void SorvoCardGrid::activate(int index) { open(index); }
