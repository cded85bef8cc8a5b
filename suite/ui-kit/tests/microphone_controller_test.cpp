/*
 * Checks how a microphone mute request is judged over time and what a controller publishes about
 * the default input device. The time rule is tested alone first; then the controller runs on an
 * in-memory port, a clock the tests set by hand and a flag for a competing program. A test changes
 * the port or the clock, calls a refresh or toggle, and compares status, error and recorded
 * writes. Only the polling and verification timer tests wait in real time. The last test looks up
 * running processes by name.
 */
#include "tarvik_ui/microphone_controller.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <map>

#include "running_process.h"

namespace {

using namespace std::chrono_literals;
using Kind = MicrophoneMuteVerification::Result::Kind;

// These texts are compared whole, both with the verdicts of the time rule and with the error the
// controller keeps, so a change of wording has to be made on both sides.
const QString kDidNotKeep =
    QStringLiteral("The microphone did not keep the requested mute state. Use your call app’s mute control.");
const QString kChanged = QStringLiteral("Default microphone changed. Check its mute state.");
const QString kUnverified = QStringLiteral("Could not verify microphone mute. Use your call app’s mute control.");
// Takes the place of kDidNotKeep when the controller's second callback reports that program as
// running. The verification table has no row for it, because evaluate gets only device, mute state
// and time.
const QString kMicDrop = QStringLiteral(
    "The microphone change did not stay applied. Mic Drop is running and may override it. Quit Mic Drop to let "
    "Tarvik control mute, or use Mic Drop instead.");

// Pins the time rule: the requested state is confirmed from 1.5 s on, while the opposite state is
// tolerated at 0.2 s and fails at 0.4 s. A changed device or an unreadable mute fails without any
// such grace.
TEST(MicrophoneMuteVerificationTest, EvaluateJudgesDeviceMuteAndTime) {
  const MicrophoneClock::time_point start{1000s};
  // The request under test is to mute device 0, made at start; each row's offset is added to that
  // moment.
  const MicrophoneMuteVerification verification{0, true, start};
  struct Case {
    const char* name;
    std::optional<MicrophoneDeviceId> device;
    std::optional<bool> muted;
    std::chrono::milliseconds after;
    Kind kind;
    QString message;
  };
  // The last row fixes the precedence: with both device and mute missing, the answer is the
  // changed-device text, so the device has to be judged before the mute state.
  const Case cases[] = {
      {"requested state at 0.2 s", 0u, true, 200ms, Kind::pending, {}},
      {"requested state at 0.4 s", 0u, true, 400ms, Kind::pending, {}},
      {"requested state at 1.5 s", 0u, true, 1500ms, Kind::confirmed, {}},
      {"requested state at 1.6 s", 0u, true, 1600ms, Kind::confirmed, {}},
      {"other state at 0.2 s", 0u, false, 200ms, Kind::pending, {}},
      {"other state at 0.4 s", 0u, false, 400ms, Kind::failed, kDidNotKeep},
      {"other state at 1.6 s", 0u, false, 1600ms, Kind::failed, kDidNotKeep},
      {"changed device", 3u, true, 1600ms, Kind::failed, kChanged},
      {"changed device early", 3u, true, 0ms, Kind::failed, kChanged},
      {"no device", std::nullopt, true, 400ms, Kind::failed, kChanged},
      {"unreadable mute", 0u, std::nullopt, 200ms, Kind::failed, kUnverified},
      {"no device and unreadable", std::nullopt, std::nullopt, 400ms, Kind::failed, kChanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = verification.evaluate(c.device, c.muted, start + c.after);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.message, c.message);
  }
}

// A sound server of plain fields. Device 0 is a real device, as on the
// real server.
class FakeMicrophonePort : public MicrophonePort {
 public:
  // The defaults describe a working, unmuted microphone, so a test sets only what differs. The
  // mute value is a raw integer: 0 and 1 are states, other numbers such as 2 or 5 count as
  // unreadable, and an empty optional is a failed read.
  struct Device {
    std::optional<QString> name = QStringLiteral("USB Mic");
    bool hasMute = true;
    std::optional<int> mute = 0;
    std::optional<bool> settable = true;
    bool acceptsWrites = true;
    // The state the device takes after a write; by default the one written.
    std::optional<int> afterWrite;
  };

