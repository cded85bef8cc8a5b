/*
 * Reads and switches the mute state of the default microphone through a port, and emits changed()
 * when an operation leaves the published values different. The state is worked out in readState(),
 * which polling, refresh(), toggle() and stop() all go through. A mute request that the port
 * accepts is not yet a success: it becomes a verification, checked by a faster timer, that must
 * hold for a while. Until that is settled the mute state counts as unknown and toggle() refuses to
 * start another change.
 */
#include "tarvik_ui/microphone_controller.h"

#include <QTimer>

#include "running_process.h"
#include "tarvik/info_dictionary.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 1000ms;
constexpr auto kVerificationInterval = 200ms;
// Eight ticks of 200 ms reach 1600 ms, just past the 1500 ms needed to confirm, so the last tick
// can normally settle a change that held.
constexpr int kVerificationTicks = 8;
constexpr auto kTooEarlyToJudge = 300ms;
constexpr auto kConfirmedAfter = 1500ms;

const QString kDefaultName = QStringLiteral("Default microphone");
const QString kConfirming = QStringLiteral("Confirming microphone change…");

}  // namespace

bool microphoneOverrideAppRunning() {
  // The name is looked up once and kept; whether the process runs is asked again on each call.
  static const std::string name = infoValue(buildInfoDictionary(), "TarvikMicDropProcessName");
  return TarvikProcesses::isRunning(name);
}

// The order of the checks matters. A changed device or an unreadable state fails at once, even
// within the first 300 ms; only the value itself gets time to settle. For example, a wrong value
// is pending at 200 ms and failed at 400 ms, while the requested value is pending at 400 ms and
// confirmed from 1500 ms on.
MicrophoneMuteVerification::Result MicrophoneMuteVerification::evaluate(
    std::optional<MicrophoneDeviceId> currentDevice, std::optional<bool> muted, MicrophoneClock::time_point now) const {
  using Kind = Result::Kind;
  if (!currentDevice || *currentDevice != device)
    return {Kind::failed, QStringLiteral("Default microphone changed. Check its mute state.")};
  if (!muted)
    return {Kind::failed, QStringLiteral("Could not verify microphone mute. Use your call app’s mute control.")};
  const auto elapsed = now - startedAt;
  if (elapsed < kTooEarlyToJudge) return {Kind::pending, {}};
  if (*muted == requested) return {elapsed >= kConfirmedAfter ? Kind::confirmed : Kind::pending, {}};
  return {Kind::failed,
          QStringLiteral("The microphone did not keep the requested mute state. Use your call app’s mute control.")};
}

MicrophoneController::MicrophoneController(std::unique_ptr<MicrophonePort> port, Clock clock,
                                           std::function<bool()> overrideAppRunning, QObject* parent)
    : QObject(parent),
      port_(std::move(port)),
      clock_(std::move(clock)),
      overrideAppRunning_(std::move(overrideAppRunning)),
      deviceName_(kDefaultName),
      status_(QStringLiteral("Checking default microphone…")),
      pollTimer_(new QTimer(this)),
      verificationTimer_(new QTimer(this)) {
  pollTimer_->setInterval(kPollInterval);
  verificationTimer_->setInterval(kVerificationInterval);
  connect(pollTimer_, &QTimer::timeout, this, &MicrophoneController::refresh);
  connect(verificationTimer_, &QTimer::timeout, this, &MicrophoneController::verificationTick);
}

MicrophoneController::~MicrophoneController() = default;

bool MicrophoneController::watching() const { return pollTimer_->isActive(); }

void MicrophoneController::start() {
  if (pollTimer_->isActive()) return;
  // Read right away, since the timer first fires a full interval later.
  refresh();
  pollTimer_->start();
}

void MicrophoneController::stop() {
  const Published before = published();
  pollTimer_->stop();
  verificationTimer_->stop();
  // Dropped before the read, so that readState() reports the device as it is now and not the
  // confirming text.
  verification_.reset();
  readState();
  publishIfChanged(before);
}

void MicrophoneController::refresh() {
  const Published before = published();
  readState();
  publishIfChanged(before);
}

