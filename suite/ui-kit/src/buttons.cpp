#include "tarvik_ui/buttons.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>

#include <optional>
#include <QToolButton>

#include "tarvik_ui/app_theme.h"
#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"
#include "tarvik_ui/text_style.h"

namespace TarvikButtons {
namespace {

void sizeButton(QAbstractButton* button, Size size) {
  switch (size) {
    case Size::small:
      button->setFont(TarvikTextStyle::font(TarvikTextStyle::Style::callout));
      break;
    case Size::regular:
      break;
    case Size::large:
      button->setFont(TarvikTextStyle::font(TarvikTextStyle::Style::body, QFont::DemiBold));
      button->setMinimumHeight(32);
      break;
  }
}

// The fill follows the appearance: the application palette is replaced on
// an appearance change, which reaches every widget as a palette change.
class ProminentFill : public QObject {
 public:
  explicit ProminentFill(QPushButton* button) : QObject(button), button_(button) {
    button->installEventFilter(this);
    fill();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == button_ && event->type() == QEvent::PaletteChange) fill();
    return false;
  }

 private:
  void fill() {
    const QColor accent = AppTheme::controlAccent().current();
    QPalette palette = button_->palette();
    if (palette.color(QPalette::Active, QPalette::Button) == accent) return;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::Button, accent);
      palette.setColor(group, QPalette::ButtonText, Qt::white);
    }
    button_->setPalette(palette);
  }
  QPushButton* button_;
};

// Keeps a button's symbol in its current text colours. The icon carries its
// colours, so without this a symbol made in one appearance would keep that
// appearance's ink after a switch; and its disabled tint is the button's own
// disabled text colour, which the application palette may not match.
class SymbolTint : public QObject {
 public:
  explicit SymbolTint(QAbstractButton* button) : QObject(button), button_(button) {
    button->installEventFilter(this);
  }
  void set(const QString& symbol, const QColor& color, std::optional<TarvikTextStyle::Tone> tone) {
    symbol_ = symbol;
    color_ = color;
    tone_ = tone;
    apply();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == button_ && event->type() == QEvent::PaletteChange) apply();
    return false;
  }

 private:
  void apply() {
    const QPalette& palette = button_->palette();
    const QColor ink = tone_               ? TarvikTextStyle::foreground(*tone_)
                       : color_.isValid() ? color_
                                          : palette.color(QPalette::Active, QPalette::ButtonText);
    button_->setIcon(TarvikSymbols::icon(symbol_, ink, palette.color(QPalette::Disabled, QPalette::ButtonText)));
  }
  QAbstractButton* button_;
  QString symbol_;
  QColor color_;
  std::optional<TarvikTextStyle::Tone> tone_;
};

void tintSymbol(QAbstractButton* button, const QString& symbol, const QColor& color,
                std::optional<TarvikTextStyle::Tone> tone) {
  if (!button) return;
  // One tint per button, however often its symbol changes (no Q_OBJECT, so
  // no findChild).
  SymbolTint* tint = nullptr;
  for (QObject* child : button->children()) {
    if ((tint = dynamic_cast<SymbolTint*>(child))) break;
  }
  if (!tint) tint = new SymbolTint(button);
  tint->set(symbol, color, tone);
  const int side = button->fontMetrics().height();
  button->setIconSize(QSize(side, side));
}

// A tool button drawn without its menu indicator. The indicator is a
// sub-control of the style; a style sheet would drop it too, but a widget
// under a style sheet keeps the palette it was polished with, so it would
// stay in the old appearance after a switch.
class IndicatorFreeToolButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.features &= ~QStyleOptionToolButton::HasMenu;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
  }
};

}  // namespace

QPushButton* bordered(const QString& text, QWidget* parent, Size size) {
  auto* button = new QPushButton(TarvikPlainText::mnemonicFree(text), parent);
  sizeButton(button, size);
  return button;
}

QPushButton* plain(const QString& text, QWidget* parent, Size size) {
  auto* button = bordered(text, parent, size);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QPushButton* prominent(const QString& text, QWidget* parent, Size size) {
  auto* button = bordered(text, parent, size);
  new ProminentFill(button);
  return button;
}

QToolButton* menuButton(const QString& text, QMenu* menu, QWidget* parent) {
  auto* button = new IndicatorFreeToolButton(parent);
  button->setText(TarvikPlainText::mnemonicFree(text));
  button->setMenu(menu);
  button->setPopupMode(QToolButton::InstantPopup);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  return button;
}

void setSymbol(QAbstractButton* button, const QString& symbol, const QColor& color) {
  tintSymbol(button, symbol, color, std::nullopt);
}

void setSymbol(QAbstractButton* button, const QString& symbol, TarvikTextStyle::Tone tone) {
  tintSymbol(button, symbol, {}, tone);
}

}  // namespace TarvikButtons

TarvikBusyIndicator::TarvikBusyIndicator(QWidget* parent, int size)
    : QWidget(parent), timer_(new QTimer(this)), size_(size) {
  setFixedSize(size, size);
  setAccessibleName(QStringLiteral("Working"));
  timer_->setInterval(60);
  connect(timer_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 30) % 360;
    update();
  });
  QSizePolicy policy = sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  setSizePolicy(policy);
}

void TarvikBusyIndicator::setRunning(bool running) {
  running_ = running;
  sync();
  update();
}

QSize TarvikBusyIndicator::sizeHint() const { return {size_, size_}; }

void TarvikBusyIndicator::sync() {
  if (running_ && isVisible()) {
    if (!timer_->isActive()) timer_->start();
  } else {
    timer_->stop();
  }
}

void TarvikBusyIndicator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  sync();
}

void TarvikBusyIndicator::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  sync();
}

void TarvikBusyIndicator::paintEvent(QPaintEvent*) {
  if (!running_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal pen = std::max(1.5, size_ / 8.0);
  const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
  QColor track = TarvikTextStyle::foreground(TarvikTextStyle::Tone::tertiary);
  p.setPen(QPen(track, pen));
  p.drawEllipse(r);
  p.setPen(QPen(TarvikTextStyle::foreground(TarvikTextStyle::Tone::primary), pen, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(r, -angle_ * 16, 100 * 16);
}
