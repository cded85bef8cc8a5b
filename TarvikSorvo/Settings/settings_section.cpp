#include "Settings/settings_section.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>

#include "tarvik_ui/plain_text.h"

SorvoSettingsSection::SorvoSettingsSection(const QString& title, QWidget* parent)
    : QGroupBox(TarvikPlainText::mnemonicFree(title), parent) {}

void SorvoSettingsSection::setAccessory(QWidget* accessory) {
  accessory_ = accessory;
  accessory->setParent(this);
  accessory->show();
  placeAccessory();
}

void SorvoSettingsSection::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  placeAccessory();
}

bool SorvoSettingsSection::event(QEvent* event) {
  const bool handled = QGroupBox::event(event);
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange ||
      event->type() == QEvent::LayoutRequest) {
    placeAccessory();
  }
  return handled;
}

void SorvoSettingsSection::placeAccessory() {
  if (!accessory_) return;
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  const QRect label = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
  const QSize size = accessory_->sizeHint();
  // Centred on the title line; the title line is at least as tall as the
  // accessory, which the top margin below makes room for.
  const int y = std::max(0, label.center().y() - size.height() / 2 + 1);
  accessory_->setGeometry(label.right() + 6, y, size.width(), size.height());
  const int needed = y + size.height() + 4;
  QMargins margins = contentsMargins();
  if (margins.top() < needed - label.bottom()) {
    // Room under the taller title line, so the first row never sits under
    // the accessory.
    margins.setTop(std::max(margins.top(), needed - label.bottom()));
    setContentsMargins(margins);
  }
  accessory_->raise();
}
