#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

class QTimer;

// One input device of the sound server. Every id is a real device (the
// server's index 0 included); "no device" is std::nullopt.
using MicrophoneDeviceId = std::uint32_t;

// The time the microphone control runs on; tests hand in their own.
using MicrophoneClock = std::chrono::steady_clock;

// What the control needs of the sound server: synchronous reads and one
// write, each answering within a bounded time (a read that takes longer
// counts as failed), so the main thread never waits on a stalled server.
// makePulseMicrophonePort() is the real one; tests use fakes.
class MicrophonePort {
 public:
  virtual ~MicrophonePort() = default;

  // The default input device; nothing when there is none or the read fails.
  virtual std::optional<MicrophoneDeviceId> defaultInputDevice() = 0;
  // The device's name; nothing when it has none or the read fails.
  virtual std::optional<QString> deviceName(MicrophoneDeviceId device) = 0;
  // Whether the device has a mute switch.
  virtual bool hasMute(MicrophoneDeviceId device) = 0;
  // The mute switch's raw value as the server reports it (0 unmuted, 1
  // muted, anything else unexpected); nothing when the read fails.
  virtual std::optional<int> muteValue(MicrophoneDeviceId device) = 0;
  // Whether the switch can be set; nothing when the query fails.
  virtual std::optional<bool> isMuteSettable(MicrophoneDeviceId device) = 0;
  // Sets the switch; true when the server accepted the change.
  virtual bool setMute(MicrophoneDeviceId device, bool muted) = 0;
};

// The sound server's default source through libpulse (which also serves
// PipeWire through pipewire-pulse). `server` is a server address as libpulse
// takes it ("unix:/path"); empty means the user's usual server. A server is
// never spawned. Each read and write waits at most `timeout`; after one
// times out, every further call fails at once until the event loop has
// turned, so one refresh waits at most once on a stalled server.
std::unique_ptr<MicrophonePort> makePulseMicrophonePort(
    const QString& server = {}, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

// Whether the program that would silently undo our mute changes is running,
// recognised by the process name this build names ("TarvikMicDropProcessName";
// never when the build names none).
bool microphoneOverrideAppRunning();

// One pending mute change, judged against what is read back afterwards.
struct MicrophoneMuteVerification {
  struct Result {
    enum class Kind { pending, confirmed, failed };
    Kind kind = Kind::pending;
    QString message;  // set when failed
    bool operator==(const Result&) const = default;
  };

  MicrophoneDeviceId device = 0;
  bool requested = false;
  MicrophoneClock::time_point startedAt;

  // Judges the change by the current default device and the mute read from
  // `this->device` now (nothing: unreadable). A pure function.
  Result evaluate(std::optional<MicrophoneDeviceId> currentDevice, std::optional<bool> muted,
                  MicrophoneClock::time_point now) const;
};

// Watches the default microphone, publishes whether it is muted and whether
// that can be changed, and toggles its mute, checking afterwards that the
// change stayed. Nothing is thrown: every failure ends as a published text.
// Main thread only; its timers are main-thread timers.
class MicrophoneController : public QObject {
  Q_OBJECT

 public:
  using Clock = std::function<MicrophoneClock::time_point()>;

  // Reads nothing until start() or refresh(). `port` must not be null and
  // is owned from now on. `overrideAppRunning` tells whether the program
  // that undoes mute changes runs.
  explicit MicrophoneController(std::unique_ptr<MicrophonePort> port, Clock clock = MicrophoneClock::now,
                                std::function<bool()> overrideAppRunning = microphoneOverrideAppRunning,
                                QObject* parent = nullptr);
  ~MicrophoneController() override;

  // Nothing while confirming or unreadable.
  std::optional<bool> isMuted() const { return isMuted_; }
  const QString& deviceName() const { return deviceName_; }
  // The one-line state text for the view.
  const QString& status() const { return status_; }
  bool canToggle() const { return canToggle_; }
  // The outcome of the last failed toggle or verification.
  const std::optional<QString>& lastActionError() const { return lastActionError_; }

  bool watching() const;
  bool confirming() const { return verification_.has_value(); }

  // Refreshes once and then every second; does nothing while watching.
  void start();
  // Ends watching and any confirming, then refreshes once.
  void stop();
  // Re-reads the default microphone and publishes its state.
  void refresh();
  // Writes the opposite mute state and starts confirming it; false when no
  // change was written (the reason is then in lastActionError()).
  bool toggle();

 signals:
  // Any published value changed; emitted once per operation, only on a
  // real change.
  void changed();

 private:
  struct Published {
    std::optional<bool> isMuted;
    QString deviceName;
    QString status;
    bool canToggle = false;
    std::optional<QString> lastActionError;
    bool operator==(const Published&) const = default;
  };

  Published published() const;
  void publishIfChanged(const Published& before);
  void readState();
  void markUnavailable(const QString& text);
  std::optional<bool> readMute(MicrophoneDeviceId device);
  void verificationTick();

  std::unique_ptr<MicrophonePort> port_;
  Clock clock_;
  std::function<bool()> overrideAppRunning_;

  std::optional<bool> isMuted_;
  QString deviceName_;
  QString status_;
  bool canToggle_ = false;
  std::optional<QString> lastActionError_;

  std::optional<MicrophoneDeviceId> deviceId_;
  QTimer* pollTimer_;
  QTimer* verificationTimer_;
  int verificationTicks_ = 0;
  std::optional<MicrophoneMuteVerification> verification_;
};