  // The hook runs after counting but before the return, so a hook that switches the device on read
  // 2 already changes what read 2 returns.
  std::optional<MicrophoneDeviceId> defaultInputDevice() override {
    ++defaultReads;
    if (onDefaultRead) onDefaultRead(defaultReads);
    return defaultDevice;
  }
  // The count check comes first here and in the other accessors because operator[] on a map
  // inserts missing keys: asking for unknown device 9 would otherwise create a working microphone.
  std::optional<QString> deviceName(MicrophoneDeviceId id) override {
    return devices.count(id) ? devices[id].name : std::nullopt;
  }
  bool hasMute(MicrophoneDeviceId id) override { return devices.count(id) && devices[id].hasMute; }
  std::optional<int> muteValue(MicrophoneDeviceId id) override {
    return devices.count(id) ? devices[id].mute : std::nullopt;
  }
  std::optional<bool> isMuteSettable(MicrophoneDeviceId id) override {
    return devices.count(id) ? devices[id].settable : std::nullopt;
  }
  bool setMute(MicrophoneDeviceId id, bool muted) override {
    // Recorded before the write can be refused, so a test can tell a failed write (one entry) from
    // a toggle that never reached the device (no entry).
    writes.emplace_back(id, muted);
    if (!devices.count(id) || !devices[id].acceptsWrites) return false;
    devices[id].mute = devices[id].afterWrite.value_or(muted ? 1 : 0);
    return true;
  }

  std::map<MicrophoneDeviceId, Device> devices{{0, Device{}}};
  std::optional<MicrophoneDeviceId> defaultDevice = 0;
  // Runs on every read of the default device with the read's number, so a
  // test can switch the device in the middle of a refresh.
  std::function<void(int)> onDefaultRead;
  int defaultReads = 0;
  std::vector<std::pair<MicrophoneDeviceId, bool>> writes;
};

class MicrophoneControllerTest : public ::testing::Test {
 protected:
  // The raw pointer is taken before ownership moves into the controller, which leaves the tests a
  // way to change the fake afterwards.
  MicrophoneControllerTest() {
    auto owned = std::make_unique<FakeMicrophonePort>();
    port = owned.get();
    controller = std::make_unique<MicrophoneController>(
        std::move(owned), [this] { return now; }, [this] { return micDropRunning; });
  }