bool MicrophoneController::toggle() {
  if (verification_) return false;
  const Published before = published();
  lastActionError_.reset();
  readState();
  if (canToggle_ && isMuted_ && deviceId_) {
    QString failure;
    // The default is asked for again just before the write, so a switch of device since
    // readState() does not mute a microphone the user was not shown.
    const std::optional<MicrophoneDeviceId> current = port_->defaultInputDevice();
    const MicrophoneDeviceId device = *deviceId_;
    const bool requested = !*isMuted_;
    if (!current || *current != device) {
      failure = QStringLiteral("Default microphone changed. Try again.");
    } else if (port_->setMute(device, requested)) {
      verification_ = MicrophoneMuteVerification{device, requested, clock_()};
      isMuted_.reset();
      canToggle_ = false;
      status_ = kConfirming;
      verificationTicks_ = 0;
      verificationTimer_->start();
      publishIfChanged(before);
      return true;
    } else {
      failure = QStringLiteral("Could not change microphone mute");
    }
    readState();
    // Set after readState(), which writes its own status text. The next refresh replaces status_,
    // but lastActionError_ keeps the failure.
    status_ = failure;
  }
  // When toggling was not possible at all, status_ holds the reason that readState() found, and
  // that becomes the error.
  lastActionError_ = status_;
  publishIfChanged(before);
  return false;
}

void MicrophoneController::verificationTick() {
  ++verificationTicks_;
  // Another refresh, such as a poll, may have settled the verification between two ticks.
  if (!verification_) {
    verificationTimer_->stop();
    return;
  }
  refresh();
  // After the last tick a verification still pending is judged by later
  // refreshes (polling, stop() or the view's own call).
  if (verificationTicks_ >= kVerificationTicks || !verification_) verificationTimer_->stop();
}

MicrophoneController::Published MicrophoneController::published() const {
  return {isMuted_, deviceName_, status_, canToggle_, lastActionError_};
}

// The device id is not part of the comparison: a switch to another microphone with the same name
// and state emits nothing.
void MicrophoneController::publishIfChanged(const Published& before) {
  if (published() != before) emit changed();
}

void MicrophoneController::markUnavailable(const QString& text) {
  isMuted_.reset();
  canToggle_ = false;
  status_ = text;
}

std::optional<bool> MicrophoneController::readMute(MicrophoneDeviceId device) {
  const std::optional<int> value = port_->muteValue(device);
  // Anything other than 0 or 1 counts as unreadable, not as muted.
  if (!value || (*value != 0 && *value != 1)) return std::nullopt;
  return *value == 1;
}

void MicrophoneController::readState() {
  if (verification_) {
    const std::optional<MicrophoneDeviceId> current = port_->defaultInputDevice();
    const std::optional<bool> muted = readMute(verification_->device);
    const auto result = verification_->evaluate(current, muted, clock_());
    switch (result.kind) {
      case MicrophoneMuteVerification::Result::Kind::pending:
        isMuted_.reset();
        canToggle_ = false;
        status_ = kConfirming;
        return;
      case MicrophoneMuteVerification::Result::Kind::confirmed:
        // Leaves the switch and goes on to the ordinary read below, which fills in the state that
        // was held back.
        verification_.reset();
        break;
      case MicrophoneMuteVerification::Result::Kind::failed:
        verification_.reset();
        // The ordinary read below overwrites status_, so the failure is kept here. The check for
        // the overriding application runs only after a failed verification, and an empty function
        // counts as "not running".
        lastActionError_ = overrideAppRunning_ && overrideAppRunning_()
                               ? QStringLiteral(
                                     "The microphone change did not stay applied. Mic Drop is running and may "
                                     "override it. Quit Mic Drop to let Tarvik control mute, or use Mic Drop instead.")
                               : result.message;
        break;
    }
  }

  const std::optional<MicrophoneDeviceId> device = port_->defaultInputDevice();
  if (!device) {
    deviceId_.reset();
    deviceName_ = QStringLiteral("No default microphone");
    markUnavailable(QStringLiteral("Default microphone unavailable"));
    return;
  }
  deviceId_ = device;
  const std::optional<QString> name = port_->deviceName(*device);
  deviceName_ = name && !name->isEmpty() ? *name : kDefaultName;
  if (!port_->hasMute(*device)) {
    markUnavailable(QStringLiteral("This microphone does not support device mute"));
    return;
  }
  const std::optional<bool> muted = readMute(*device);
  if (!muted) {
    markUnavailable(QStringLiteral("Could not read microphone mute state"));
    return;
  }
  const std::optional<bool> settable = port_->isMuteSettable(*device);
  // The default may have changed during the reads above. Publishing them then would describe a
  // microphone that is no longer the default, so they are discarded until the next refresh.
  const std::optional<MicrophoneDeviceId> again = port_->defaultInputDevice();
  if (again == device) {
    isMuted_ = muted;
    // An unknown answer counts as not controllable.
    canToggle_ = settable.value_or(false);
    status_ = !canToggle_  ? QStringLiteral("Microphone mute cannot be controlled on this device")
              : *muted     ? QStringLiteral("Default microphone muted")
                           : QStringLiteral("Default microphone unmuted");
    return;
  }
  deviceId_.reset();
  deviceName_ = QStringLiteral("Default microphone changed");
  markUnavailable(QStringLiteral("Checking the new microphone…"));
}
