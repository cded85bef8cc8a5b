#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "sorvo/error.h"

// How one piece of background work ended: a value, a cancellation, or a
// failure with the message the user sees.
template <class T>
struct SorvoTaskResult {
  std::optional<T> value;
  bool cancelled = false;
  std::string error;
};

// The pool background work runs on. Its threads mostly wait on files,
// sockets and child processes, so it is wider than the core count: a few
// runs held by slow servers must not queue a preview behind them. Never
// destroyed, so a quit does not wait for threads that are still winding
// down after their cancellation.
inline QThreadPool& sorvoBackgroundPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(64);
    return p;
  }();
  return *pool;
}

// Runs `work` on the background pool and hands its result to `done` on
// the main thread through a queued call. `done` is dropped when `owner` is
// gone by then. `work` must not touch main-thread state; every exception
// it throws becomes the result (cancellation first).
template <class T, class Work, class Done>
void sorvoRunInBackground(QObject* owner, Work work, Done done) {
  QPointer<QObject> guard(owner);
  sorvoBackgroundPool().start([guard, work = std::move(work), done = std::move(done)]() mutable {
    SorvoTaskResult<T> result;
    try {
      result.value.emplace(work());
    } catch (const SorvoCancelled&) {
      result.cancelled = true;
    } catch (const std::exception& e) {
      result.error = e.what();
    } catch (...) {
      result.error = "An unexpected error occurred.";
    }
    QMetaObject::invokeMethod(
        qApp,
        [guard, done = std::move(done), result = std::move(result)]() mutable {
          if (guard) done(std::move(result));
        },
        Qt::QueuedConnection);
  });
}
