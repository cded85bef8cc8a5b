#pragma once

#include <QMainWindow>
#include <QPointer>

#include "sorvo_model.h"
#include "Settings/sorvo_settings.h"

class AppUpdates;
class QAction;
class SorvoHome;

// The application's main window "Tarvik Sorvo": the File menu (New
// Pipeline, Save Pipeline, Settings…, Quit Sorvo), the Help menu with the
// suite's feedback items, and the home as its content. Main thread only.
class SorvoMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit SorvoMainWindow(SorvoModel& model, QWidget* parent = nullptr);

  // Closing hides the window while a tray icon shows (the scheduler keeps
  // running); without a tray it only minimises, so the process never runs
  // invisibly.
  void setTrayAvailable(bool available) { trayAvailable_ = available; }
  // Shows, raises and activates the window.
  void bringForward();
  // The update service the settings window shows; without one it has no
  // update row. `updates` must outlive this window.
  void setUpdates(AppUpdates* updates) { updates_ = updates; }
  // "Settings…": builds the settings window on first use (with the model's
  // updateBusy of that moment, over the process's settings store), then
  // shows, raises and activates the one window.
  void openSettings();
  SorvoSettings* settingsWindow() const { return settings_; }
  SorvoHome* home() const { return home_; }

 signals:
  void quitRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void render();

  SorvoModel& model_;
  bool trayAvailable_ = false;
  AppUpdates* updates_ = nullptr;
  QPointer<SorvoSettings> settings_;
  SorvoHome* home_;
  QAction* newAction_;
  QAction* saveAction_;
  QAction* settingsAction_;
  QAction* quitAction_;
};
