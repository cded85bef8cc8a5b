/*
 * Collects the shots that static registrations add and looks up widgets, actions and buttons by
 * objectName in the running application. The driver takes a sorted copy of the list, so the order
 * of registration does not matter. Lookups walk the current top-level widgets at each call, so a
 * window opened a moment ago is found too.
 */
#include "sorvo_shot.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>

#include <algorithm>
#include <tuple>

#include "main_window.h"

namespace {

std::vector<SorvoShot>& registry() {
  // A function-local static is built on first use, so registrations in other source files may run
  // before this file's own statics are set up.
  static std::vector<SorvoShot> shots;
  return shots;
}

}  // namespace

SorvoShotRegistration::SorvoShotRegistration(SorvoShot shot) { registry().push_back(std::move(shot)); }

std::vector<SorvoShot> sorvoRegisteredShots() {
  std::vector<SorvoShot> shots = registry();
  std::sort(shots.begin(), shots.end(), [](const SorvoShot& a, const SorvoShot& b) {
    return std::tie(a.window, a.state) < std::tie(b.window, b.state);
  });
  return shots;
}

SorvoShotScene::SorvoShotScene(SorvoAppParts& parts, QObject* parent) : QObject(parent), parts_(parts) {}

QWidget* SorvoShotScene::mainWindow() const { return &parts_.window; }

QList<QWidget*> SorvoShotScene::topLevels() const { return QApplication::topLevelWidgets(); }

QWidget* SorvoShotScene::topLevel(const QString& objectName) const {
  QWidget* hidden = nullptr;
  for (QWidget* top : topLevels()) {
    if (top->objectName() != objectName) continue;
    if (top->isVisible()) return top;
    // Remembers the first hidden match but keeps looking for a shown one.
    if (!hidden) hidden = top;
  }
  return hidden;
}

bool SorvoShotScene::trigger(const QString& actionObjectName) const {
  for (QWidget* top : topLevels()) {
    for (QAction* action : top->findChildren<QAction*>(actionObjectName)) {
      if (!action->isEnabled()) continue;
      action->trigger();
      return true;
    }
  }
  return false;
}

bool SorvoShotScene::click(const QString& buttonObjectName) const {
  auto* button = find<QAbstractButton>(buttonObjectName);
  if (!button || !button->isEnabled() || !button->isVisible()) return false;
  button->click();
  return true;
}
