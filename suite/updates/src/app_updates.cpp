/*
 * Connects the host application to the updater: start() decides whether this build may update,
 * fills in the setup and mirrors the updater's switches, and the delegate callbacks turn each
 * cycle into a status line and usage events. When an update is ready to relaunch,
 * shouldPostponeRelaunchForUpdate either lets it go on or keeps its install handler until the host
 * is free. A held update leaves through release(), reached from the timed re-check or from a host
 * action, or is dropped when the cycle ends. pendingGeneration_ ties each waiting step to the hold
 * it was made for.
 */
#include "tarvik_updates/app_updates.h"

#include <QTimer>
#include <QWidget>

#include "tarvik_ui/shared_defaults.h"
#include "tarvik_ui/tarvik_signals.h"
#include "tarvik_updater/relaunch.h"

namespace {

class SharedSignals : public UpdateSignals {
 public:
  void track(TarvikEvent event) override { TarvikSignals::shared().track(event); }
  void recordUpdateInstallation(const QString& version) override {
    TarvikSignals::shared().recordUpdateInstallation(version);
  }
  void clearUpdateInstallation() override { TarvikSignals::shared().clearUpdateInstallation(); }
};

class TimerClock : public UpdateGateClock {
 public:
  void after(std::chrono::milliseconds delay, QObject* context, std::function<void()> step) override {
    // The context object ties the timer to the service: once that is destroyed, Qt no longer runs
    // the step, so a step may capture it by plain pointer.
    QTimer::singleShot(delay, context, std::move(step));
  }
};

std::filesystem::path cacheHome() {
  const QString value = qEnvironmentVariable("XDG_CACHE_HOME");
  // Relative values are invalid and ignored, as the base-directory rules say.
  if (value.startsWith(QLatin1Char('/'))) return value.toStdString();
  return (qEnvironmentVariable("HOME") + QStringLiteral("/.cache")).toStdString();
}

bool isOurs(const UpdaterError& error, int code) {
  return error.domain == kUpdaterErrorDomain && error.code == code;
}

}  // namespace

// Fills in only the build's info and install paths. The fields left empty get their defaults
// later, in the constructor, start() and signalSink().
AppUpdatesEnvironment AppUpdatesEnvironment::forBuild() {
  AppUpdatesEnvironment environment;
  environment.info = buildInfoDictionary();
  environment.install = LaunchAtLoginEnvironment::forBuild(environment.info);
  return environment;
}

AppUpdates::AppUpdates(QObject* parent) : AppUpdates(AppUpdatesEnvironment::forBuild(), parent) {}

AppUpdates::AppUpdates(AppUpdatesEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), message_(QString::fromUtf8(kNotPublished)) {
  clock_ = environment_.clock ? environment_.clock : std::make_shared<TimerClock>();
}

AppUpdates::~AppUpdates() {
  // Ends any wait of the gate; its steps are tied to this object as well.
  ++pendingGeneration_;
  // The QPointer is null if the window was never made or is already gone, and deleting null does
  // nothing.
  delete settingsWindow_.data();
  // The updater calls back into this object: it goes first, while this
  // object is still whole.
  delete controller_;
  controller_ = nullptr;
}

// The default sink is made on first use, so an environment that brings its own never touches the
// shared one.
UpdateSignals& AppUpdates::signalSink() {
  if (!environment_.usageSignals) environment_.usageSignals = std::make_shared<SharedSignals>();
  return *environment_.usageSignals;
}

void AppUpdates::setMessage(const QString& message) {
  if (message == message_) return;
  message_ = message;
  emit statusChanged();
  emit changed();
}

// Emits only on a real change, so callers can set a flag freely without causing needless updates.
void AppUpdates::setFlag(bool& field, bool value) {
  if (field == value) return;
  field = value;
  emit changed();
}

