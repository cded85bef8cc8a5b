#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "sorvo_model.h"

class QMenu;
class QSystemTrayIcon;

// The tray icon and its menu: "Open Sorvo", one item per pipeline in
// library order (" · Running" while it runs), the schedule note and "Quit
// Sorvo". The menu is rebuilt whenever the library or the running set
// changes (from the event loop). Pipeline names are shown as plain text. Main thread only.
class SorvoTrayMenu : public QObject {
  Q_OBJECT

 public:
  SorvoTrayMenu(SorvoModel& model, QObject* parent = nullptr);
  ~SorvoTrayMenu() override;

  QMenu* menu() const { return menu_; }
  QSystemTrayIcon* icon() const { return icon_; }
  // Shows the icon when the desktop has a tray; false when it has none.
  bool show();

  // A menu text that shows `name` literally (an ampersand is no mnemonic).
  static QString plainMenuText(const QString& name);

 signals:
  void openRequested();
  void quitRequested();

 private:
  void scheduleRebuild();
  void rebuild();

  SorvoModel& model_;
  bool rebuildPending_ = false;
  QMenu* menu_;
  QSystemTrayIcon* icon_;
};
