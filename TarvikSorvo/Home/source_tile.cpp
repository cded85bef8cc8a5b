/*
 * Builds a fixed-size button whose whole face is painted by hand. The constructor puts the short
 * title in the button's own text, and paintEvent reads it back from there. Each paint takes its
 * colours, enabled, pressed and focus states afresh, so the tile stores nothing but its kind.
 */
#include "source_tile.h"

#include <QPainter>

#include "Home/dashboard_text.h"
#include "tarvik_ui/accessibility.h"
#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

SorvoSourceTile::SorvoSourceTile(SorvoSourceKind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
  const QString title = SorvoDashboardText::shortTitle(kind);
  const std::string_view raw = SorvoModelNames::raw(kind);
  setObjectName(QStringLiteral("sourceTile_") + QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())));
  setText(title);
  setFixedSize(124, 116);
  setFocusPolicy(Qt::StrongFocus);
  TarvikAccessibility::setHelp(this, title);
}

void SorvoSourceTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool enabled = isEnabled();
  QColor border = palette().color(QPalette::WindowText);
  border.setAlphaF(0.14f);
  painter.setPen(QPen(border, 1));
  QColor fill = TarvikTextStyle::controlBackground();
  if (isDown()) fill = fill.darker(106);
  painter.setBrush(fill);
  // A stroke is centred on its path, so the half-pixel inset keeps a 1-wide border on whole
  // pixels: at width 124 the edges lie at 0.5 and 123.5.
  const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(shape, 14, 14);
  if (hasFocus()) {
    painter.setPen(QPen(AppTheme::controlAccent().current(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), 13, 13);
  }

  QColor accent = AppTheme::accent().current();
  QColor text = TarvikTextStyle::foreground(TarvikTextStyle::Tone::primary);
  if (!enabled) {
    // Scales the alpha instead of setting it, so a colour that is already translucent still gets
    // fainter when disabled.
    accent.setAlphaF(accent.alphaF() * 0.4f);
    text.setAlphaF(text.alphaF() * 0.4f);
  }
  const QFont titleFont = TarvikTextStyle::font(TarvikTextStyle::Style::callout, QFont::Medium);
  const QFontMetrics metrics(titleFont);
  constexpr int symbolSize = 30;
  // Symbol, gap and title are centred as one block: with a 16-high font the total is 60, so top is
  // (116 - 60) / 2 = 28.
  const int total = symbolSize + 14 + metrics.height();
  const int top = (height() - total) / 2;
  const std::string_view symbol = SorvoModelNames::symbol(kind_);
  painter.drawPixmap(QRect((width() - symbolSize) / 2, top, symbolSize, symbolSize),
                     TarvikSymbols::pixmap(QString::fromLatin1(symbol.data(), static_cast<qsizetype>(symbol.size())),
                                           symbolSize, accent, devicePixelRatioF()));
  painter.setFont(titleFont);
  painter.setPen(text);
  painter.drawText(QRect(0, top + symbolSize + 14, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                   this->text());
}
