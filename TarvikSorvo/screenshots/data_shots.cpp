// The Data tab of the fixture's previewed example with its statistics open.

#include <QString>

#include "Data/sorvo_preview_view.h"
#include "Editor/sorvo_editor.h"
#include "sorvo_shot.h"
#include "tarvik_ui/disclosure_group.h"

namespace {

SorvoEditor* editor(SorvoShotScene& scene) { return scene.find<SorvoEditor>(QStringLiteral("editor")); }

TarvikDisclosureGroup* statistics(SorvoShotScene& scene) {
  return scene.find<TarvikDisclosureGroup>(QStringLiteral("previewStatistics"));
}

const SorvoShotRegistration dataStatistics({
    .window = QStringLiteral("data"),
    .state = QStringLiteral("statistics"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          SorvoEditor* e = editor(scene);
          if (!e) return settled(nullptr);
          e->setSelection(std::nullopt);
          // The tab has to be switched before the check below: isVisible() is true only while
          // every ancestor is shown too, so the group would fail it on a hidden tab.
          e->setTab(SorvoWorkspaceTab::data);
          TarvikDisclosureGroup* group = statistics(scene);
          if (!group || !group->isVisible()) return settled(nullptr);
          group->setExpanded(true);
          settled(scene.mainWindow());
        },
    .close =
        [](SorvoShotScene& scene) {
          // Both widgets are looked up again and checked, since open may have given up before
          // finding them. The group is folded before the tab changes, so the next visit starts
          // with it closed.
          if (TarvikDisclosureGroup* group = statistics(scene)) group->setExpanded(false);
          if (SorvoEditor* e = editor(scene)) e->setTab(SorvoWorkspaceTab::flow);
        },
});

}  // namespace
