#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

#include "background_task.h"

// Processes events until `done` holds; false after `ms` milliseconds.
inline bool appWaitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

// Waits (at most `ms`) for the background pool to run dry, then delivers the
// results its tasks posted: each task hands its result over with a queued
// call before it ends. False when the pool did not finish in time.
inline bool appDeliverBackgroundResults(int ms = 20000) {
  if (!sorvoBackgroundPool().waitForDone(ms)) return false;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  return true;
}
