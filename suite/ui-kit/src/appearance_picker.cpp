/*
 * Ties a labelled combo box to the stored appearance setting. A user's pick goes through changed()
 * into the setting, and the setting's own change signal runs refresh(), which selects the matching
 * row, so the box also follows changes made elsewhere. Both directions go through one table, in
 * which a row's position is its combo index.
 */
#include "tarvik_ui/appearance_picker.h"

#include <array>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "tarvik_ui/appearance.h"
#include "tarvik_ui/window_chrome.h"

namespace {

struct Item {
  const char* title;
  const char* value;
};
constexpr std::array<Item, 3> kItems{{{"System", "system"}, {"Light", "light"}, {"Dark", "dark"}}};

}  // namespace

AppearancePicker::AppearancePicker(AppearanceSetting& setting, QWidget* parent)
    : QWidget(parent), setting_(setting), menu_(new QComboBox(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QStringLiteral("Appearance"), this);
  layout->addWidget(label);
  layout->addStretch(1);
  menu_->setObjectName(QStringLiteral("appearanceMenu"));
  for (const auto& item : kItems) menu_->addItem(QString::fromLatin1(item.title));
  menu_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  menu_->setAccessibleName(QStringLiteral("Appearance"));
  menu_->setAccessibleDescription(QStringLiteral("Change the appearance of this app only"));
  label->setBuddy(menu_);
  tarvikControlFocus(menu_);
  layout->addWidget(menu_);

  // activated fires only for a choice made by the user, so the row set in refresh() is never
  // written back.
  connect(menu_, &QComboBox::activated, this, &AppearancePicker::changed);
  connect(&setting_, &AppearanceSetting::changed, this, &AppearancePicker::refresh);
  refresh();
}

void AppearancePicker::refresh() {
  const QString stored = setting_.read().value_or(QString());
  // Row 0, System, stays selected when nothing is stored or the stored text matches no row.
  int index = 0;
  for (int i = 0; i < static_cast<int>(kItems.size()); ++i)
    if (stored == QLatin1String(kItems[static_cast<size_t>(i)].value)) index = i;
  const QSignalBlocker block(menu_);
  menu_->setCurrentIndex(index);
  tarvikControlFocus(menu_);
}

void AppearancePicker::changed(int index) {
  // Guards the table lookup; a combo box can report -1 for no selection.
  if (index < 0 || index >= static_cast<int>(kItems.size())) return;
  setting_.write(QString::fromLatin1(kItems[static_cast<size_t>(index)].value));
}
