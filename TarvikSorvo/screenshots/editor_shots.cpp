// The editor: each tab on the fixture's previewed and published example,
// and the workspace bar in its two-row form in a narrow window.

#include <QString>

#include "Editor/sorvo_editor.h"
#include "sorvo_model.h"
#include "sorvo_shot.h"

namespace {

SorvoEditor* editor(SorvoShotScene& scene) { return scene.find<SorvoEditor>(QStringLiteral("editor")); }

// Builds the open step for a shot that differs only in its tab. The tab is captured by value
// because the returned function runs long after this call has ended.
std::function<void(SorvoShotScene&, SorvoShotSettled)> onTab(SorvoWorkspaceTab tab) {
  return [tab](SorvoShotScene& scene, SorvoShotSettled settled) {
    SorvoEditor* e = editor(scene);
    if (!e) return settled(nullptr);
    e->setSelection(std::nullopt);
    e->setTab(tab);
    settled(scene.mainWindow());
  };
}

// Undoes whatever a shot in this file may have changed, so one close step serves them all. The
// size is restored even after shots that never touched it, which does no harm.
void reset(SorvoShotScene& scene) {
  if (SorvoEditor* e = editor(scene)) {
    e->setSelection(std::nullopt);
    e->setTab(SorvoWorkspaceTab::flow);
  }
  if (QWidget* window = scene.mainWindow()) window->resize(1240, 840);
}

const SorvoShotRegistration editorFlow({
    .window = QStringLiteral("editor"),
    .state = QStringLiteral("flow"),
    .open = onTab(SorvoWorkspaceTab::flow),
    .close = reset,
});

const SorvoShotRegistration editorData({
    .window = QStringLiteral("editor"),
    .state = QStringLiteral("data"),
    .open = onTab(SorvoWorkspaceTab::data),
    .close = reset,
});

const SorvoShotRegistration editorDataEmpty({
    .window = QStringLiteral("editor"),
    .state = QStringLiteral("data-empty"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          SorvoEditor* e = editor(scene);
          if (!e) return settled(nullptr);
          // An edited definition: no preview, "Preview required".
          e->insert(SorvoOperation::trim, 99);
          // Comes after the insert, so the shot has no stage selected whatever the insert did to
          // the selection.
          e->setSelection(std::nullopt);
          e->setTab(SorvoWorkspaceTab::data);
          settled(scene.mainWindow());
        },
    .close =
        [](SorvoShotScene& scene) {
          SorvoEditor* e = editor(scene);
          if (!e) return;
          // A copy taken before the removal, so the id passed on does not point into the list
          // being changed.
          const SorvoPipeline pipe = e->pipe().get();
          // If the draft had two rules, the inserted trim is the third and back() finds it. The
          // empty check is needed because back() on an empty list is undefined.
          if (!pipe.rules.empty()) e->removeStage(SorvoStage::rule(pipe.rules.back().id));
          reset(scene);
        },
});

const SorvoShotRegistration editorHistory({
    .window = QStringLiteral("editor"),
    .state = QStringLiteral("history"),
    .open = onTab(SorvoWorkspaceTab::history),
    .close = reset,
});

const SorvoShotRegistration editorNarrow({
    .window = QStringLiteral("editor"),
    .state = QStringLiteral("narrow-two-rows"),
    .open =
        [](SorvoShotScene& scene, SorvoShotSettled settled) {
          SorvoEditor* e = editor(scene);
          if (!e) return settled(nullptr);
          // A selected stage brings up the inspector beside the editor, which leaves the workspace
          // bar less than the 980 pixels of the window.
          e->setSelection(SorvoStage::destination());
          scene.mainWindow()->resize(980, 650);
          settled(scene.mainWindow());
        },
    .close = reset,
});

}  // namespace
