/*
 * Subscribes to logind's PrepareForSleep signal and passes on only its false value, sent after
 * resume, as woke().
 */
#include "wake_watcher.h"

SorvoWakeWatcher::SorvoWakeWatcher(QDBusConnection bus, QObject* parent) : QObject(parent) {
  if (!bus.isConnected()) return;
  // The slot is named by its signature, whose bool must match the signal's argument.
  watching_ = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                          QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                          SLOT(onPrepareForSleep(bool)));
}

void SorvoWakeWatcher::onPrepareForSleep(bool sleeping) {
  if (!sleeping) emit woke();
}
