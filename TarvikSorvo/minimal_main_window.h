#pragma once

#include <QMainWindow>

#include <functional>

#include "sorvo_model.h"
#include "Settings/sorvo_settings.h"

class AppUpdates;
class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class SorvoEditor;

// A plain main window that drives the model until the home screen takes
// its place: the pipeline list, the failure banner, the notice, the
// read-only mark, buttons to add, remove and point a pipeline at its files,
// and the open draft's editor (SorvoEditor, a new one for each draft), which
// previews, saves and runs it. Every control tests touch has an objectName.
// Main thread only.
class SorvoMinimalMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit SorvoMinimalMainWindow(SorvoModel& model, QWidget* parent = nullptr);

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

 signals:
  void quitRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void render();
  // Builds the editor for the open draft, or drops it when the draft closed
  // or another one opened.
  void hostEditor();
  QPushButton* button(const QString& objectName, const QString& title, std::function<void()> action);

  SorvoModel& model_;
  bool trayAvailable_ = false;
  AppUpdates* updates_ = nullptr;
  QPointer<SorvoSettings> settings_;
  bool rendering_ = false;
  QListWidget* list_;
  QFrame* banner_;
  QLabel* failure_;
  QLabel* notice_;
  QLabel* readOnly_;
  QLabel* summary_;
  QAction* newAction_;
  QAction* saveAction_;
  QAction* settingsAction_;
  QAction* quitAction_;
  QPushButton* new_;
  QPushButton* example_;
  QPushButton* remove_;
  QPushButton* pickFile_;
  QPushButton* pickDestination_;
  QVBoxLayout* detail_;
  QPointer<SorvoEditor> editor_;
};
