/*
 * Runs the update cycle: feed check, question, download, unpacking, second question, switch to the
 * new version. Fetching and unpacking happen on one worker thread, which reports by posting steps
 * to the object's own thread, where the cycle state, delegate and driver are used. Steps and
 * replies carry the id of their cycle and are dropped when it is no longer current. A cycle ends
 * in finish, directly or through abort. start has to succeed first, since it sets the feed, the
 * key and the install folder.
 */
#include "tarvik_updates/updater.h"

#include <sys/stat.h>

#include <chrono>
#include <system_error>

#include "tarvik/defaults.h"
#include "tarvik_updater/archive_download.h"
#include "tarvik_updater/archive_install.h"
#include "tarvik_updater/feed_check.h"

namespace fs = std::filesystem;

// State of one check, made by begin and gone after finish; a null cycle_ means that none is
// running. The worker never touches it, so it needs no lock.
struct Updater::Cycle {
  std::uint64_t id = 0;
  bool userInitiated = false;
  std::optional<AppcastItem> item;
  // Set once and left set, so a second answer to the update question starts nothing.
  bool downloading = false;
  // True while an unpacked version is not yet in use; abort then removes it from the install
  // folder.
  bool unpacked = false;
  bool canceled = false;  // the user canceled; the worker's next report ends the cycle
};

namespace {

// Wall-clock time, because the value is stored and compared after a restart.
double secondsNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

UpdaterError unexpected(int code, const std::exception& failure) {
  return UpdaterError(code, std::string("The update failed: ") + failure.what());
}

}  // namespace

Updater::Updater(UpdaterSetup setup, UpdaterDelegate& delegate, std::unique_ptr<UpdaterUserDriver> driver,
                 QObject* parent)
    : QObject(parent), setup_(std::move(setup)), delegate_(delegate), driver_(std::move(driver)) {
  automaticTimer_.setSingleShot(true);
  connect(&automaticTimer_, &QTimer::timeout, this, [this] {
    if (!automaticallyChecksForUpdates()) return;
    // A check the user made meanwhile moved the day on.
    const double last = setup_.defaults ? setup_.defaults->getDouble(kLastCheckKey).value_or(0) : 0;
    // The extra second keeps a timer that fires slightly early from being sent round again.
    if (last + std::chrono::duration<double>(kCheckInterval).count() > secondsNow() + 1) {
      scheduleAutomaticCheck();
      return;
    }
    if (canCheckForUpdates()) {
      checkInBackground();
    } else {
      // A cycle runs (perhaps held back for the host): try again later.
      automaticTimer_.start(std::chrono::hours(1));
      return;
    }
    scheduleAutomaticCheck();
  });
}

Updater::~Updater() {
  // Joined before the members go, as the worker still posts to this object. Steps left in the
  // queue are dropped by Qt together with the receiver.
  worker_.request_stop();
  if (worker_.joinable()) worker_.join();
}

bool Updater::automaticallyChecksForUpdates() const {
  return setup_.defaults && setup_.defaults->getBool(kAutomaticChecksKey).value_or(false);
}

void Updater::setAutomaticallyChecksForUpdates(bool on) {
  if (!setup_.defaults || on == automaticallyChecksForUpdates()) return;
  if (!setup_.defaults->setBool(kAutomaticChecksKey, on)) return;
  emit automaticallyChecksForUpdatesChanged(on);
  scheduleAutomaticCheck();
}

bool Updater::automaticallyDownloadsUpdates() const {
  return setup_.defaults && setup_.defaults->getBool(kAutomaticDownloadsKey).value_or(false);
}

void Updater::setAutomaticallyDownloadsUpdates(bool on) {
  if (!setup_.defaults || on == automaticallyDownloadsUpdates()) return;
  if (!setup_.defaults->setBool(kAutomaticDownloadsKey, on)) return;
  emit automaticallyDownloadsUpdatesChanged(on);
}

bool Updater::sendsSystemProfile() const {
  return setup_.defaults && setup_.defaults->getBool(kSendsSystemProfileKey).value_or(false);
}

void Updater::setSendsSystemProfile(bool on) {
  if (setup_.defaults) setup_.defaults->setBool(kSendsSystemProfileKey, on);
}

