#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "tarvik/event.h"
#include "tarvik/info_dictionary.h"
#include "tarvik_ui/launch_at_login.h"
#include "tarvik_updates/updater.h"

class QAction;
class QWidget;
class TarvikSignals;

// Where the service's usage events and the pending-update record go: the
// suite's usage-statistics front in the application, a recorder in tests.
class UpdateSignals {
 public:
  virtual ~UpdateSignals() = default;
  virtual void track(TarvikEvent event) = 0;
  virtual void recordUpdateInstallation(const QString& version) = 0;
  virtual void clearUpdateInstallation() = 0;
};

// The one-second wait of the installation gate; tests drive their own.
class UpdateGateClock {
 public:
  virtual ~UpdateGateClock() = default;
  // Runs `step` on the main thread after `delay`, unless `context` is gone.
  virtual void after(std::chrono::milliseconds delay, QObject* context, std::function<void()> step) = 0;
};

// Everything the service needs from outside; `forBuild` gives the running
// application's, tests fill in their own.
struct AppUpdatesEnvironment {
  InfoDictionary info;
  // The per-user install folder and the running program, as launch at
  // login knows them.
  LaunchAtLoginEnvironment install;
  std::filesystem::path cacheFolder;  // empty: $XDG_CACHE_HOME/<app id>/updates
  TarvikDefaults* defaults = nullptr;  // empty: the process's settings store
  HttpsFetch::Options transport;
  ArchiveInstall::Limits unpackLimits;
  std::shared_ptr<UpdateSignals> usageSignals;     // empty: the suite's shared front
  std::shared_ptr<UpdateGateClock> clock;      // empty: a main-thread timer
  std::function<std::unique_ptr<UpdaterUserDriver>()> makeUserDriver;  // empty: the standard dialogs
  std::function<bool(const std::string& program)> relaunch;            // empty: after this process ends

  static AppUpdatesEnvironment forBuild();
};

// The application's one update service. It decides once, at start, whether
// this build may update itself, mirrors the updater's switches, offers a
// check, holds a downloaded update back while the host is busy (asking
// again every second) and reports every outcome as one status line.
// Nothing is thrown to callers. Main thread only.
class AppUpdates : public QObject, public UpdaterDelegate {
  Q_OBJECT
  Q_PROPERTY(QString status READ status NOTIFY statusChanged)
  Q_PROPERTY(bool available READ available NOTIFY changed)
  Q_PROPERTY(bool canCheck READ canCheck NOTIFY changed)
  Q_PROPERTY(bool automaticChecks READ automaticChecks NOTIFY changed)
  Q_PROPERTY(bool automaticDownloads READ automaticDownloads NOTIFY changed)
  Q_PROPERTY(bool hasPendingInstallation READ hasPendingInstallation NOTIFY changed)

 public:
  // Asked on the main thread whenever the service must know whether the
  // host is busy (work running, unsaved changes).
  using BusyTest = std::function<bool()>;

  static constexpr char kNotPublished[] = "Updates are not published for this build yet.";
  static constexpr char kReviewBuild[] = "Updates are disabled in review builds.";
  static constexpr char kStarted[] = "Updates use the internet. App content is never included in update checks.";
  static constexpr char kCouldNotStart[] = "Updates could not start: ";
  static constexpr char kWaitingForWork[] = "Update ready. Waiting for active work to finish.";
  static constexpr char kWaitingForSessions[] =
      "Update ready. Waiting for open terminal and SSH sessions to close. An open connection may be idle.";
  static constexpr char kInstalling[] = "Installing update…";
  static constexpr char kUpToDate[] = "You’re up to date.";
  static constexpr char kPostponed[] = "Update installation postponed. You can check again when ready.";
  static constexpr char kNotInstalled[] = "The update was not installed. You can check for updates again.";

  // The running application's service (build table, settings store, the
  // suite's usage statistics).
  explicit AppUpdates(QObject* parent = nullptr);
  explicit AppUpdates(AppUpdatesEnvironment environment, QObject* parent = nullptr);
  ~AppUpdates() override;