void AppUpdates::start(BusyTest isBusy) {
  // Stored before the started_ check, so a later call still replaces the test even though it
  // starts nothing.
  isBusy_ = std::move(isBusy);
  if (started_) return;
  // Set before the verdict: a build that is refused, or whose updater fails to start, is not tried
  // again by another call.
  started_ = true;

  const UpdateStart::Decision decision = UpdateStart::decide(environment_.info);
  if (decision.verdict == UpdateStart::Verdict::review) {
    setMessage(QString::fromUtf8(kReviewBuild));
    return;
  }
  // No valid feed or key: nothing to report, updates stay unavailable.
  if (decision.verdict == UpdateStart::Verdict::notPublished) return;

  UpdaterSetup setup;
  setup.info = environment_.info;
  setup.installRoot = environment_.install.userInstallFolder.toStdString();
  setup.executable = environment_.install.executable.toStdString();
  std::string id = infoValue(environment_.info, "CFBundleIdentifier");
  if (id.empty()) id = "tarvik";
  setup.cacheFolder = environment_.cacheFolder.empty() ? cacheHome() / id / "updates" : environment_.cacheFolder;
  setup.defaults = environment_.defaults ? environment_.defaults : &tarvikSharedDefaults();
  setup.transport = environment_.transport;
  setup.unpackLimits = environment_.unpackLimits;
  setup.relaunch = environment_.relaunch ? environment_.relaunch
                                         : [](const std::string& program) { return Relaunch::afterExit(program); };
  QString name = environment_.install.applicationName;
  if (name.isEmpty()) name = QStringLiteral("Tarvik");
  auto driver = environment_.makeUserDriver ? environment_.makeUserDriver() : makeStandardUserDriver(name);
  controller_ = new UpdaterController(std::move(setup), *this, std::move(driver), this);

  Updater& updater = controller_->updater();
  updater.setSendsSystemProfile(false);
  // Each mirror takes the current value at once, then every change.
  setFlag(canCheck_, updater.canCheckForUpdates());
  connect(&updater, &Updater::canCheckForUpdatesChanged, this, [this](bool on) { setFlag(canCheck_, on); });
  setFlag(automaticChecks_, updater.automaticallyChecksForUpdates());
  connect(&updater, &Updater::automaticallyChecksForUpdatesChanged, this,
          [this](bool on) { setFlag(automaticChecks_, on); });
  setFlag(automaticDownloads_, updater.automaticallyDownloadsUpdates());
  connect(&updater, &Updater::automaticallyDownloadsUpdatesChanged, this,
          [this](bool on) { setFlag(automaticDownloads_, on); });
  connect(&updater, &Updater::relaunchRequested, this, &AppUpdates::relaunchRequested);

  // The connections above must exist by now. canCheckForUpdates() is false until the updater has
  // started, so canCheck_ can turn true only through the signal.
  if (const auto failure = controller_->startUpdater()) {
    setMessage(QString::fromUtf8(kCouldNotStart) + QString::fromStdString(failure->what()));
    signalSink().track(TarvikEvent::updateFailed);
    // The controller stays, but available_ is still false, so check() does nothing.
    return;
  }
  setFlag(available_, true);
  setMessage(QString::fromUtf8(kStarted));
}

void AppUpdates::check() {
  if (!available_ || !canCheck_ || !controller_) return;
  controller_->checkForUpdates();
}

// Leaves automaticChecks_ alone; the mirror moves when the updater reports the change. Without a
// controller the call has no effect.
void AppUpdates::setAutomaticChecks(bool on) {
  if (controller_) controller_->updater().setAutomaticallyChecksForUpdates(on);
}

void AppUpdates::setAutomaticDownloads(bool on) {
  if (controller_) controller_->updater().setAutomaticallyDownloadsUpdates(on);
}

// The gate.

void AppUpdates::clearPendingInstallation() {
  pendingInstallHandler_ = nullptr;
  setFlag(hasPendingInstallation_, false);
  // A waiting re-check or host action that holds the old generation ends.
  ++pendingGeneration_;
}

void AppUpdates::release() {
  // Taken out first, because clearPendingInstallation() empties the member. The hold is then
  // already over when the handler runs, so calls it makes back into this object find nothing
  // pending.
  std::function<void()> handler = std::move(pendingInstallHandler_);
  clearPendingInstallation();
  setMessage(QString::fromUtf8(kInstalling));
  // Installing and quitting start within this same turn of the main loop,
  // so nothing (a scheduled run) can start between the last "not busy"
  // answer and the installation.
  if (handler) handler();
}

bool AppUpdates::shouldPostponeRelaunchForUpdate(const AppcastItem&, std::function<void()> install) {
  // Ends an earlier hold first, so its waiting re-check can't release the new handler. An approval
  // given for that hold is dropped as well.
  clearPendingInstallation();
  sessionClosureApproved_ = false;
  // False tells the updater to go on at once; the install callback is then not kept.
  if (!hostIsBusy()) return false;
  pendingInstallHandler_ = std::move(install);
  setFlag(hasPendingInstallation_, true);
  if (sessionClosureConfirmation_) {
    setMessage(QString::fromUtf8(kWaitingForSessions));
  } else if (workWaitingMessage_) {
    setMessage(*workWaitingMessage_);
  } else {
    setMessage(QString::fromUtf8(kWaitingForWork));
  }
  // Read after the clear above, which raised it. From 1, the first hold gets 2 and schedules
  // recheck(2); if a second one replaces it, the number becomes 3 and recheck(2) stops at its
  // first line.
  const std::uint64_t generation = pendingGeneration_;
  // Even with no delay, the first re-check is left to the clock, so with the timer clock the
  // handler never runs inside the updater's own call.
  clock_->after(std::chrono::milliseconds(0), this, [this, generation] { recheck(generation); });
  return true;
}

