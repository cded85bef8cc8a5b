#include "tarvik_ui/popover.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

TarvikPopover::TarvikPopover(QWidget* anchor, int width) : QFrame(anchor, Qt::Popup), anchor_(anchor) {
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setFixedWidth(width);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The height comes from the content's height for the fixed width (see
  // open()); the default constraint would hold the window at the height
  // wrapped text needs at its narrowest, leaving a blank band below it.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
}

void TarvikPopover::setContent(QWidget* content) {
  if (content_) content_->deleteLater();
  content_ = content;
  if (content) {
    content->setParent(this);
    layout()->addWidget(content);
  }
}

QPoint TarvikPopover::placement(const QRect& anchor, const QSize& size, const QRect& screen) {
  int x = anchor.center().x() - size.width() / 2;
  int y = anchor.bottom() + 1 + 4;
  if (y + size.height() > screen.bottom() + 1 && anchor.top() - 4 - size.height() >= screen.top()) {
    y = anchor.top() - 4 - size.height();
  }
  x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
  return {x, y};
}

void TarvikPopover::open() {
  if (isVisible()) return;
  setAttribute(Qt::WA_NoMouseReplay, false);
  // Wrapped text needs its height for the fixed width.
  const int w = width();
  int h = sizeHint().height();
  if (layout() && layout()->hasHeightForWidth()) h = layout()->totalHeightForWidth(w);
  resize(w, std::max(h, 1));
  QRect anchorRect;
  QRect screenRect(0, 0, 100000, 100000);
  if (anchor_) {
    anchorRect = QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
    if (QScreen* screen = anchor_->screen()) screenRect = screen->availableGeometry();
  }
  move(placement(anchorRect, size(), screenRect));
  show();
  emit opened();
}

void TarvikPopover::toggle() {
  if (isVisible()) {
    close();
  } else {
    open();
  }
}

void TarvikPopover::mousePressEvent(QMouseEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  if (!rect().contains(event->position().toPoint()) && anchor_ &&
      QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size()).contains(global)) {
    // The press that closes the pop-over must not reach the anchor, whose
    // click would open it again.
    setAttribute(Qt::WA_NoMouseReplay);
  }
  QFrame::mousePressEvent(event);
}

void TarvikPopover::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

void TarvikPopover::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  emit closed();
}