  QString status() const { return message_; }
  bool available() const { return available_; }
  bool canCheck() const { return canCheck_; }
  bool automaticChecks() const { return automaticChecks_; }
  bool automaticDownloads() const { return automaticDownloads_; }
  bool hasPendingInstallation() const { return hasPendingInstallation_; }
  bool started() const { return started_; }
  // The updater controller, once start made one.
  UpdaterController* controller() const { return controller_; }

  // Every call replaces the stored test; only the first starts the service.
  void start(BusyTest isBusy);
  // The stored test's answer; busy when none is stored.
  bool hostIsBusy() const { return isBusy_ ? isBusy_() : true; }

  // A check the user asked for; only while available and able to check.
  void check();
  // Write the updater's switches; the mirrors follow the updater.
  void setAutomaticChecks(bool on);
  void setAutomaticDownloads(bool on);

  // Host hooks for suite applications that must finish something before
  // an update installs. This application configures neither.
  void configurePendingWorkAction(const QString& title, const QString& message, std::function<void()> action);
  std::optional<QString> pendingWorkActionTitle() const;
  void resolvePendingWork();
  void configureSessionClosureConfirmation(std::function<bool()> confirmation);
  bool canCloseSessionsForUpdate() const { return hasPendingInstallation_ && bool(sessionClosureConfirmation_); }
  void closeSessionsAndInstallUpdate();
  bool consumeSessionClosureApproval();
  bool hasSessionClosureConfirmation() const { return bool(sessionClosureConfirmation_); }
  std::optional<QString> workActionTitle() const { return workActionTitle_; }

  // The "Update Settings" window: made on first use, hidden on close and
  // shown again later.
  void showPreferences();
  QWidget* settingsWindow() const { return settingsWindow_.data(); }

  // Ready-made actions for a menu. The pending-work one exists only with a
  // configured work title, and hides itself while nothing is held back.
  QAction* makeCheckAction(QObject* parent);
  QAction* makePreferencesAction(QObject* parent);
  QAction* makePendingWorkAction(QObject* parent);
  // Whether an action made above may be triggered now.
  bool validateAction(const QAction* action) const;

  // The gate's clock, for tests that drive it.
  UpdateGateClock& gateClock() { return *clock_; }

 signals:
  void statusChanged();
  // Any published value changed (status included).
  void changed();
  // An installed update needs the application to quit; the new version
  // starts once this process has ended. The host quits through its one
  // quit path.
  void relaunchRequested();

 private:
  // The updater's side of the cycle (public through UpdaterDelegate, so
  // tests can play the updater).
  void didFindValidUpdate(const AppcastItem& item) override;
  void didDownloadUpdate(const AppcastItem& item) override;
  void willInstallUpdate(const AppcastItem& item) override;
  void didAbortWithError(const UpdaterError& error) override;
  void didFinishUpdateCycle(const UpdaterError* error) override;
  bool shouldPostponeRelaunchForUpdate(const AppcastItem& item, std::function<void()> install) override;
  std::vector<std::string> allowedSystemProfileKeys() override { return {}; }

  void setMessage(const QString& message);
  void setFlag(bool& field, bool value);
  void clearPendingInstallation();
  void release();
  void recheck(std::uint64_t generation);
  UpdateSignals& signalSink();

  AppUpdatesEnvironment environment_;
  bool available_ = false;
  bool canCheck_ = false;
  QString message_;
  bool automaticChecks_ = false;
  bool automaticDownloads_ = false;
  bool hasPendingInstallation_ = false;
  UpdaterController* controller_ = nullptr;
  QPointer<QWidget> settingsWindow_;
  bool started_ = false;
  BusyTest isBusy_;
  bool recheckRunning_ = false;
  std::function<void()> pendingInstallHandler_;
  std::uint64_t pendingGeneration_ = 1;
  std::function<bool()> sessionClosureConfirmation_;
  bool confirmingSessionClosure_ = false;
  bool sessionClosureApproved_ = false;
  std::function<void()> pendingWorkAction_;
  std::optional<QString> workActionTitle_;
  std::optional<QString> workWaitingMessage_;
  std::shared_ptr<UpdateGateClock> clock_;
};
