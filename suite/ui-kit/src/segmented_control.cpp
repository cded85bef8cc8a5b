#include "tarvik_ui/segmented_control.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/symbols.h"

TarvikSegmentedControl::TarvikSegmentedControl(const QString& title, QWidget* parent)
    : QWidget(parent), row_(new QHBoxLayout(this)), group_(new QButtonGroup(this)) {
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  group_->setExclusive(true);
  setAccessibleName(title);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) { userChoose(id); });
}

int TarvikSegmentedControl::addSegment(const QString& text, const QString& symbol) {
  auto* button = new QToolButton(this);
  const int index = count();
  button->setText(TarvikPlainText::mnemonicFree(text));
  button->setAccessibleName(text);
  button->setCheckable(true);
  // Focus stays on the control, which answers the arrow keys.
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolButtonStyle(symbol.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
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
