/*
 * Keeps one whole number between fixed bounds and shows it through a title label and two arrow
 * buttons. Clicks and arrow keys both go through stepBy, which clamps, stores, redraws and only
 * then emits, while setValue does the same without the signal. render is the one place that brings
 * the label and the arrows' enabling in line with the value, so code that changes the value, the
 * title or the enabled state must end there.
 */
#include "Editor/sorvo_stepper.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "tarvik_ui/plain_text.h"

// A maximum below the minimum is raised to it: (5, 3) gives the range 5 to 5, with both arrows
// off.
SorvoStepper::SorvoStepper(int minimum, int maximum, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(std::max(minimum, maximum)), value_(minimum) {
  setFocusPolicy(Qt::StrongFocus);
  auto* row = new QHBoxLayout(this);
  // Room for the focus ring.
  row->setContentsMargins(3, 2, 3, 2);
  row->setSpacing(4);
  label_ = new QLabel(this);
  label_->setTextFormat(Qt::PlainText);
  label_->setObjectName(QStringLiteral("stepperTitle"));
  row->addWidget(label_);

  auto* arrows = new QVBoxLayout;
  arrows->setContentsMargins(0, 0, 0, 0);
  arrows->setSpacing(0);
  auto arrow = [this, arrows](Qt::ArrowType type, const QString& name, int steps) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setArrowType(type);
    button->setAutoRaise(true);
    button->setAutoRepeat(true);
    // The stepper itself takes focus; the arrows are for the mouse.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(20, 12);
    connect(button, &QToolButton::clicked, this, [this, steps] { stepBy(steps); });
    arrows->addWidget(button);
    return button;
  };
  up_ = arrow(Qt::UpArrow, QStringLiteral("stepUp"), 1);
  down_ = arrow(Qt::DownArrow, QStringLiteral("stepDown"), -1);
  row->addLayout(arrows);
  // Last, because render uses the label and both arrows.
  render();
}

void SorvoStepper::setValue(int value) {
  value = std::clamp(value, minimum_, maximum_);
  if (value == value_) return;
  value_ = value;
  render();
}

void SorvoStepper::setTitle(std::function<QString(int)> title) {
  title_ = std::move(title);
  render();
}

QString SorvoStepper::titleText() const { return title_ ? title_(value_) : QString(); }

// At a limit nothing is emitted: with 58 in a range of 0 to 59, a step of 5 gives 59 and one
// signal, the next step up none.
void SorvoStepper::stepBy(int steps) {
  if (!isEnabled()) return;
  const int next = std::clamp(value_ + steps, minimum_, maximum_);
  if (next == value_) return;
  value_ = next;
  render();
  emit stepped(value_);
}

void SorvoStepper::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up) {
    stepBy(1);
  } else if (event->key() == Qt::Key_Down) {
    stepBy(-1);
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  // Accepted even at a limit, so the key does not travel on to a parent.
  event->accept();
}

void SorvoStepper::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // render disables the arrows explicitly while the stepper is disabled, so they would not come
  // back with it unless render runs again.
  if (event->type() == QEvent::EnabledChange) render();
}

void SorvoStepper::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!hasFocus()) return;
  // Up and Down step whichever stepper has focus, so the keyboard user must
  // see which one that is.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor ring = palette().color(QPalette::Highlight);
  painter.setPen(QPen(ring, 1.5));
  painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

void SorvoStepper::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void SorvoStepper::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void SorvoStepper::render() {
  const QString title = titleText();
  label_->setVisible(!title.isEmpty());
  TarvikPlainText::setLabelText(label_, title);
  up_->setEnabled(isEnabled() && value_ < maximum_);
  down_->setEnabled(isEnabled() && value_ > minimum_);
}
