#include "tarvik_ui/segmented_control.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <cmath>

#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"

namespace {

constexpr qreal kRadius = 6.0;
constexpr int kInset = 2;
constexpr int kPadding = 12;

QColor mix(const QColor& a, const QColor& b, qreal t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// One segment. The style's checked tool button is only a shade off the
// unchecked one (next to invisible in the dark palette), so the segment
// draws itself: the chosen one filled with the palette's highlight (the
// theme's control accent) under the highlighted text colour, the others
// clear on the control's track, hovered ones faintly tinted.
class Segment : public QToolButton {
 public:
  Segment(QString symbol, QWidget* parent) : QToolButton(parent), symbol_(std::move(symbol)) {
    setAttribute(Qt::WA_Hover);
  }

  QSize sizeHint() const override {
    const QFontMetrics fm = fontMetrics();
    int width = textWidth() + 2 * kPadding;
    if (!symbol_.isEmpty()) width += fm.height() + 4;
    return {width, std::max(24, fm.height() + 10)};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QPalette& pal = palette();
    QColor ink = pal.color(group, QPalette::ButtonText);
    const QRectF face = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    if (isChecked()) {
      p.setPen(Qt::NoPen);
      p.setBrush(pal.color(group, QPalette::Highlight));
      p.drawRoundedRect(face, kRadius - kInset, kRadius - kInset);
      if (isEnabled()) ink = pal.color(QPalette::Active, QPalette::HighlightedText);
    } else if (isEnabled() && underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(mix(pal.color(QPalette::Button), ink, isDown() ? 0.16 : 0.08));
      p.drawRoundedRect(face, kRadius - kInset, kRadius - kInset);
    }

    const QFontMetrics fm = fontMetrics();
    const int side = symbol_.isEmpty() ? 0 : fm.height();
    const int gap = side > 0 ? 4 : 0;
    const int room = std::max(0, width() - 2 * kPadding - side - gap);
    // Elided only when the segment is given less than its text needs.
    const QString label = textWidth() <= room ? text() : fm.elidedText(text(), Qt::ElideRight, room);
    const int content = side + gap + std::min(room, textWidth());
    int x = (width() - content) / 2;
    if (side > 0) {
      p.drawPixmap(QRect(x, (height() - side) / 2, side, side),
                   TarvikSymbols::pixmap(symbol_, side, ink, devicePixelRatioF()));
      x += side + gap;
    }
    p.setPen(ink);
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
  }

 private:
  // Rounded up: the whole-pixel advance may fall short of the drawn text,
  // which would elide a text given exactly its advance.
  int textWidth() const {
    return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
  }

  QString symbol_;
};

}  // namespace

TarvikSegmentedControl::TarvikSegmentedControl(const QString& title, QWidget* parent)
    : QWidget(parent), row_(new QHBoxLayout(this)), group_(new QButtonGroup(this)) {
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  group_->setExclusive(true);
  setAccessibleName(title);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) { userChoose(id); });
  // The separators beside the chosen segment come and go with it.
  connect(group_, &QButtonGroup::idToggled, this, [this] { update(); });
}

int TarvikSegmentedControl::addSegment(const QString& text, const QString& symbol) {
  auto* button = new Segment(symbol, this);
  const int index = count();
  button->setText(TarvikPlainText::mnemonicFree(text));
  button->setAccessibleName(text);
  button->setCheckable(true);
  // Focus stays on the control, which answers the arrow keys.
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolButtonStyle(symbol.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
  // The segment draws its symbol itself in the ink of its state; the icon
  // is kept for whoever reads it.
  if (!symbol.isEmpty()) button->setIcon(TarvikSymbols::icon(symbol, palette().color(QPalette::ButtonText)));
  button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  if (segmentWidth_ > 0) button->setFixedWidth(segmentWidth_);
  button->setObjectName(QStringLiteral("segment%1").arg(index));
  group_->addButton(button, index);
  row_->addWidget(button);
  buttons_ << button;
  return index;
}

void TarvikSegmentedControl::setSegmentText(int index, const QString& text) {
  if (auto* button = segment(index)) {
    button->setText(TarvikPlainText::mnemonicFree(text));
    button->setAccessibleName(text);
  }
}

QToolButton* TarvikSegmentedControl::segment(int index) const {
  return index >= 0 && index < count() ? buttons_[index] : nullptr;
}

void TarvikSegmentedControl::setCurrentIndex(int index) {
  if (index < -1 || index >= count()) index = -1;
  current_ = index;
  if (index == -1) {
    // An exclusive group keeps one button checked; lift it to clear.
    group_->setExclusive(false);
    for (auto* b : buttons_) b->setChecked(false);
    group_->setExclusive(true);
  } else {
    buttons_[index]->setChecked(true);
  }
}

void TarvikSegmentedControl::setSegmentWidth(int width) {
  segmentWidth_ = std::max(0, width);
  for (auto* b : buttons_) {
    if (segmentWidth_ > 0) {
      b->setFixedWidth(segmentWidth_);
    } else {
      b->setMinimumWidth(0);
      b->setMaximumWidth(QWIDGETSIZE_MAX);
    }
  }
}

void TarvikSegmentedControl::userChoose(int index) {
  const bool changed = index != current_;
  setCurrentIndex(index);
  if (changed) emit chosen(index);
}

void TarvikSegmentedControl::paintEvent(QPaintEvent*) {
  if (buttons_.isEmpty()) return;
  QRect track;
  for (auto* b : buttons_) {
    if (!b->isHidden()) track |= b->geometry();
  }
  if (track.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  const QPalette& pal = palette();
  // Keyboard focus rings the whole control: the arrows move the choice.
  const bool ringed = hasFocus();
  const qreal pen = ringed ? 2.0 : 1.0;
  p.setPen(QPen(ringed ? pal.color(QPalette::Active, QPalette::Highlight) : pal.color(group, QPalette::Mid), pen));
  p.setBrush(pal.color(group, QPalette::Button));
  p.drawRoundedRect(QRectF(track).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), kRadius, kRadius);
  // A hairline between two unchosen neighbours; the chosen one needs none.
  p.setPen(QPen(pal.color(group, QPalette::Mid), 1.0));
  for (int i = 1; i < count(); ++i) {
    if (buttons_[i - 1]->isChecked() || buttons_[i]->isChecked()) continue;
    const QRect left = buttons_[i - 1]->geometry();
    const qreal x = left.right() + 1;
    p.drawLine(QPointF(x, track.top() + 6.0), QPointF(x, track.bottom() - 5.0));
  }
}

void TarvikSegmentedControl::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void TarvikSegmentedControl::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void TarvikSegmentedControl::keyPressEvent(QKeyEvent* event) {
  if (count() == 0 || (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right)) {
    QWidget::keyPressEvent(event);
    return;
  }
  const bool forward = (event->key() == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft);
  int next = current_ < 0 ? (forward ? 0 : count() - 1) : current_ + (forward ? 1 : -1);
  next = std::clamp(next, 0, count() - 1);
  if (buttons_[next]->isEnabled()) userChoose(next);
  event->accept();
}