  // The controller reads this through a callback at each use, so adding to it moves the
  // controller's time. It is declared before the controller and therefore outlives it.
  MicrophoneClock::time_point now{5000s};
  bool micDropRunning = false;
  // Owned by the controller and valid only as long as the controller lives.
  FakeMicrophonePort* port;
  std::unique_ptr<MicrophoneController> controller;
};

// Construction alone must not touch the sound server; the placeholder texts stand until the first
// refresh or start.
TEST_F(MicrophoneControllerTest, StartsIdleAndReadsNothing) {
  EXPECT_EQ(controller->status(), QStringLiteral("Checking default microphone…"));
  EXPECT_EQ(controller->deviceName(), QStringLiteral("Default microphone"));
  // The mute state is an optional, so this checks that it is empty, meaning unknown. A known
  // unmuted state would be tested with a comparison to false.
  EXPECT_FALSE(controller->isMuted());
  EXPECT_FALSE(controller->canToggle());
  EXPECT_FALSE(controller->lastActionError());
  EXPECT_EQ(port->defaultReads, 0);
}

TEST_F(MicrophoneControllerTest, RefreshPublishesWhatTheDeviceReports) {
  using Device = FakeMicrophonePort::Device;
  struct Case {
    const char* name;
    std::function<void(FakeMicrophonePort&)> setUp;
    // Empty means the state is unknown, which differs from false. A device that cannot be set
    // still reports false here, with canToggle false.
    std::optional<bool> muted;
    bool canToggle;
    QString status;
    QString deviceName;
  };
  const QString unmuted = QStringLiteral("Default microphone unmuted");
  const QString uncontrolled = QStringLiteral("Microphone mute cannot be controlled on this device");
  const Case cases[] = {
      {"device 0 unmuted", [](auto&) {}, false, true, unmuted, QStringLiteral("USB Mic")},
      {"muted", [](auto& p) { p.devices[0].mute = 1; }, true, true, QStringLiteral("Default microphone muted"),
       QStringLiteral("USB Mic")},
      {"no device", [](auto& p) { p.defaultDevice.reset(); }, std::nullopt, false,
       QStringLiteral("Default microphone unavailable"), QStringLiteral("No default microphone")},
      {"default names an unknown device", [](auto& p) { p.defaultDevice = 9; }, std::nullopt, false,
       QStringLiteral("This microphone does not support device mute"), QStringLiteral("Default microphone")},
      {"no mute switch", [](auto& p) { p.devices[0].hasMute = false; }, std::nullopt, false,
       QStringLiteral("This microphone does not support device mute"), QStringLiteral("USB Mic")},
      {"unreadable mute", [](auto& p) { p.devices[0].mute.reset(); }, std::nullopt, false,
       QStringLiteral("Could not read microphone mute state"), QStringLiteral("USB Mic")},
      {"unexpected mute value", [](auto& p) { p.devices[0].mute = 2; }, std::nullopt, false,
       QStringLiteral("Could not read microphone mute state"), QStringLiteral("USB Mic")},
      {"not settable", [](auto& p) { p.devices[0].settable = false; }, false, false, uncontrolled,
       QStringLiteral("USB Mic")},
      {"settable query fails", [](auto& p) { p.devices[0].settable.reset(); }, false, false, uncontrolled,
       QStringLiteral("USB Mic")},
      {"no name", [](auto& p) { p.devices[0].name.reset(); }, false, true, unmuted,
       QStringLiteral("Default microphone")},
      {"empty name", [](auto& p) { p.devices[0].name = QString(); }, false, true, unmuted,
       QStringLiteral("Default microphone")},
      {"device switched during the read",
       [](auto& p) {
         p.devices[7] = Device{};
         // One refresh reads the default device twice, before and after the other queries. Here
         // read 1 gives 0 and read 2 gives 7, so the values gathered between them are dropped and
         // the change is reported instead.
         p.onDefaultRead = [&p](int read) {
           if (read == 2) p.defaultDevice = 7;
         };
       },
       std::nullopt, false, QStringLiteral("Checking the new microphone…"), QStringLiteral("Default microphone changed")},
      {"device gone during the read",
       [](auto& p) {
         p.onDefaultRead = [&p](int read) {
           // Losing the device between the two reads is reported as a change too, not as a missing
           // microphone.
           if (read == 2) p.defaultDevice.reset();
         };
       },
       std::nullopt, false, QStringLiteral("Checking the new microphone…"), QStringLiteral("Default microphone changed")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto owned = std::make_unique<FakeMicrophonePort>();
    c.setUp(*owned);
    MicrophoneController mic(std::move(owned), [this] { return now; }, [] { return false; });
    QSignalSpy changed(&mic, &MicrophoneController::changed);
    mic.refresh();
    EXPECT_EQ(mic.isMuted(), c.muted);
    EXPECT_EQ(mic.canToggle(), c.canToggle);
    EXPECT_EQ(mic.status(), c.status);
    EXPECT_EQ(mic.deviceName(), c.deviceName);
    EXPECT_FALSE(mic.lastActionError());
    EXPECT_EQ(changed.count(), 1);
    mic.refresh();
    // The two rows that switch during the read are exempt: their second refresh sees reads that
    // agree, so it publishes a new state and signals again.
    if (std::string_view(c.name).find("during") == std::string_view::npos) {
      EXPECT_EQ(changed.count(), 1) << "a second reading of the same state announces nothing";
    }
  }
}

// Each controller here toggles without an earlier refresh, so the toggle itself must read the
// device before deciding. The reason for a refusal appears both as the error and as the status.
TEST_F(MicrophoneControllerTest, ARefusedToggleSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(FakeMicrophonePort&)> setUp;
    QString error;
    size_t writes;
  };
  const Case cases[] = {
      {"no device", [](auto& p) { p.defaultDevice.reset(); }, QStringLiteral("Default microphone unavailable"), 0},
      {"not settable", [](auto& p) { p.devices[0].settable = false; },
       QStringLiteral("Microphone mute cannot be controlled on this device"), 0},
      {"unreadable mute", [](auto& p) { p.devices[0].mute.reset(); },
       QStringLiteral("Could not read microphone mute state"), 0},
      {"failed write", [](auto& p) { p.devices[0].acceptsWrites = false; },
       QStringLiteral("Could not change microphone mute"), 1},
      {"device switched before the write",
       [](auto& p) {
         p.devices[7] = FakeMicrophonePort::Device{};
         // Reads 1 and 2 belong to the refresh inside toggle and agree on device 0; read 3 is the
         // last check before writing. Finding 7 there stops the write, so neither device is
         // changed.
         p.onDefaultRead = [&p](int read) {
           if (read == 3) p.defaultDevice = 7;
         };
       },
       QStringLiteral("Default microphone changed. Try again."), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto owned = std::make_unique<FakeMicrophonePort>();
    FakeMicrophonePort* fake = owned.get();
    c.setUp(*owned);
    MicrophoneController mic(std::move(owned), [this] { return now; }, [] { return false; });
    EXPECT_FALSE(mic.toggle());
    EXPECT_EQ(mic.lastActionError(), c.error);
    EXPECT_EQ(mic.status(), c.error);
    EXPECT_FALSE(mic.confirming());
    EXPECT_EQ(fake->writes.size(), c.writes);
  }
}

// Follows one toggle from the write to its confirmation. While confirming, the state is withheld,
// although the fake device already holds the new value.
TEST_F(MicrophoneControllerTest, AToggleIsConfirmedOnlyAfterTheDeviceKeptIt) {
  controller->refresh();
  ASSERT_TRUE(controller->toggle());
  ASSERT_EQ(port->writes.size(), 1u);
  EXPECT_EQ(port->writes.front(), std::make_pair(MicrophoneDeviceId{0}, true));
  EXPECT_TRUE(controller->confirming());
  EXPECT_FALSE(controller->isMuted());
  EXPECT_FALSE(controller->canToggle());
  EXPECT_EQ(controller->status(), QStringLiteral("Confirming microphone change…"));
  EXPECT_FALSE(controller->lastActionError());

  // The refused second call leaves no error behind, since the first change is still under way and
  // has not failed.
  EXPECT_FALSE(controller->toggle()) << "refused while confirming";
  EXPECT_EQ(port->writes.size(), 1u);
  EXPECT_FALSE(controller->lastActionError());

  for (const auto after : {200ms, 400ms}) {
    // The offsets count from the toggle, so the second pass adds only the missing 200 ms: 0 + 200
    // = 200, then 200 + 200 = 400.
    now += after - (after == 400ms ? 200ms : 0ms);
    controller->refresh();
    EXPECT_TRUE(controller->confirming());
    EXPECT_EQ(controller->status(), QStringLiteral("Confirming microphone change…"));
  }
  // 400 + 1200 = 1600 ms after the toggle, past the 1.5 s the device must keep the state.
  now += 1200ms;
  controller->refresh();
  EXPECT_FALSE(controller->confirming());
  EXPECT_EQ(controller->isMuted(), true);
  EXPECT_EQ(controller->status(), QStringLiteral("Default microphone muted"));
  EXPECT_FALSE(controller->lastActionError());

  // A toggle asks for the opposite of the confirmed state, so after a mute it writes false.
  EXPECT_TRUE(controller->toggle());
  EXPECT_EQ(port->writes.back(), std::make_pair(MicrophoneDeviceId{0}, false));
}

// After a failed confirmation the error tells what became of the request, while the status shows
// what the current default device reports now.
TEST_F(MicrophoneControllerTest, AChangeThatDidNotStayEndsInItsText) {
  struct Case {
    const char* name;
    std::function<void(FakeMicrophonePort&)> meanwhile;
    bool micDrop;
    QString error;
    QString status;
  };
  const Case cases[] = {
      {"undone", [](auto& p) { p.devices[0].mute = 0; }, false, kDidNotKeep,
       QStringLiteral("Default microphone unmuted")},
      {"undone while Mic Drop runs", [](auto& p) { p.devices[0].mute = 0; }, true, kMicDrop,
       QStringLiteral("Default microphone unmuted")},
      {"device switched",
       [](auto& p) {
         p.devices[4] = FakeMicrophonePort::Device{};
         p.devices[4].name = QStringLiteral("Headset");
         // Device 0 stays muted, yet the status says unmuted because it describes device 4.
         p.defaultDevice = 4;
       },
       false, kChanged, QStringLiteral("Default microphone unmuted")},
      {"mute unreadable", [](auto& p) { p.devices[0].mute = 5; }, false, kUnverified,
       QStringLiteral("Could not read microphone mute state")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto owned = std::make_unique<FakeMicrophonePort>();
    FakeMicrophonePort* fake = owned.get();
    MicrophoneController mic(std::move(owned), [this] { return now; }, [&c] { return c.micDrop; });
    ASSERT_TRUE(mic.toggle());
    c.meanwhile(*fake);
    // 400 ms is past the grace for a contrary state, so the undone rows fail on this refresh
    // instead of staying pending.
    now += 400ms;
    mic.refresh();
    EXPECT_FALSE(mic.confirming());
    EXPECT_EQ(mic.lastActionError(), c.error);
    EXPECT_EQ(mic.status(), c.status);
  }
}

// Stopping drops the verdict instead of waiting for it. The clock has not moved since the toggle,
// so the muted status comes from a fresh reading, not from a confirmation.
TEST_F(MicrophoneControllerTest, StopEndsConfirmingAndReadsAfresh) {
  controller->start();
  EXPECT_TRUE(controller->watching());
  controller->start();
  // Two default reads make one refresh, so the first start accounts for both.
  EXPECT_EQ(port->defaultReads, 2) << "a second start reads nothing";
  ASSERT_TRUE(controller->toggle());
  controller->stop();
  EXPECT_FALSE(controller->watching());
  EXPECT_FALSE(controller->confirming());
  EXPECT_EQ(controller->status(), QStringLiteral("Default microphone muted"));
  EXPECT_FALSE(controller->lastActionError());
}

TEST_F(MicrophoneControllerTest, PollingFollowsTheDevice) {
  controller->start();
  ASSERT_EQ(controller->status(), QStringLiteral("Default microphone unmuted"));
  // Changed behind the controller's back without a write, as another program would do it; only
  // polling can notice.
  port->devices[0].mute = 1;
  QSignalSpy changed(controller.get(), &MicrophoneController::changed);
  // Runs the event loop until the signal arrives. The ten seconds are an upper limit for slow
  // machines, not the polling interval.
  ASSERT_TRUE(changed.wait(10000));
  EXPECT_EQ(controller->status(), QStringLiteral("Default microphone muted"));
}

// The controller is never started here, so the signal has to come from the timer that the toggle
// set going.
TEST_F(MicrophoneControllerTest, VerificationTicksJudgeTheChange) {
  controller->refresh();
  ASSERT_TRUE(controller->toggle());
  // Only the injected clock jumps; the timer still runs in real time, and its first refresh
  // already finds the period over.
  now += 1600ms;
  QSignalSpy changed(controller.get(), &MicrophoneController::changed);
  ASSERT_TRUE(changed.wait(10000)) << "the verification timer refreshes without polling";
  EXPECT_FALSE(controller->confirming());
  EXPECT_EQ(controller->status(), QStringLiteral("Default microphone muted"));
  EXPECT_FALSE(controller->watching());
}

TEST(RunningProcessTest, NamesAreMatchedByProgramOrKernelName) {
  struct Case {
    const char* name;
    bool running;
  };
  // The kernel keeps 15 bytes of a process name, so the 18-byte name is cut to one ending in
  // "_te". The 12-byte prefix equals neither form and must not match. The matching rows depend on
  // the test program's file name.
  const Case cases[] = {
      {"", false},
      {"sorvo_ui_kit_tests", true},  // this program, by its file name
      {"sorvo_ui_kit_te", true},     // the kernel's 15-byte name of it
      {"sorvo_ui_kit", false},
      {"tarvik-no-such-program", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TarvikProcesses::isRunning(c.name), c.running);
  }
}

}  // namespace
