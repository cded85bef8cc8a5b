/*
 * Decides whether the application runs as a regular one or as an accessory, from the windows the
 * port lists. Notifications and registrations queue one reconcile, which asks for the regular
 * policy while some counting window is visible or minimized and not marked as background. Holds
 * suspend that decision, and a counting window that becomes key loses its background mark.
 */
#include "tarvik_ui/dock_presence.h"

#include <algorithm>

namespace {

bool holds(const QList<QPointer<QObject>>& table, const QObject* object) {
  return object && std::any_of(table.begin(), table.end(), [object](const QPointer<QObject>& entry) {
           return entry.data() == object;
         });
}

// The tables hold their windows weakly: a freed window leaves a null entry,
// which is dropped here before the table grows.
void insert(QList<QPointer<QObject>>& table, QObject* object) {
  table.removeIf([](const QPointer<QObject>& entry) { return entry.isNull(); });
  if (object && !holds(table, object)) table.append(object);
}

}  // namespace

DockPresence::DockPresence(DockPresencePort& port, QObject* parent) : QObject(parent), port_(port) {}

DockPresence& DockPresence::shared() {
  static DockPresence* instance = new DockPresence(qtDockPresencePort());
  return *instance;
}

void DockPresence::start() {
  if (started_) return;
  started_ = true;
  QPointer<DockPresence> self(this);
  port_.observe([self](DockNotification notification, QObject* object) {
    if (!self) return;
    if (notification == DockNotification::windowDidBecomeKey)
      self->windowBecameKey(object);
    else
      self->schedule();
  });
  schedule();
}

void DockPresence::registerEditorWindow(QObject* window) {
  insert(registeredEditors_, window);
  schedule();
}

// Each caller gets its own id, so holds can overlap: with two out, reconcile leaves the policy
// alone until both are released.
QUuid DockPresence::retainActivationPolicy() {
  const QUuid id = QUuid::createUuid();
  activationHolds_.append(id);
  return id;
}

void DockPresence::releaseActivationPolicy(const QUuid& id) {
  if (activationHolds_.removeAll(id) > 0) schedule();
}

void DockPresence::prepareToShow() {
  if (port_.activationPolicy() != ActivationPolicy::regular) port_.setActivationPolicy(ActivationPolicy::regular);
}

// Marks the windows that count at this moment; one opened later carries no mark and brings the
// regular policy back.
void DockPresence::didChooseBackground() {
  if (!started_) return;
  for (const DockWindow& window : port_.windows())
    if (window.window && counts(window)) insert(backgroundWindows_, window.window);
  reconcile();
}

bool DockPresence::counts(const DockWindow& window) const {
  // A registered editor counts even as a panel or without a title; another window must be titled
  // and not a panel.
  return holds(registeredEditors_, window.window) || (!window.panel && window.titled);
}

void DockPresence::schedule() {
  // Several triggers before the event loop runs share one reconcile. The flag is cleared before
  // that reconcile, so a change made during it can queue another.
  if (pending_) return;
  pending_ = true;
  // The presence is the call's context: a queued call to a freed presence
  // is dropped by Qt.
  QMetaObject::invokeMethod(
      this,
      [this] {
        pending_ = false;
        reconcile();
      },
      Qt::QueuedConnection);
}

void DockPresence::reconcile() {
  if (!activationHolds_.isEmpty()) return;
  if (port_.isHidden()) return;
  ActivationPolicy wanted = ActivationPolicy::accessory;
  for (const DockWindow& window : port_.windows()) {
    // A window freed since the port listed it no longer counts.
    if (!window.window || !counts(window) || holds(backgroundWindows_, window.window)) continue;
    if (window.visible || window.minimized) {
      wanted = ActivationPolicy::regular;
      break;
    }
  }
  if (port_.activationPolicy() != wanted) port_.setActivationPolicy(wanted);
}

void DockPresence::windowBecameKey(QObject* object) {
  if (object) {
    for (const DockWindow& window : port_.windows()) {
      if (window.window.data() != object || !counts(window)) continue;
      // The mark must go before the queued reconcile runs, or that would skip this window and
      // could choose accessory again.
      backgroundWindows_.removeIf([object](const QPointer<QObject>& entry) { return entry.data() == object; });
      if (port_.activationPolicy() != ActivationPolicy::regular) port_.setActivationPolicy(ActivationPolicy::regular);
      break;
    }
  }
  schedule();
}
