#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tarvik/info_dictionary.h"
#include "tarvik_updater/appcast.h"
#include "tarvik_updater/archive_install.h"
#include "tarvik_updater/https_fetch.h"
#include "tarvik_updater/install_folder.h"
#include "tarvik_updater/update_error.h"
#include "tarvik_updater/update_start.h"

class TarvikDefaults;

// What the updater is told about its host. Each callback runs on the main
// thread; every cycle ends with didFinishUpdateCycle.
class UpdaterDelegate {
 public:
  virtual ~UpdaterDelegate() = default;
  virtual void didFindValidUpdate(const AppcastItem&) {}
  virtual void didDownloadUpdate(const AppcastItem&) {}
  virtual void willInstallUpdate(const AppcastItem&) {}
  virtual void didAbortWithError(const UpdaterError&) {}
  // `error` is null for a cycle that ended without one.
  virtual void didFinishUpdateCycle(const UpdaterError* /*error*/) {}
  // True to hold the relaunch that installs `item` back until `install`
  // is called (once; later calls do nothing).
  virtual bool shouldPostponeRelaunchForUpdate(const AppcastItem&, std::function<void()> /*install*/) {
    return false;
  }
  // The system details the host allows to be sent: none, ever.
  virtual std::vector<std::string> allowedSystemProfileKeys() { return {}; }
};

// What the user sees of a cycle. The updater calls these on the main
// thread and never waits for a reply; replies may come at any later time.
class UpdaterUserDriver {
 public:
  enum class Choice { install, later };
  virtual ~UpdaterUserDriver() = default;
  virtual void showChecking(std::function<void()> cancel) = 0;
  virtual void showUpToDate() = 0;
  virtual void showUpdateFound(const AppcastItem& item, const std::string& runningVersion,
                               std::function<void(Choice)> reply) = 0;
  virtual void showDownloadProgress(std::uint64_t received, std::uint64_t total, std::function<void()> cancel) = 0;
  virtual void showReadyToInstall(const AppcastItem& item, std::function<void(Choice)> reply) = 0;
  virtual void showInstalling() = 0;
  virtual void showError(const std::string& sentence) = 0;
  virtual void dismiss() = 0;
};

// Where the updater finds everything outside itself.
struct UpdaterSetup {
  InfoDictionary info;                  // feed, key, build numbers
  std::filesystem::path installRoot;    // the per-user install folder
  std::filesystem::path executable;     // the running program
  std::filesystem::path cacheFolder;    // downloads go here
  TarvikDefaults* defaults = nullptr;   // the two switches and the last check; must outlive the updater
  HttpsFetch::Options transport;
  ArchiveInstall::Limits unpackLimits;
  // Starts the given program once this process has ended; false when that
  // could not be arranged.
  std::function<bool(const std::string& program)> relaunch;
};

// The update cycle: checks the feed, asks the user, downloads, unpacks,
// waits for the host and installs by switching `current`, then asks the
// host to quit so the new version starts. Long steps run on a worker
// thread; every state change and callback happens on the main thread.
class Updater : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
  Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                 setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
  Q_PROPERTY(bool automaticallyDownloadsUpdates READ automaticallyDownloadsUpdates WRITE
                 setAutomaticallyDownloadsUpdates NOTIFY automaticallyDownloadsUpdatesChanged)

 public:
  static constexpr char kAutomaticChecksKey[] = "tarvik.update.automaticChecks.v1";
  static constexpr char kAutomaticDownloadsKey[] = "tarvik.update.automaticDownloads.v1";
  static constexpr char kSendsSystemProfileKey[] = "tarvik.update.sendsSystemProfile.v1";
  static constexpr char kLastCheckKey[] = "tarvik.update.lastCheck.v1";
  static constexpr std::chrono::hours kCheckInterval{24};

  Updater(UpdaterSetup setup, UpdaterDelegate& delegate, std::unique_ptr<UpdaterUserDriver> driver,
          QObject* parent = nullptr);
  ~Updater() override;

  // Started, and no cycle is running.
  bool canCheckForUpdates() const { return started_ && !cycle_; }
  bool automaticallyChecksForUpdates() const;
  void setAutomaticallyChecksForUpdates(bool on);
  bool automaticallyDownloadsUpdates() const;
  void setAutomaticallyDownloadsUpdates(bool on);
  // Stored only: nothing about the system is ever sent.
  bool sendsSystemProfile() const;
  void setSendsSystemProfile(bool on);

  bool started() const { return started_; }
  const std::optional<InstallFolder>& installFolder() const { return folder_; }
  UpdaterUserDriver& userDriver() { return *driver_; }

  // Nothing, or why the updater cannot run here.
  std::optional<UpdaterError> start();
  // A check the user asked for; ignored unless canCheckForUpdates.
  void checkForUpdates();
  // A check nobody is shown unless it finds something.
  void checkInBackground();

 signals:
  void canCheckForUpdatesChanged(bool can);
  void automaticallyChecksForUpdatesChanged(bool on);
  void automaticallyDownloadsUpdatesChanged(bool on);
  // `current` names the new version; the host should quit now.
  void relaunchRequested();

 private:
  struct Cycle;

  void begin(bool userInitiated);
  void onFeedChecked(std::optional<AppcastItem> item);
  void download();
  void onDownloaded();
  void onUnpacked();
  void offerInstall();
  void relaunch(std::uint64_t cycleId);
  void install();
  void abort(const UpdaterError& error);
  void finish(const UpdaterError* error);
  void runWorker(std::function<void(std::stop_token)> work);
  // True when a worker's report for cycle `id` may go on; a canceled cycle
  // ends here instead.
  bool reportable(std::uint64_t id);
  void cancel(std::uint64_t id);
  void post(std::function<void()> step);
  void scheduleAutomaticCheck();
  void setCanCheck(bool before);

  UpdaterSetup setup_;
  UpdaterDelegate& delegate_;
  std::unique_ptr<UpdaterUserDriver> driver_;
  UpdateStart::Decision decision_;
  std::optional<InstallFolder> folder_;
  bool started_ = false;
  std::unique_ptr<Cycle> cycle_;
  std::uint64_t nextCycleId_ = 1;
  std::jthread worker_;
  QTimer automaticTimer_;
};

// The updater made not started, with the host's delegate and the user
// driver; the application's one way to the updater.
class UpdaterController : public QObject {
  Q_OBJECT
 public:
  UpdaterController(UpdaterSetup setup, UpdaterDelegate& delegate, std::unique_ptr<UpdaterUserDriver> driver,
                    QObject* parent = nullptr);

  Updater& updater() { return *updater_; }
  std::optional<UpdaterError> startUpdater() { return updater_->start(); }
  void checkForUpdates() { updater_->checkForUpdates(); }

 private:
  Updater* updater_;
};

// The dialogs a user sees during a cycle: checking, up to date, a found
// update with its notes (Install or Later), download progress with Cancel,
// ready to install (Install and Relaunch or Later) and failures.
std::unique_ptr<UpdaterUserDriver> makeStandardUserDriver(const QString& applicationName);
