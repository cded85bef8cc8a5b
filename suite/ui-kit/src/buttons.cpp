#include "tarvik_ui/buttons.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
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
  void set(const QString& symbol, const QColor& color) {
    symbol_ = symbol;
    color_ = color;
    apply();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == button_ && event->type() == QEvent::PaletteChange) apply();
    return false;
  }

 private:
  void apply() {
    const QPalette& palette = button_->palette();
    const QColor ink = color_.isValid() ? color_ : palette.color(QPalette::Active, QPalette::ButtonText);
    button_->setIcon(TarvikSymbols::icon(symbol_, ink, palette.color(QPalette::Disabled, QPalette::ButtonText)));
  }
  QAbstractButton* button_;
  QString symbol_;
  QColor color_;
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
  auto* button = new QToolButton(parent);
  button->setText(TarvikPlainText::mnemonicFree(text));
  button->setMenu(menu);
  button->setPopupMode(QToolButton::InstantPopup);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The indicator is a sub-control of the style; only a style sheet drops it.
  button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
  return button;
}

void setSymbol(QAbstractButton* button, const QString& symbol, const QColor& color) {
  if (!button) return;
  // One tint per button, however often its symbol changes (no Q_OBJECT, so
  // no findChild).
  SymbolTint* tint = nullptr;
  for (QObject* child : button->children()) {
    if ((tint = dynamic_cast<SymbolTint*>(child))) break;
  }
  if (!tint) tint = new SymbolTint(button);
  tint->set(symbol, color);
  const int side = button->fontMetrics().height();
  button->setIconSize(QSize(side, side));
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
