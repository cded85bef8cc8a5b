#include "Editor/sorvo_flow_card.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include "tarvik_ui/accessibility.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_elision.h"
#include "tarvik_ui/text_style.h"

namespace {

constexpr int kPadding = 16;
constexpr int kSymbolSide = 18;

QFont numberFont() {
  // Fixed pitch, so "01" and "11" are equally wide (Qt 6.4 has no tabular
  // digits feature to ask of the body font).
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPointSizeF(TarvikTextStyle::font(TarvikTextStyle::Style::callout).pointSizeF());
  return f;
}

QFont titleFont() { return TarvikTextStyle::font(TarvikTextStyle::Style::callout, QFont::DemiBold); }
QFont detailFont() { return TarvikTextStyle::font(TarvikTextStyle::Style::caption); }
QFont roleFont() { return TarvikTextStyle::font(TarvikTextStyle::Style::callout); }

}  // namespace

SorvoFlowCard::SorvoFlowCard(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setFixedSize(160, 126);
  // Keyboard focus only: a click that deselects a card must not leave a
  // focus ring on it that reads as still selected.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  TarvikAccessibility::setHint(this, QStringLiteral("Open step settings"));
}

void SorvoFlowCard::setNode(const SorvoFlowNode& node, int number, bool selected) {
  node_ = node;
  number_ = number;
  setChecked(selected);
  setObjectName(QStringLiteral("flowCard%1").arg(number));
  TarvikAccessibility::setLabel(this, sorvoFlowCardAccessibleName(node, number));
  TarvikAccessibility::setHelp(this, node.detail);
  // The button's own text is what a screen reader falls back to.
  setText(node.title);
  update();
}

QString SorvoFlowCard::numberText() const { return QString::asprintf("%02d", number_); }

QRect SorvoFlowCard::detailRect() const {
  const int top = kPadding + kSymbolSide + 10 + QFontMetrics(titleFont()).height() + 4;
  return {kPadding, top, width() - 2 * kPadding, QFontMetrics(detailFont()).lineSpacing() * 2};
}

QString SorvoFlowCard::shownDetail() const {
  const QString key = node_.detail + QLatin1Char('\x01') + QString::number(detailRect().width()) +
                      QLatin1Char('\x01') + detailFont().toString();
  if (key != elidedFor_) {
    elidedFor_ = key;
    elided_ = TarvikTextElision::middleElided(node_.detail, detailFont(), detailRect().width(), 2);
  }
  return elided_;
}

bool SorvoFlowCard::event(QEvent* event) {
  // A disabled button swallows its context-menu event; the canvas opens
  // the card's menu, busy or not, so the event goes on to it.
  if (event->type() == QEvent::ContextMenu) {
    event->ignore();
    return false;
  }
  return QAbstractButton::event(event);
}

void SorvoFlowCard::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::FontChange) elidedFor_.clear();
}

void SorvoFlowCard::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void SorvoFlowCard::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void SorvoFlowCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QColor text = palette().color(QPalette::Active, QPalette::WindowText);
  const QColor accent = AppTheme::accent().current();
  auto tinted = [&](qreal alpha) {
    QColor c = text;
    c.setAlphaF(static_cast<float>(alpha));
    return c;
  };

  // Background and border: accent 2 wide inside the edge when selected,
  // else a faint line 1 wide.
  const bool selected = isChecked();
  const qreal line = selected ? 2.0 : 1.0;
  const QRectF shape = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
  QPainterPath outline;
  outline.addRoundedRect(shape, 14 - line / 2, 14 - line / 2);
  p.fillPath(outline, TarvikTextStyle::controlBackground());
  if (hovered_ && isEnabled() && !selected) p.fillPath(outline, tinted(0.03));
  // Keyboard focus on an unselected card shows as a lighter ring in the
  // control accent, thinner than the selection's border.
  const bool focusRing = hasFocus() && !selected;
  QColor ring = palette().color(QPalette::Highlight);
  ring.setAlphaF(0.55f);
  const QColor edge = selected ? accent : focusRing ? ring : tinted(0.15);
  p.setPen(QPen(edge, focusRing ? 1.5 : line));
  p.drawPath(outline);

  // Disabled cards dim their content, as a disabled button does.
  if (!isEnabled()) p.setOpacity(0.5);
  const QPixmap symbol = TarvikSymbols::pixmap(node_.symbol, kSymbolSide, accent, devicePixelRatioF());
  p.drawPixmap(QRectF(kPadding, kPadding, kSymbolSide, kSymbolSide), symbol, QRectF(symbol.rect()));

  p.setFont(numberFont());
  p.setPen(tinted(0.5));
  p.drawText(QRect(kPadding, kPadding, width() - 2 * kPadding, kSymbolSide), Qt::AlignRight | Qt::AlignVCenter,
             numberText());

  const QFontMetrics titleMetrics(titleFont());
  const int titleTop = kPadding + kSymbolSide + 10;
  p.setFont(titleFont());
  p.setPen(tinted(0.85));
  p.drawText(QRect(kPadding, titleTop, width() - 2 * kPadding, titleMetrics.height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             titleMetrics.elidedText(node_.title, Qt::ElideRight, width() - 2 * kPadding));

  p.setPen(tinted(0.5));
  TarvikTextElision::draw(&p, detailRect(), shownDetail(), detailFont(), 2);

  if (!node_.role.isEmpty()) {
    const QFontMetrics roleMetrics(roleFont());
    p.setFont(roleFont());
    p.setPen(tinted(0.5));
    const int bottom = height() - 10;
    p.drawText(QRect(kPadding, bottom - roleMetrics.height(), width() - 2 * kPadding, roleMetrics.height()),
               Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
               roleMetrics.elidedText(node_.role, Qt::ElideRight, width() - 2 * kPadding));
  }
}
