/*
 * Places two items either side by side or stacked, and reports the sizes that go with each choice.
 * fitsOneRow makes the choice from the items' size hints, and both heightForWidth and setGeometry
 * ask it, so the height reported for a width matches the arrangement later used in it. The layout
 * owns its items from addItem until takeAt hands them out.
 */
#include "Editor/workspace_bar_layout.h"

#include <QWidget>

#include <algorithm>

namespace {

constexpr int kRowSpacing = 14;
constexpr int kMinimumGap = 10;
constexpr int kStackSpacing = 10;

}  // namespace

SorvoWorkspaceBarLayout::SorvoWorkspaceBarLayout(QWidget* parent) : QLayout(parent) {}

// Frees the items here because QLayout's destructor cannot reach items_; the widgets behind them
// stay with their parent widget.
SorvoWorkspaceBarLayout::~SorvoWorkspaceBarLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void SorvoWorkspaceBarLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* SorvoWorkspaceBarLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* SorvoWorkspaceBarLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int SorvoWorkspaceBarLayout::oneRowWidth() const {
  int width = 0;
  for (const QLayoutItem* item : items_) width += item->sizeHint().width();
  // Two items of 200 and 150 need 200 + 150 + 2 * 14 + 10 = 388.
  if (items_.size() == 2) width += 2 * kRowSpacing + kMinimumGap;
  return width;
}

bool SorvoWorkspaceBarLayout::fitsOneRow(int width) const {
  const QMargins m = contentsMargins();
  return width - m.left() - m.right() >= oneRowWidth();
}

QSize SorvoWorkspaceBarLayout::sizeHint() const {
  const QMargins m = contentsMargins();
  int height = 0;
  for (const QLayoutItem* item : items_) height = std::max(height, item->sizeHint().height());
  return {oneRowWidth() + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize SorvoWorkspaceBarLayout::minimumSize() const {
  const QMargins m = contentsMargins();
  int width = 0;
  for (const QLayoutItem* item : items_) width = std::max(width, item->minimumSize().width());
  // The height belongs to this narrow width, so it is normally that of the stacked form.
  return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
}

int SorvoWorkspaceBarLayout::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  int height = 0;
  if (fitsOneRow(width)) {
    for (const QLayoutItem* item : items_) height = std::max(height, item->sizeHint().height());
  } else {
    for (const QLayoutItem* item : items_) height += item->sizeHint().height();
    if (items_.size() == 2) height += kStackSpacing;
  }
  return height + m.top() + m.bottom();
}

void SorvoWorkspaceBarLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  if (items_.isEmpty()) return;
  const QRect area = rect.marginsRemoved(contentsMargins());
  const int available = area.width();
  if (fitsOneRow(rect.width())) {
    // Picker at the leading edge, actions at the trailing edge, both
    // centred vertically.
    const QSize picker = items_.at(0)->sizeHint();
    items_.at(0)->setGeometry(
        QRect(area.left(), area.top() + (area.height() - picker.height()) / 2, picker.width(), picker.height()));
    if (items_.size() > 1) {
      const QSize actions = items_.at(1)->sizeHint();
      // QRect::right() is the last column inside, hence the + 1: an area from 0 to 399 puts
      // actions 150 wide at 250.
      items_.at(1)->setGeometry(QRect(area.right() + 1 - actions.width(),
                                      area.top() + (area.height() - actions.height()) / 2, actions.width(),
                                      actions.height()));
    }
    return;
  }
  int y = area.top();
  for (QLayoutItem* item : items_) {
    const QSize size = item->sizeHint();
    // An item wider than the area is narrowed to it; its hinted height stays, as heightForWidth
    // counted it.
    item->setGeometry(QRect(area.left(), y, std::min(size.width(), available), size.height()));
    y += size.height() + kStackSpacing;
  }
}