void AppUpdates::recheck(std::uint64_t generation) {
  if (!hasPendingInstallation_ || pendingGeneration_ != generation) return;
  // A host action may run its own event loop, for instance in a dialog, and this timer can fire
  // there. While confirmingSessionClosure_ is set the re-check only waits another second, so it
  // can't install underneath that action.
  if (confirmingSessionClosure_ || hostIsBusy()) {
    clock_->after(std::chrono::seconds(1), this, [this, generation] { recheck(generation); });
    return;
  }
  if (hasPendingInstallation_ && pendingInstallHandler_) release();
}

void AppUpdates::didFindValidUpdate(const AppcastItem&) { signalSink().track(TarvikEvent::updateFound); }

void AppUpdates::didDownloadUpdate(const AppcastItem&) { signalSink().track(TarvikEvent::updateDownloaded); }

void AppUpdates::willInstallUpdate(const AppcastItem& item) {
  signalSink().recordUpdateInstallation(QString::fromStdString(item.versionString));
}

void AppUpdates::didAbortWithError(const UpdaterError& error) {
  clearPendingInstallation();
  sessionClosureApproved_ = false;
  // Withdraws the record willInstallUpdate() may have made, since this installation did not
  // happen.
  signalSink().clearUpdateInstallation();
  // "No update" arrives as an error too, but counts as a good result; neither it nor a postponed
  // installation is tracked as a failure.
  if (isOurs(error, UpdaterCode::noUpdate)) {
    setMessage(QString::fromUtf8(kUpToDate));
  } else if (isOurs(error, UpdaterCode::installationCanceled) || isOurs(error, UpdaterCode::installationDeferred)) {
    setMessage(QString::fromUtf8(kPostponed));
  } else {
    setMessage(QString::fromUtf8(kNotInstalled));
    signalSink().track(TarvikEvent::updateFailed);
  }
}

void AppUpdates::didFinishUpdateCycle(const UpdaterError* error) {
  // Read before the clear resets it. A hold still open when the cycle ends without an error was
  // never released, so the status says postponed. After an abort the flag is already false and the
  // abort's message stays.
  const bool wasHeld = hasPendingInstallation_;
  clearPendingInstallation();
  sessionClosureApproved_ = false;
  if (wasHeld && error == nullptr) setMessage(QString::fromUtf8(kPostponed));
}

// Host hooks.

void AppUpdates::configurePendingWorkAction(const QString& title, const QString& message,
                                            std::function<void()> action) {
  workActionTitle_ = title;
  workWaitingMessage_ = message;
  pendingWorkAction_ = std::move(action);
  emit changed();
}

std::optional<QString> AppUpdates::pendingWorkActionTitle() const {
  // The title is offered only during a hold, though it may have been configured long before.
  if (!hasPendingInstallation_) return std::nullopt;
  return workActionTitle_;
}

void AppUpdates::resolvePendingWork() {
  if (!hasPendingInstallation_ || confirmingSessionClosure_ || !pendingWorkAction_) return;
  // The action may let the event loop run, and the hold can end or be replaced meanwhile. The
  // number is compared afterwards, so only the hold the user acted on is released here.
  const std::uint64_t generation = pendingGeneration_;
  confirmingSessionClosure_ = true;
  pendingWorkAction_();
  // If the host is still busy, nothing is lost: the hold stays and the one-second re-check goes
  // on.
  if (hasPendingInstallation_ && pendingGeneration_ == generation && !hostIsBusy() && pendingInstallHandler_) {
    confirmingSessionClosure_ = false;
    release();
    return;
  }
  confirmingSessionClosure_ = false;
}

void AppUpdates::configureSessionClosureConfirmation(std::function<bool()> confirmation) {
  sessionClosureConfirmation_ = std::move(confirmation);
  emit changed();
}

void AppUpdates::closeSessionsAndInstallUpdate() {
  if (!hasPendingInstallation_ || confirmingSessionClosure_ || !sessionClosureConfirmation_) return;
  const std::uint64_t generation = pendingGeneration_;
  confirmingSessionClosure_ = true;
  const bool busy = hostIsBusy();
  // The user is asked only while the host is busy; with nothing open, installation goes ahead
  // without a question. A refusal keeps the update held.
  if (busy && !sessionClosureConfirmation_()) {
    confirmingSessionClosure_ = false;
    return;
  }
  // Approval is recorded only if there was something to close. It must be set before release(),
  // whose handler can lead straight to the host quitting, and release() leaves it standing.
  if (hasPendingInstallation_ && pendingGeneration_ == generation) sessionClosureApproved_ = busy;
  confirmingSessionClosure_ = false;
  if (hasPendingInstallation_ && pendingInstallHandler_) release();
}

// Hands out an approval once: the first call returns true and resets it, the next returns false
// until the user confirms again.
bool AppUpdates::consumeSessionClosureApproval() {
  const bool approved = sessionClosureApproved_;
  sessionClosureApproved_ = false;
  return approved;
}
