#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "sorvo_delegate.h"

class QSocketNotifier;
class QWidget;

// Where a quit request came from. Only menu and tray quits can be called
// off by the user; a signal (logout, kill, Ctrl+C) and the updater's
// relaunch always go ahead.
enum class SorvoQuitOrigin { menu, signal, relaunch };

// The one way the application ends. Every quit request goes through
// requestQuit(): the first runs the delegate's orderly shutdown and ends the
// event loop when it is done; a second one ends it at once. Both run the
// will-terminate step (closing the usage session record) exactly once.
// Main thread only.
class SorvoQuitController : public QObject {
  Q_OBJECT

 public:
  // Called when an interactive quit finds the draft unsaved; `decide` is
  // then called with true to quit anyway or false to stay open.
  using UnsavedDraftPrompt = std::function<void(std::function<void(bool quit)> decide)>;

  SorvoQuitController(SorvoDelegate& delegate, QObject* parent = nullptr);
  ~SorvoQuitController() override;

  void setUnsavedDraftPrompt(UnsavedDraftPrompt prompt) { prompt_ = std::move(prompt); }
  // The window a default prompt is shown over.
  void setPromptParent(QWidget* parent) { promptParent_ = parent; }
  // The step run once right before the event loop ends.
  void setWillTerminate(std::function<void()> step) { willTerminate_ = std::move(step); }

  // SIGTERM, SIGINT and SIGHUP become quit requests (through a self-pipe, so
  // the handler does nothing but write one byte). False if the pipe or a
  // handler could not be set up.
  bool installSignalHandlers();

  void requestQuit(SorvoQuitOrigin origin);
  bool finished() const { return finished_; }

 signals:
  // Right before the event loop is told to end.
  void willTerminate();

 private:
  void onShutdownEnded(bool draftSaved);
  void finish();
  void showDefaultPrompt(std::function<void(bool)> decide);

  SorvoDelegate& delegate_;
  UnsavedDraftPrompt prompt_;
  QPointer<QWidget> promptParent_;
  std::function<void()> willTerminate_;
  SorvoQuitOrigin firstOrigin_ = SorvoQuitOrigin::menu;
  bool finished_ = false;
  QSocketNotifier* signalNotifier_ = nullptr;
};
