#pragma once

#include <QObject>
#include <QPointer>

#include "sorvo_model.h"
#include "tarvik_updates/app_updates.h"

// The application's launch and quit handling. Exactly one exists for the
// life of the process. It owns the update service, holds the model weakly,
// and turns the first quit request into an orderly shutdown of the model.
// Main thread only.
class SorvoDelegate : public QObject {
  Q_OBJECT

 public:
  enum class TerminateReply { now, later };

  explicit SorvoDelegate(QObject* parent = nullptr);

  AppUpdates& updates() { return updates_; }
  // Attached as soon as the model exists (not when a window first shows),
  // so a quit always shuts down work the tray or the scheduler started.
  void setModel(SorvoModel* model) { model_ = model; }
  SorvoModel* model() const { return model_; }
  bool terminating() const { return terminating_; }

  // Once the event loop runs: starts usage statistics, then the updater
  // with the busy test.
  void applicationDidFinishLaunching();
  // Busy while no model is attached, else the model's updateBusy.
  bool busy() const;

  // The first request answers `later` and starts the shutdown, which ends
  // in terminateReady(); every later request answers `now`.
  TerminateReply applicationShouldTerminate();
  // The user kept the application open after a shutdown: new requests are
  // first requests again and the model resumes its work.
  void cancelTermination();

 signals:
  // The shutdown has ended; `draftSaved` is false when the open draft could
  // not be saved.
  void terminateReady(bool draftSaved);

 private:
  QPointer<SorvoModel> model_;
  AppUpdates updates_;
  bool terminating_ = false;
};
