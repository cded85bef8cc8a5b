#pragma once

#include <QWidget>

#include "tarvik_ui/launch_at_login.h"

class AppUpdates;
class QCheckBox;
class QLabel;
class QPushButton;

// The update buttons a settings page embeds, side by side in one row with
// no frame of their own: "Check for Updates…" (enabled while updates are
// available and the updater can check), "Update Settings…" (always), and,
// only while an update is held back, the host's "Close Sessions and
// Update…" and work-action buttons. `busy` is kept for the host and
// changes nothing shown. `updates` must outlive the view.
class CheckForAppUpdates : public QWidget {
  Q_OBJECT
 public:
  CheckForAppUpdates(AppUpdates& updates, bool busy, QWidget* parent = nullptr);

  bool busy() const { return busy_; }

 private:
  void render();

  AppUpdates& updates_;
  const bool busy_;
  QPushButton* check_;
  QPushButton* settings_;
  QPushButton* closeSessions_;
  QPushButton* workAction_;
};

// The content of the "Update Settings" window: the launch-at-login
// section, the "Updates" section (both switches, the check button, the
// status line, the held-back buttons, the note on installation) and the
// support footer.
class AppDistributionSettings : public QWidget {
  Q_OBJECT
 public:
  AppDistributionSettings(AppUpdates& updates, bool busy, const LaunchAtLoginEnvironment& install,
                          QWidget* parent = nullptr);

  bool busy() const { return busy_; }

 private:
  void render();

  AppUpdates& updates_;
  const bool busy_;
  QCheckBox* automaticChecks_;
  QCheckBox* automaticDownloads_;
  QPushButton* check_;
  QLabel* status_;
  QPushButton* closeSessions_;
  QPushButton* workAction_;
};

// A bar that tells of an update waiting for the host's work, with the
// host's work-action button; empty unless an update is held back and a
// work title is configured.
class PendingWorkUpdateNotice : public QWidget {
  Q_OBJECT
 public:
  explicit PendingWorkUpdateNotice(AppUpdates& updates, QWidget* parent = nullptr);

 private:
  void render();

  AppUpdates& updates_;
  QLabel* message_;
  QPushButton* button_;
};

// The same for open terminal sessions, with "Close Sessions and Update…";
// empty unless an update is held back and a confirmation is configured.
class PendingTerminalUpdateNotice : public QWidget {
  Q_OBJECT
 public:
  explicit PendingTerminalUpdateNotice(AppUpdates& updates, QWidget* parent = nullptr);

 private:
  void render();

  AppUpdates& updates_;
  QLabel* message_;
  QPushButton* button_;
};