// Returns nothing on success and on a repeated call. On an error started_ stays false, so start
// can be tried again.
std::optional<UpdaterError> Updater::start() {
  if (started_) return std::nullopt;
  decision_ = UpdateStart::decide(setup_.info);
  if (decision_.verdict != UpdateStart::Verdict::configured)
    return UpdaterError(UpdaterCode::notStartable, "This build has no valid update feed.");
  try {
    folder_ = InstallFolder::locate(setup_.installRoot, setup_.executable);
  } catch (const UpdaterError& error) {
    return error;
  }
  std::error_code error;
  fs::create_directories(setup_.cacheFolder, error);
  if (error || !fs::is_directory(setup_.cacheFolder))
    return UpdaterError(UpdaterCode::notStartable, "The download folder could not be made: " + error.message() + ".");
  ::chmod(setup_.cacheFolder.c_str(), 0700);
  ArchiveInstall::clearOldVersions(*folder_);
  if (setup_.defaults && !setup_.defaults->getDouble(kLastCheckKey))
    setup_.defaults->setDouble(kLastCheckKey, secondsNow());  // the first automatic check waits a day
  const bool before = canCheckForUpdates();
  started_ = true;
  setCanCheck(before);
  scheduleAutomaticCheck();
  return std::nullopt;
}

void Updater::scheduleAutomaticCheck() {
  automaticTimer_.stop();
  if (!started_ || !automaticallyChecksForUpdates()) return;
  const double last = setup_.defaults ? setup_.defaults->getDouble(kLastCheckKey).value_or(0) : 0;
  const double due = last + std::chrono::duration<double>(kCheckInterval).count();
  // Kept between zero and one interval. With an interval of a day, a last check 30 hours ago gives
  // -6 hours and so an immediate check; a stored time 10 days ahead, after the clock was set back,
  // gives 11 days, cut to one.
  const double wait = std::max(0.0, std::min(due - secondsNow(), std::chrono::duration<double>(kCheckInterval).count()));
  automaticTimer_.start(std::chrono::milliseconds(static_cast<std::int64_t>(wait * 1000)));
}

void Updater::setCanCheck(bool before) {
  if (canCheckForUpdates() != before) emit canCheckForUpdatesChanged(canCheckForUpdates());
}

void Updater::checkForUpdates() { begin(true); }
void Updater::checkInBackground() { begin(false); }

