// The settings window, each tab, opened from the File menu.

#include <QTabWidget>

#include "sorvo_shot.h"

namespace {

// Opens the one settings window through "Settings…" and shows the tab
// that holds the page with `page` as objectName.
QWidget* openSettingsTab(SorvoShotScene& scene, const QString& page) {
  if (!scene.trigger(QStringLiteral("settingsAction"))) return nullptr;
  auto* tabs = scene.find<QTabWidget>(QStringLiteral("settingsTabs"));
  if (!tabs) return nullptr;
  for (int i = 0; i < tabs->count(); ++i) {
    QWidget* tab = tabs->widget(i);
    if (tab->objectName() == page || tab->findChild<QWidget*>(page)) {
      tabs->setCurrentIndex(i);
      return tabs->window();
    }
  }
  return nullptr;
}

const SorvoShotRegistration settingsGeneral({
    .window = QStringLiteral("settings"),
    .state = QStringLiteral("general"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          settled(openSettingsTab(scene, QStringLiteral("generalTab")));
        },
});

const SorvoShotRegistration settingsAI({
    .window = QStringLiteral("settings"),
    .state = QStringLiteral("ai"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          settled(openSettingsTab(scene, QStringLiteral("aiTab")));
        },
});

// The "Usage & privacy" popover of the support footer on the General tab,
// opened by its information button.
const SorvoShotRegistration privacyPopover({
    .window = QStringLiteral("usage-privacy"),
    .state = QStringLiteral("popover"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          if (!openSettingsTab(scene, QStringLiteral("generalTab")) ||
              !scene.click(QStringLiteral("privacyInfoButton"))) {
            return settled(nullptr);
          }
          settled(scene.topLevel(QStringLiteral("privacyDetails")));
        },
});

}  // namespace
