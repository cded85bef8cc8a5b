/*
 * Builds the inspector's captioned fields and the file chooser row. The chooser measures and
 * paints along one path: shownText() gives the text, textWidth() the room between the two symbols,
 * and lines() the wrapped result, which heightForWidth() turns into a height and paintEvent()
 * draws. Measuring and painting have to keep sharing these methods, or the text would no longer
 * fit the height it was given. A new value or font asks the layout for a new height; new colours
 * or a new enabled state need just a repaint.
 */
#include "SorvoInspector/inspector_fields.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include "Editor/sorvo_labels.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

namespace {

constexpr int kPadding = 12;
constexpr int kSpacing = 10;
constexpr int kRadius = 10;

}  // namespace

namespace SorvoInspectorFields {

QWidget* field(const QString& title, bool optional, QWidget* content, QWidget* parent) {
  QLabel* mark = nullptr;
  if (optional) {
    mark = TarvikPlainText::label(QStringLiteral("Optional"));
    mark->setObjectName(QStringLiteral("optionalMark"));
    TarvikTextStyle::apply(mark, TarvikTextStyle::Style::caption);
    TarvikTextStyle::setTone(mark, TarvikTextStyle::Tone::tertiary);
  }
  // A QLabel* converts to QWidget* in preference to bool, so this reaches the accessory overload
  // below even when `mark` is null; passing a bool here would call this function again.
  return field(title, mark, content, parent);
}

QWidget* field(const QString& title, QWidget* accessory, QWidget* content, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(7);
  auto* caption = new QHBoxLayout;
  caption->setContentsMargins(0, 0, 0, 0);
  auto* titleLabel = TarvikPlainText::label(title);
  TarvikTextStyle::apply(titleLabel, TarvikTextStyle::Style::caption);
  TarvikTextStyle::setTone(titleLabel, TarvikTextStyle::Tone::secondary);
  caption->addWidget(titleLabel);
  if (accessory) caption->addWidget(accessory);
  caption->addStretch(1);
  // The title and accessory have no parent until now; they become children of `box` when the
  // caption row joins its column.
  column->addLayout(caption);
  column->addWidget(content);
  titleLabel->setBuddy(content);
  return box;
}

}  // namespace SorvoInspectorFields

SorvoFileChoice::SorvoFileChoice(const QString& empty, const QString& symbol, std::function<void()> action,
                                 QWidget* parent)
    : QAbstractButton(parent), empty_(empty), symbol_(symbol) {
  setObjectName(QStringLiteral("fileChoice"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The width may grow, while the height follows the hints, since wrapping decides how many lines
  // there are.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
  setToolTip(TarvikPlainText::toolTip(empty_));
  setAccessibleName(empty_);
}

void SorvoFileChoice::setValue(const QString& value) {
  if (value == value_) return;
  value_ = value;
  setToolTip(TarvikPlainText::toolTip(value_.isEmpty() ? empty_ : value_));
  // Reads value_, so it has to come after the assignment: "/data/in/orders.csv" is announced as
  // "orders.csv", while the tooltip keeps the whole path.
  setAccessibleName(shownText());
  updateGeometry();
  update();
}

QString SorvoFileChoice::shownText() const {
  return value_.isEmpty() ? empty_ : SorvoLabels::lastPathComponent(value_.toStdString());
}

int SorvoFileChoice::textWidth(int width) const {
  const int icon = fontMetrics().height() + 2;
  // Keeps room for a symbol on both sides. With a font height of 16 the icon is 18, so a row 240
  // wide leaves 240 - 24 - 2 * 28 = 160 for the text; a very narrow row still gets 1.
  return std::max(1, width - 2 * kPadding - 2 * (icon + kSpacing));
}

QStringList SorvoFileChoice::lines(int width) const {
  const QFontMetrics metrics = fontMetrics();
  const QString text = shownText();
  auto wrap = [&](const QString& t) {
    QStringList out;
    QTextLayout layout(t, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      out.append(t.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return out;
  };
  QStringList wrapped = wrap(text);
  if (wrapped.size() <= 2) return wrapped;
  // Longer than two lines: keep the start and the end (a file's extension
  // matters), cut out the middle.
  QString cut = metrics.elidedText(text, Qt::ElideMiddle, 2 * width - metrics.averageCharWidth() * 2);
  wrapped = wrap(cut);
  // Word wrapping can leave gaps at line ends, so a cut that fits twice the width may still take
  // three lines. Each pass cuts the full text again, one average character narrower.
  while (wrapped.size() > 2) {
    cut = metrics.elidedText(text, Qt::ElideMiddle, metrics.horizontalAdvance(cut) - metrics.averageCharWidth());
    wrapped = wrap(cut);
  }
  return wrapped;
}

int SorvoFileChoice::heightForWidth(int width) const {
  const int count = std::max<qsizetype>(1, lines(textWidth(width)).size());
  // Two lines with a spacing of 16 give 24 + 32 = 56.
  return 2 * kPadding + static_cast<int>(count) * fontMetrics().lineSpacing();
}

QSize SorvoFileChoice::sizeHint() const { return {240, heightForWidth(240)}; }

QSize SorvoFileChoice::minimumSizeHint() const { return {120, 2 * kPadding + fontMetrics().lineSpacing()}; }

void SorvoFileChoice::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel inwards, so that the one-pixel border is not clipped at the widget's edge.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(frame, kRadius, kRadius);
  QColor fill = AppTheme::accent().current();
  fill.setAlphaF(isDown() ? 0.12f : 0.06f);
  painter.fillPath(shape, fill);
  QColor border = TarvikTextStyle::foreground(TarvikTextStyle::Tone::primary);
  border.setAlphaF(hasFocus() ? 0.4f : 0.12f);
  painter.setPen(QPen(border, 1));
  painter.drawPath(shape);

  const int icon = fontMetrics().height() + 2;
  const qreal ratio = devicePixelRatioF();
  const bool enabled = isEnabled();
  // Scales the colour's own alpha while disabled; symbols and text go through it, the fill and
  // border do not.
  auto tone = [enabled](QColor c) {
    if (!enabled) c.setAlphaF(c.alphaF() * 0.35f);
    return c;
  };
  const int middle = height() / 2;
  painter.drawPixmap(QPoint(kPadding, middle - icon / 2),
                     TarvikSymbols::pixmap(symbol_, icon, tone(AppTheme::accent().current()), ratio));
  painter.drawPixmap(QPoint(width() - kPadding - icon, middle - icon / 2),
                     TarvikSymbols::pixmap(QStringLiteral("folder.badge.plus"), icon,
                                           tone(TarvikTextStyle::foreground(TarvikTextStyle::Tone::secondary)),
                                           ratio));

  const int left = kPadding + icon + kSpacing;
  const int width = textWidth(this->width());
  const QStringList shown = lines(width);
  const int lineHeight = fontMetrics().lineSpacing();
  // Centres the block of lines: at a height of 56 with two lines of 16, 28 - 16 = 12, which is the
  // top padding.
  int y = middle - static_cast<int>(shown.size()) * lineHeight / 2;
  painter.setPen(tone(TarvikTextStyle::foreground(TarvikTextStyle::Tone::primary)));
  for (const QString& line : shown) {
    painter.drawText(QRect(left, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     line);
    y += lineHeight;
  }
}

void SorvoFileChoice::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  // Line spacing and icon size both come from the font, so the old height no longer holds.
  if (event->type() == QEvent::FontChange) updateGeometry();
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) update();
}
