// The microphone control against a real PulseAudio server with null
// sources, started by each test in its own folder.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/private_pulse_server.h"
#include "tarvik_ui/microphone_controller.h"

namespace {

using namespace std::chrono_literals;

// Server and mute calls are real, but the controller's clock is set by hand, so the confirmation
// period passes without waiting.
class PulseMicrophoneTest : public ::testing::Test {
 protected:
  // A failed assertion in SetUp keeps the test body from running, so no test goes on without a
  // server.
  void SetUp() override {
    ASSERT_TRUE(server.running()) << server.log().toStdString();
    controller = make(2000ms);
  }

  // The timeout limits how long the port waits for the server in real time; it has nothing to do
  // with the hand-set clock.
  std::unique_ptr<MicrophoneController> make(std::chrono::milliseconds timeout) {
    return std::make_unique<MicrophoneController>(
        makePulseMicrophonePort(server.address(), timeout), [this] { return now; }, [] { return false; });
  }

  // The test source's mute as pactl reads it.
  QString pactlMute(const char* source = "tarvik_test_mic") {
    QString out;
    // EXPECT and not ASSERT, because googletest's fatal assertions return without a value and do
    // not compile in a function that returns one.
    EXPECT_TRUE(server.pactl({QStringLiteral("get-source-mute"), QString::fromLatin1(source)}, &out));
    return out.trimmed();
  }

  // Declared before the controller so that it is destroyed after it, and the port is gone before
  // its server.
  PrivatePulseServer server;
  MicrophoneClock::time_point now{100s};
  std::unique_ptr<MicrophoneController> controller;
};

TEST_F(PulseMicrophoneTest, StateAndNameAreRead) {
  controller->refresh();
  EXPECT_EQ(controller->deviceName(), QStringLiteral("Tarvik Test Mic"));
  EXPECT_EQ(controller->isMuted(), false);
  EXPECT_TRUE(controller->canToggle());
  EXPECT_EQ(controller->status(), QStringLiteral("Default microphone unmuted"));

  // Another client makes this change, so the next refresh must ask the server again and not repeat
  // its last answer.
  ASSERT_TRUE(server.pactl({QStringLiteral("set-source-mute"), QStringLiteral("tarvik_test_mic"), QStringLiteral("1")}));
  controller->refresh();
  EXPECT_EQ(controller->isMuted(), true);
  EXPECT_EQ(controller->status(), QStringLiteral("Default microphone muted"));
}

TEST_F(PulseMicrophoneTest, AToggleIsConfirmed) {
  controller->refresh();
  ASSERT_TRUE(controller->toggle());
  // Checked right after the toggle and through a separate client: the write has reached the server
  // before confirmation begins.
  EXPECT_EQ(pactlMute(), QStringLiteral("Mute: yes"));
  now += 1600ms;
  controller->refresh();
  EXPECT_FALSE(controller->confirming());
  EXPECT_EQ(controller->status(), QStringLiteral("Default microphone muted"));
  EXPECT_FALSE(controller->lastActionError());

  ASSERT_TRUE(controller->toggle());
  EXPECT_EQ(pactlMute(), QStringLiteral("Mute: no"));
}

TEST_F(PulseMicrophoneTest, AToggleUndoneDuringTheWindowFails) {
  controller->refresh();
  ASSERT_TRUE(controller->toggle());
  // Plays the part of another program undoing the change; 400 ms later that is past the grace and
  // counts as a failure.
  ASSERT_TRUE(server.pactl({QStringLiteral("set-source-mute"), QStringLiteral("tarvik_test_mic"), QStringLiteral("0")}));
  now += 400ms;
  controller->refresh();
  EXPECT_FALSE(controller->confirming());
  EXPECT_EQ(controller->lastActionError(),
            QStringLiteral("The microphone did not keep the requested mute state. Use your call app’s mute control."));
  EXPECT_EQ(controller->status(), QStringLiteral("Default microphone unmuted"));
}

// The new default source was never muted, so the status reads unmuted while the error tells the
// user to check. The old source keeps the mute it was given.
TEST_F(PulseMicrophoneTest, TheDefaultSourceSwitchedDuringConfirmation) {
  controller->refresh();
  ASSERT_TRUE(controller->toggle());
  ASSERT_TRUE(server.pactl({QStringLiteral("set-default-source"), QStringLiteral("tarvik_other_mic")}));
  now += 400ms;
  controller->refresh();
  EXPECT_EQ(controller->lastActionError(), QStringLiteral("Default microphone changed. Check its mute state."));
  EXPECT_EQ(controller->deviceName(), QStringLiteral("Tarvik Other Mic"));
  EXPECT_EQ(controller->status(), QStringLiteral("Default microphone unmuted"));
  EXPECT_EQ(pactlMute("tarvik_test_mic"), QStringLiteral("Mute: yes")) << "only the first source was written";
}

// A lost server looks the same as a missing default device: the state becomes unknown and a toggle
// is refused with that text.
TEST_F(PulseMicrophoneTest, AStoppedServerGivesTheUnavailableText) {
  controller->refresh();
  ASSERT_TRUE(controller->canToggle());
  server.stop();
  controller->refresh();
  EXPECT_EQ(controller->status(), QStringLiteral("Default microphone unavailable"));
  EXPECT_EQ(controller->deviceName(), QStringLiteral("No default microphone"));
  EXPECT_FALSE(controller->isMuted());
  EXPECT_FALSE(controller->toggle());
  EXPECT_EQ(controller->lastActionError(), QStringLiteral("Default microphone unavailable"));
}

// The same controller is kept across the restart, so its port has to connect again by itself.
TEST_F(PulseMicrophoneTest, ARestartedServerIsFoundByTheNextRead) {
  controller->refresh();
  ASSERT_TRUE(controller->canToggle());
  ASSERT_TRUE(server.restart()) << server.log().toStdString();
  // Muting the source on the new server makes its answer differ from the unmuted state read
  // earlier, so a remembered value cannot pass.
  ASSERT_TRUE(server.pactl({QStringLiteral("set-source-mute"), QStringLiteral("tarvik_test_mic"), QStringLiteral("1")}));
  controller->refresh();
  EXPECT_EQ(controller->status(), QStringLiteral("Default microphone muted"));
  EXPECT_EQ(controller->deviceName(), QStringLiteral("Tarvik Test Mic"));
}

TEST_F(PulseMicrophoneTest, AStalledServerCountsAsUnavailableAndIsReadAgainOnceItAnswers) {
  // A short limit keeps the test quick, because the refresh during the pause has to wait it out.
  controller = make(300ms);
  controller->refresh();
  ASSERT_TRUE(controller->canToggle());
  server.pause();
  controller->refresh();
  EXPECT_EQ(controller->status(), QStringLiteral("Default microphone unavailable"));
  server.resume();
  // The port waits on a stalled server once per turn of the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  // The test runs no event loop of its own, so delivering the queued calls above stands in for one
  // turn; after it the port may ask the server again.
  controller->refresh();
  EXPECT_EQ(controller->status(), QStringLiteral("Default microphone unmuted"));
  EXPECT_EQ(controller->deviceName(), QStringLiteral("Tarvik Test Mic"));
}

}  // namespace
