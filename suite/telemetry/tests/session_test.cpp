#include <gtest/gtest.h>

#include "support/telemetry_child_process.h"
#include "support/telemetry_temp_folder.h"
#include "tarvik/defaults.h"
#include "tarvik/telemetry_session.h"

namespace {

constexpr const char* kApp = "com.example.app";
constexpr const char* kMarker = "tarvik.session.active.v1.com.example.app";
constexpr const char* kUpdate = "tarvik.update.pending.v1.com.example.app";

class TelemetrySessionTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return folder_ / "settings.json"; }
  TelemetryTempFolder folder_;
  TarvikDefaults defaults_{folder_ / "settings.json"};
};

TEST_F(TelemetrySessionTest, KeysCarryTheApplicationIdentifier) {
  TelemetrySession session(defaults_, kApp);
  EXPECT_EQ(session.markerKey(), kMarker);
  EXPECT_EQ(session.updateKey(), kUpdate);
}

TEST_F(TelemetrySessionTest, StartReportsAnUnfinishedPreviousRunAndSetsTheMarker) {
  struct Case {
    const char* name;
    std::optional<TarvikDefaults::Value> stored;
    bool unclean;
  };
  const Case kCases[] = {
      {"no marker", std::nullopt, false},
      {"marker true", TarvikDefaults::Value(true), true},
      {"marker false", TarvikDefaults::Value(false), false},
      {"marker text", TarvikDefaults::Value(std::string("true")), false},
      {"marker number", TarvikDefaults::Value(std::int64_t{1}), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TelemetryTempFolder folder;
    TarvikDefaults defaults(folder / "settings.json");
    if (c.stored) {
      ASSERT_TRUE(defaults.set(kMarker, *c.stored));
    }
    TelemetrySession session(defaults, kApp);
    EXPECT_EQ(session.start(true), c.unclean);
    EXPECT_EQ(defaults.getBool(kMarker), true);
  }
}

TEST_F(TelemetrySessionTest, SecondStartAnswersFalseAndLeavesTheMarkerAlone) {
  TelemetrySession session(defaults_, kApp);
  ASSERT_TRUE(defaults_.setBool(kMarker, true));
  EXPECT_TRUE(session.start(true));
  ASSERT_TRUE(defaults_.setBool(kMarker, false));
  EXPECT_FALSE(session.start(true));
  EXPECT_EQ(defaults_.getBool(kMarker), false);
}

TEST_F(TelemetrySessionTest, StartDisabledRemovesBothRecords) {
  ASSERT_TRUE(defaults_.setBool(kMarker, true));
  ASSERT_TRUE(defaults_.setString(kUpdate, "45"));
  TelemetrySession session(defaults_, kApp);
  EXPECT_FALSE(session.start(false));
  EXPECT_FALSE(defaults_.contains(kMarker));
  EXPECT_FALSE(defaults_.contains(kUpdate));
}

TEST_F(TelemetrySessionTest, SwitchFollowsTheUserAfterStartOnly) {
  TelemetrySession session(defaults_, kApp);
  session.setEnabled(true);  // before start: no marker yet
  EXPECT_FALSE(defaults_.contains(kMarker));
  session.recordUpdateInstallation("45");  // enabled even before start
  EXPECT_EQ(defaults_.getString(kUpdate), "45");

  session.start(true);
  session.setEnabled(false);
  EXPECT_FALSE(defaults_.contains(kMarker));
  EXPECT_FALSE(defaults_.contains(kUpdate));
  session.recordUpdateInstallation("46");
  EXPECT_FALSE(defaults_.contains(kUpdate));

  session.setEnabled(true);
  EXPECT_EQ(defaults_.getBool(kMarker), true);
}

TEST_F(TelemetrySessionTest, FinishRemovesOnlyTheMarker) {
  TelemetrySession session(defaults_, kApp);
  session.start(true);
  session.recordUpdateInstallation("1.2.3");
  session.finish();
  EXPECT_FALSE(defaults_.contains(kMarker));
  EXPECT_EQ(defaults_.getString(kUpdate), "1.2.3");
}

TEST_F(TelemetrySessionTest, OnlyValidVersionsAreRecorded) {
  struct Case {
    std::string version;
    bool valid;
  };
  const Case kCases[] = {
      {"45", true},          {"1.2.3", true},     {"0.10", true},       {std::string(64, '9'), true},
      {"1.2.3-beta", false}, {"v1.2", false},     {"1..2", false},      {".1", false},
      {"1.", false},         {"", false},         {" 1", false},        {std::string(65, '9'), false},
      {"\xd9\xa3", false},   // an Arabic-Indic digit is not a decimal digit here
  };
  TelemetrySession session(defaults_, kApp);
  session.start(true);
  ASSERT_TRUE(defaults_.setString(kUpdate, "earlier"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(TelemetrySession::isValidVersion(c.version), c.valid);
    ASSERT_TRUE(defaults_.setString(kUpdate, "earlier"));
    session.recordUpdateInstallation(c.version);
    EXPECT_EQ(defaults_.getString(kUpdate), c.valid ? c.version : "earlier");
  }
}

TEST_F(TelemetrySessionTest, ConsumingAlwaysRemovesTheRecord) {
  struct Case {
    const char* name;
    bool enabled;
    std::optional<TarvikDefaults::Value> recorded;
    std::string current;
    bool installed;
  };
  const Case kCases[] = {
      {"same build", true, TarvikDefaults::Value(std::string("45")), "45", true},
      {"other build", true, TarvikDefaults::Value(std::string("1.1")), "1.10", false},
      {"nothing recorded", true, std::nullopt, "45", false},
      {"record not a text", true, TarvikDefaults::Value(std::int64_t{45}), "45", false},
      {"disabled", false, TarvikDefaults::Value(std::string("45")), "45", false},
      {"current version empty", true, TarvikDefaults::Value(std::string("")), "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TelemetryTempFolder folder;
    TarvikDefaults defaults(folder / "settings.json");
    if (c.recorded) {
      ASSERT_TRUE(defaults.set(kUpdate, *c.recorded));
    }
    TelemetrySession session(defaults, kApp);
    session.start(c.enabled);
    if (c.recorded) {
      ASSERT_TRUE(defaults.set(kUpdate, *c.recorded));  // start(false) cleared it
    }
    EXPECT_EQ(session.consumeUpdateInstallation(c.current), c.installed);
    EXPECT_FALSE(defaults.contains(kUpdate));
    EXPECT_FALSE(session.consumeUpdateInstallation(c.current));
  }
}

TEST_F(TelemetrySessionTest, ClearRemovesThePendingUpdate) {
  TelemetrySession session(defaults_, kApp);
  session.start(true);
  session.recordUpdateInstallation("46");
  session.clearUpdateInstallation();
  EXPECT_FALSE(defaults_.contains(kUpdate));
}

// The real thing: a process that uses the library either finishes its
// session or is killed, and the next launch must tell the crash from the
// orderly end. How a termination signal becomes an orderly end is the
// application's own work, tested with the application's quit.
TEST_F(TelemetrySessionTest, NextLaunchSeesHowTheChildProcessEnded) {
  struct Case {
    const char* name;
    int signal;  // 0: the child finishes on its own
    bool uncleanNextTime;
  };
  constexpr Case kCases[] = {
      {"clean exit", 0, false},
      {"SIGKILL", SIGKILL, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TelemetryTempFolder folder;
    const std::string settings = (folder / "settings.json").string();
    {
      TelemetryChildProcess child({"session", settings, kApp, c.signal == 0 ? "finish" : "wait"});
      if (c.signal != 0) {
        ASSERT_NE(child.readUntil("ready\n").find("ready"), std::string::npos);
        child.signal(c.signal);
      }
      const int status = child.wait();
      if (c.signal == SIGKILL) {
        EXPECT_TRUE(WIFSIGNALED(status));
      } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      }
      EXPECT_EQ(child.output().substr(0, 10), "unclean=0\n");
    }
    TelemetryChildProcess next({"session", settings, kApp, "finish"});
    EXPECT_EQ(next.wait(), 0);
    EXPECT_EQ(next.output(), c.uncleanNextTime ? "unclean=1\n" : "unclean=0\n");
  }
}

}  // namespace