// May be called from the worker. Queued even on the same thread, so the step runs from the event
// loop and not inside the caller.
void Updater::post(std::function<void()> step) {
  QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void Updater::runWorker(std::function<void(std::stop_token)> work) {
  // One worker at a time. The wait is normally short, as the earlier one has posted its last
  // report before a new one is asked for.
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
  worker_ = std::jthread(std::move(work));
}

void Updater::begin(bool userInitiated) {
  if (!canCheckForUpdates()) return;
  const bool before = canCheckForUpdates();
  cycle_ = std::make_unique<Cycle>();
  cycle_->id = nextCycleId_++;
  cycle_->userInitiated = userInitiated;
  setCanCheck(before);
  // Written at the start, so a failed check also counts and is not repeated at once.
  if (setup_.defaults) setup_.defaults->setDouble(kLastCheckKey, secondsNow());
  const std::uint64_t id = cycle_->id;
  if (userInitiated) driver_->showChecking([this, id] { cancel(id); });
  const std::string feed = decision_.feedURL;
  const auto key = decision_.publicKey;
  const std::string build = infoValue(setup_.info, "CFBundleVersion");
  const HttpsFetch::Options transport = setup_.transport;
  runWorker([this, id, feed, key, build, transport](std::stop_token stop) {
    try {
      auto item = FeedCheck::newestUpdate(feed, key, build, transport, stop);
      post([this, id, item] {
        if (reportable(id)) onFeedChecked(item);
      });
    } catch (const UpdaterError& error) {
      post([this, id, error] {
        if (reportable(id)) abort(error);
      });
    } catch (const std::exception& failure) {
      post([this, id, error = unexpected(UpdaterCode::feedUnavailable, failure)] {
        if (reportable(id)) abort(error);
      });
    }
  });
}

void Updater::onFeedChecked(std::optional<AppcastItem> item) {
  if (!item) {
    // Finding nothing ends the cycle as an error, which abort turns into the up-to-date message
    // for a user's check and into silence for a background one.
    abort(UpdaterError(UpdaterCode::noUpdate, "You’re up to date."));
    return;
  }
  cycle_->item = *item;
  delegate_.didFindValidUpdate(*item);
  // A delegate callback may end the cycle, so the pointer is checked again.
  if (!cycle_) return;
  if (!cycle_->userInitiated && automaticallyDownloadsUpdates()) {
    download();
    return;
  }
  const std::uint64_t id = cycle_->id;
  std::string running = infoValue(setup_.info, "CFBundleShortVersionString");
  const std::string build = infoValue(setup_.info, "CFBundleVersion");
  // Version 2.1 with build 210 reads as 2.1 (210); without a short version it is just 210.
  running = running.empty() ? build : running + " (" + build + ")";
  driver_->showUpdateFound(*item, running, [this, id](UpdaterUserDriver::Choice choice) {
    if (!cycle_ || cycle_->id != id || cycle_->downloading) return;
    if (choice == UpdaterUserDriver::Choice::install) {
      download();
    } else {
      driver_->dismiss();
      // Declined before anything was downloaded: ends without an error, unlike a Later after
      // unpacking, which aborts and removes the version.
      finish(nullptr);
    }
  });
}

void Updater::download() {
  cycle_->downloading = true;
  const std::uint64_t id = cycle_->id;
  const AppcastItem item = *cycle_->item;
  // Shown before the worker starts, so a cancel always comes before the
  // worker's first report.
  driver_->showDownloadProgress(0, item.archiveLength, [this, id] { cancel(id); });
  const auto key = decision_.publicKey;
  const fs::path cache = setup_.cacheFolder;
  const HttpsFetch::Options transport = setup_.transport;
  const InstallFolder folder = *folder_;
  const ArchiveInstall::Limits limits = setup_.unpackLimits;
  runWorker([this, id, item, key, cache, transport, folder, limits](std::stop_token stop) {
    std::uint64_t shown = 0;
    const HttpsFetch::Progress progress = [this, id, &shown, total = item.archiveLength](std::uint64_t received) {
      // Posts once 64 KiB have come in since the last report, and at the end, to keep the event
      // queue short. With 16 KiB pieces, every fourth one is posted.
      if (received - shown >= 64 * 1024 || received == total) {
        shown = received;
        post([this, id, received, total] {
          // Does not use reportable, which would end a canceled cycle; a late progress step is
          // just dropped.
          if (cycle_ && cycle_->id == id && !cycle_->unpacked && !cycle_->canceled)
            driver_->showDownloadProgress(received, total, [this, id] { cancel(id); });
        });
      }
      return true;
    };
    fs::path archive;
    try {
      archive = ArchiveDownload::fetch(item, key, cache, transport, stop, progress);
      post([this, id] {
        if (reportable(id)) onDownloaded();
      });
      if (stop.stop_requested()) throw UpdaterError(UpdaterCode::installationCanceled, "The update was canceled.");
      ArchiveInstall::unpack(archive, folder, item.versionString, limits);
      std::error_code ignored;
      fs::remove(archive, ignored);
      post([this, id] {
        if (reportable(id)) onUnpacked();
      });
    } catch (const std::exception& failure) {
      std::error_code ignored;
      if (!archive.empty()) fs::remove(archive, ignored);
      // Keeps the code of a known error, which abort needs to tell a cancellation from a failure.
      const auto* known = dynamic_cast<const UpdaterError*>(&failure);
      UpdaterError error = known ? *known : unexpected(UpdaterCode::downloadFailed, failure);
      post([this, id, error] {
        if (reportable(id)) abort(error);
      });
    }
  });
}

// Not a plain test: for a canceled cycle it also ends the cycle. It has to run on the object's
// thread, before a worker's report is acted on.
bool Updater::reportable(std::uint64_t id) {
  if (!cycle_ || cycle_->id != id) return false;
  if (!cycle_->canceled) return true;
  abort(UpdaterError(UpdaterCode::installationCanceled, "The update was canceled."));
  return false;
}

void Updater::cancel(std::uint64_t id) {
  if (!cycle_ || cycle_->id != id || cycle_->unpacked) return;
  // The cycle is not ended here, since the worker may still be running; its next report does that
  // through reportable.
  cycle_->canceled = true;
  worker_.request_stop();
}

void Updater::onDownloaded() { delegate_.didDownloadUpdate(*cycle_->item); }

void Updater::onUnpacked() {
  cycle_->unpacked = true;
  const std::uint64_t id = cycle_->id;
  driver_->showReadyToInstall(*cycle_->item, [this, id](UpdaterUserDriver::Choice choice) {
    if (!cycle_ || cycle_->id != id) return;
    if (choice == UpdaterUserDriver::Choice::install) {
      relaunch(id);
    } else {
      driver_->dismiss();
      abort(UpdaterError(UpdaterCode::installationDeferred, "The update will not be installed now."));
    }
  });
}

void Updater::relaunch(std::uint64_t id) {
  // Shared by the copies of the block, so the delegate may keep it and call it repeatedly, yet it
  // acts once. The QPointer covers a call after this object is gone, the id a call after the cycle
  // has ended.
  auto once = std::make_shared<bool>(false);
  QPointer<Updater> self(this);
  std::function<void()> installBlock = [self, id, once] {
    if (!self || *once) return;
    *once = true;
    if (self->cycle_ && self->cycle_->id == id && self->cycle_->unpacked) self->install();
  };
  if (delegate_.shouldPostponeRelaunchForUpdate(*cycle_->item, installBlock)) {
    // Postponed: the cycle stays open with its unpacked version until the delegate calls the
    // block.
    driver_->dismiss();
    return;
  }
  installBlock();
}

void Updater::install() {
  const AppcastItem item = *cycle_->item;
  driver_->showInstalling();
  delegate_.willInstallUpdate(item);
  if (!cycle_) return;
  try {
    ArchiveInstall::switchCurrent(*folder_, item.versionString);
  } catch (const UpdaterError& error) {
    // unpacked is still true here, so abort removes the version that could not be switched to.
    abort(error);
    return;
  }
  cycle_->unpacked = false;  // in use now; an abort must not remove it
  // The new version starts once this process has ended; without that
  // arranged, quitting would only close the application, so it goes on
  // running and the new version starts next time.
  const bool armed = setup_.relaunch && setup_.relaunch(folder_->currentProgram().string());
  // The cycle is closed before the signal, so the delegate hears of its end before a relaunch is
  // requested.
  finish(nullptr);
  if (armed) emit relaunchRequested();
}

void Updater::abort(const UpdaterError& error) {
  if (!cycle_) return;
  if (cycle_->unpacked && cycle_->item) ArchiveInstall::removeVersion(*folder_, cycle_->item->versionString);
  cycle_->unpacked = false;
  // Outcomes the user chose get no message; a background cycle shows none for other errors either.
  const bool quiet = error.domain == kUpdaterErrorDomain &&
                     (error.code == UpdaterCode::installationCanceled || error.code == UpdaterCode::installationDeferred);
  if (!cycle_->userInitiated || quiet) {
    driver_->dismiss();
  } else if (error.domain == kUpdaterErrorDomain && error.code == UpdaterCode::noUpdate) {
    driver_->showUpToDate();
  } else {
    driver_->showError(error.what());
  }
  delegate_.didAbortWithError(error);
  finish(&error);
}

void Updater::finish(const UpdaterError* error) {
  if (!cycle_) return;
  const bool before = canCheckForUpdates();
  // Reset first, so the signal and the delegate see no running cycle.
  cycle_.reset();
  setCanCheck(before);
  delegate_.didFinishUpdateCycle(error);
}

// The updater is a child of the controller and is deleted with it.
UpdaterController::UpdaterController(UpdaterSetup setup, UpdaterDelegate& delegate,
                                     std::unique_ptr<UpdaterUserDriver> driver, QObject* parent)
    : QObject(parent), updater_(new Updater(std::move(setup), delegate, std::move(driver), this)) {}
