#pragma once

#include <QMainWindow>

#include <functional>

#include "sorvo_model.h"

class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

// A plain main window that drives the model until the home screen takes
// its place: the pipeline list, the failure banner, the notice, the
// read-only mark and the buttons for the draft's whole road from the
// example to a published result. Every control tests touch has an
// objectName. Main thread only.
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

 signals:
  void quitRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void render();
  QPushButton* button(const QString& objectName, const QString& title, std::function<void()> action);

  SorvoModel& model_;
  bool trayAvailable_ = false;
  bool rendering_ = false;
  QListWidget* list_;
  QFrame* banner_;
  QLabel* failure_;
  QLabel* notice_;
  QLabel* readOnly_;
  QLabel* summary_;
  QAction* newAction_;
  QAction* saveAction_;
  QAction* quitAction_;
  QPushButton* new_;
  QPushButton* example_;
  QPushButton* save_;
  QPushButton* preview_;
  QPushButton* run_;
  QPushButton* cancel_;
  QPushButton* remove_;
  QPushButton* pickFile_;
  QPushButton* pickDestination_;
};
