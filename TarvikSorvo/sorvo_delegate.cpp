/*
 * Starts the statistics and the updater, and answers quit requests in two steps:
 * applicationShouldTerminate() returns at once, and terminateReady() follows when the model has
 * finished.
 */
#include "sorvo_delegate.h"

#include <QTimer>

#include "suite_signals.h"

SorvoDelegate::SorvoDelegate(QObject* parent) : QObject(parent) {}

void SorvoDelegate::applicationDidFinishLaunching() {
  SorvoSuiteSignals::start();
  // The weak pointer covers a callback that outlives the delegate, which then counts as busy.
  QPointer<SorvoDelegate> self(this);
  updates_.start([self] { return !self || self->busy(); });
}

bool SorvoDelegate::busy() const { return !model_ || model_->updateBusy(); }

SorvoDelegate::TerminateReply SorvoDelegate::applicationShouldTerminate() {
  if (terminating_) return TerminateReply::now;
  terminating_ = true;
  if (!model_) {
    // Nothing to shut down; the reply still comes from the event loop.
    QTimer::singleShot(0, this, [this] { emit terminateReady(true); });
    return TerminateReply::later;
  }
  QPointer<SorvoModel> model = model_;
  // The shared handle lets the handler disconnect itself, so a second shutdown after
  // cancelTermination() does not emit twice.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(model, &SorvoModel::shutdownFinished, this, [this, connection](bool saved) {
    disconnect(*connection);
    emit terminateReady(saved);
  });
  model->shutdown();
  return TerminateReply::later;
}

void SorvoDelegate::cancelTermination() {
  terminating_ = false;
  if (model_) model_->resume();
}
