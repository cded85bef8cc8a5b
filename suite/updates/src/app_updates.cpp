#include "tarvik_updates/app_updates.h"

#include <utility>

AppUpdates::AppUpdates(QObject* parent)
    : QObject(parent), status_(QStringLiteral("Updates are not published for this build yet.")) {}

void AppUpdates::start(BusyTest isBusy) {
  isBusy_ = std::move(isBusy);
  if (started_) return;
  started_ = true;
}
