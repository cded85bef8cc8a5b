/*
 * Opens the update settings window and makes the menu actions tied to AppUpdates. Actions carry
 * their kind as a dynamic property, which validateAction reads to decide whether the action may be
 * used. The check and pending-work actions re-evaluate themselves on the changed signal, so menus
 * need no refresh of their own.
 */
#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "tarvik_ui/plain_text.h"
#include "tarvik_ui/window_chrome.h"
#include "tarvik_updates/app_updates.h"
#include "tarvik_updates/update_views.h"

namespace {

enum class ActionKind { check, preferences, pendingWork };
constexpr char kKindProperty[] = "tarvikUpdateAction";

// A missing property would read as 0, the same as check, so validateAction tests for the property
// first.
ActionKind kindOf(const QAction* action) {
  return static_cast<ActionKind>(action->property(kKindProperty).toInt());
}

}  // namespace

void AppUpdates::showPreferences() {
  // Built on first use and kept, so the settings content is made once together with its window.
  if (!settingsWindow_) {
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                            Qt::CustomizeWindowHint);
    window->setObjectName(QStringLiteral("updateSettingsWindow"));
    window->setWindowTitle(QStringLiteral("Update Settings"));
    // Closing only hides it; the same window comes back next time.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new AppDistributionSettings(*this, false, environment_.install, window);
    tarvikWindowCanvas(content);
    layout->addWidget(content);
    window->setFixedSize(520, 540);
    TarvikWindowChrome::apply(window);
    // Centred after the fixed size is set, as the frame is measured here. Without a screen the
    // window stays where the system puts it.
    if (const QScreen* screen = QApplication::primaryScreen()) {
      QRect frame = window->frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      window->move(frame.topLeft());
    }
    settingsWindow_ = window;
  }
  settingsWindow_->show();
  settingsWindow_->raise();
  settingsWindow_->activateWindow();
}

QAction* AppUpdates::makeCheckAction(QObject* parent) {
  auto* action = new QAction(QStringLiteral("Check for Updates…"), parent);
  action->setObjectName(QStringLiteral("checkForUpdatesAction"));
  action->setProperty(kKindProperty, static_cast<int>(ActionKind::check));
  connect(action, &QAction::triggered, this, &AppUpdates::check);
  auto validate = [this, action] { action->setEnabled(validateAction(action)); };
  // The action is the receiver, so the connection ends with it and the lambda cannot run on a
  // deleted action. The direct call below sets the first state, before any signal.
  connect(this, &AppUpdates::changed, action, validate);
  validate();
  return action;
}

QAction* AppUpdates::makePreferencesAction(QObject* parent) {
  auto* action = new QAction(QStringLiteral("Update Settings…"), parent);
  action->setObjectName(QStringLiteral("updateSettingsAction"));
  action->setProperty(kKindProperty, static_cast<int>(ActionKind::preferences));
  connect(action, &QAction::triggered, this, &AppUpdates::showPreferences);
  return action;
}

QAction* AppUpdates::makePendingWorkAction(QObject* parent) {
  // Null when there is no title for the work action; callers have to check before adding it to a
  // menu.
  if (!workActionTitle_) return nullptr;
  auto* action = new QAction(TarvikPlainText::menuText(*workActionTitle_), parent);
  action->setObjectName(QStringLiteral("pendingWorkAction"));
  action->setProperty(kKindProperty, static_cast<int>(ActionKind::pendingWork));
  connect(action, &QAction::triggered, this, &AppUpdates::resolvePendingWork);
  auto follow = [this, action] {
    action->setVisible(hasPendingInstallation_);
    action->setEnabled(validateAction(action));
  };
  connect(this, &AppUpdates::changed, action, follow);
  follow();
  return action;
}

bool AppUpdates::validateAction(const QAction* action) const {
  // Actions made elsewhere have no kind and are not restricted here.
  if (!action->property(kKindProperty).isValid()) return true;
  switch (kindOf(action)) {
    case ActionKind::pendingWork:
      return hasPendingInstallation_ && workActionTitle_.has_value();
    case ActionKind::check:
      return available_ && canCheck_;
    case ActionKind::preferences:
      return true;
  }
  return true;
}
