#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/telemetry_child_process.h"
#include "support/telemetry_temp_folder.h"
#include "tarvik/defaults.h"

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

mode_t modeOf(const fs::path& path) {
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class DefaultsTest : public ::testing::Test {
 protected:
  fs::path file() const { return folder_ / "com.example.app" / "settings.json"; }
  TelemetryTempFolder folder_;
};

TEST_F(DefaultsTest, TypedGettersAnswerOnlyForTheirOwnJSONType) {
  TarvikDefaults d(file());
  ASSERT_TRUE(d.setBool("flag", true));
  ASSERT_TRUE(d.setInteger("count", 42));
  ASSERT_TRUE(d.setDouble("ratio", 2.0));
  ASSERT_TRUE(d.setString("name", "true"));

  struct Case {
    const char* key;
    bool isBool, isInteger, isDouble, isString;
  };
  constexpr Case kCases[] = {
      {"flag", true, false, false, false},
      {"count", false, true, true, false},  // an integer is also a JSON number
      {"ratio", false, false, true, false},
      {"name", false, false, false, true},  // the text "true" is no Boolean
      {"absent", false, false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(d.getBool(c.key).has_value(), c.isBool);
    EXPECT_EQ(d.getInteger(c.key).has_value(), c.isInteger);
    EXPECT_EQ(d.getDouble(c.key).has_value(), c.isDouble);
    EXPECT_EQ(d.getString(c.key).has_value(), c.isString);
  }
  EXPECT_EQ(d.getDouble("count"), 42.0);
  EXPECT_EQ(d.getString("name"), "true");
}

TEST_F(DefaultsTest, ValuesAndTypesSurviveANewProcess) {
  {
    TarvikDefaults d(file());
    ASSERT_TRUE(d.setBool("flag", false));
    ASSERT_TRUE(d.setInteger("count", -9007199254740993));  // not exact as a double
    ASSERT_TRUE(d.setDouble("whole", 3.0));
    ASSERT_TRUE(d.setDouble("ratio", 0.1));
    ASSERT_TRUE(d.setString("text", "a \"quoted\" / caf\xc3\xa9 \\ line"));
    ASSERT_TRUE(d.setString("number text", "12"));
  }
  TelemetryChildProcess child({"dump", file().string(), "flag", "count", "whole", "ratio", "text", "number text",
                               "absent"});
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.output(),
            "flag=bool:false\n"
            "count=integer:-9007199254740993\n"
            "whole=double:3\n"
            "ratio=double:0.10000000000000001\n"
            "text=string:a \"quoted\" / caf\xc3\xa9 \\ line\n"
            "number text=string:12\n"
            "absent=absent\n");
}

TEST_F(DefaultsTest, FileIsPrivateSortedAndPrettyPrinted) {
  TarvikDefaults d(file());
  ASSERT_TRUE(d.setString("b", "x/y"));
  ASSERT_TRUE(d.setBool("a", true));
  ASSERT_TRUE(d.setDouble("c", 1.5));
  EXPECT_EQ(readText(file()), "{\n  \"a\" : true,\n  \"b\" : \"x\\/y\",\n  \"c\" : 1.5\n}");
  EXPECT_EQ(modeOf(file()), 0600u);
  EXPECT_EQ(modeOf(file().parent_path()), 0700u);
  ASSERT_TRUE(d.remove("a"));
  ASSERT_TRUE(d.remove("b"));
  ASSERT_TRUE(d.remove("c"));
  EXPECT_EQ(readText(file()), "{\n\n}");
  // No temporary files are left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(DefaultsTest, ExistingFolderKeepsItsModeAndExistingFileBecomesPrivate) {
  fs::create_directories(file().parent_path());
  chmod(file().parent_path().c_str(), 0755);
  writeText(file(), "{\"kept\": 1}");
  chmod(file().c_str(), 0644);
  TarvikDefaults d(file());
  EXPECT_EQ(d.getInteger("kept"), 1);
  ASSERT_TRUE(d.setBool("new", true));
  EXPECT_EQ(modeOf(file().parent_path()), 0755u);
  EXPECT_EQ(modeOf(file()), 0600u);
  EXPECT_EQ(TarvikDefaults(file()).getInteger("kept"), 1);
}

TEST_F(DefaultsTest, UnreadableFileReadsAsEmptyAndIsKeptAsideBeforeTheFirstWrite) {
  struct Case {
    const char* name;
    std::string content;
  };
  const Case kCases[] = {
      {"garbage", "not json at all"},
      {"truncated", "{\"a\": tru"},
      {"array", "[true, false]"},
      {"bare value", "true"},
      {"empty file", ""},
      {"invalid UTF-8", "{\"a\": \"\xff\"}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TelemetryTempFolder folder;
    const fs::path path = folder / "settings.json";
    writeText(path, c.content);
    TarvikDefaults d(path);
    EXPECT_FALSE(d.contains("a"));
    EXPECT_EQ(readText(path), c.content) << "reading must not touch the file";
    EXPECT_FALSE(d.keptAside().has_value());

    ASSERT_TRUE(d.setBool("fresh", true));
    ASSERT_EQ(d.keptAside(), folder / "settings.json.corrupt");
    EXPECT_EQ(readText(folder / "settings.json.corrupt"), c.content);
    EXPECT_EQ(TarvikDefaults(path).getBool("fresh"), true);
  }
}

TEST_F(DefaultsTest, KeepingAsideNeverReplacesAnEarlierCopy) {
  const fs::path path = folder_ / "settings.json";
  writeText(folder_ / "settings.json.corrupt", "first");
  writeText(path, "second");
  TarvikDefaults d(path);
  ASSERT_TRUE(d.setInteger("n", 1));
  EXPECT_EQ(d.keptAside(), folder_ / "settings.json.corrupt.2");
  EXPECT_EQ(readText(folder_ / "settings.json.corrupt"), "first");
  EXPECT_EQ(readText(folder_ / "settings.json.corrupt.2"), "second");
}

TEST_F(DefaultsTest, OtherJSONValuesAreKeptWhenTheFileIsRewritten) {
  const fs::path path = folder_ / "settings.json";
  writeText(path, R"({"list": [1, "two", null], "nested": {"x": true}, "nothing": null,)"
                  R"( "huge": 18446744073709551615, "flag": true})");
  TarvikDefaults d(path);
  EXPECT_TRUE(d.contains("list"));
  EXPECT_FALSE(d.getString("list").has_value());
  EXPECT_FALSE(d.getInteger("huge").has_value());
  ASSERT_TRUE(d.setBool("flag", false));
  TarvikDefaults again(path);
  EXPECT_EQ(again.value("list"), TarvikDefaults::Value(TarvikDefaults::Other{R"([1,"two",null])"}));
  EXPECT_EQ(again.value("nested"), TarvikDefaults::Value(TarvikDefaults::Other{R"({"x":true})"}));
  EXPECT_EQ(again.value("nothing"), TarvikDefaults::Value(TarvikDefaults::Other{"null"}));
  EXPECT_EQ(again.value("huge"), TarvikDefaults::Value(TarvikDefaults::Other{"18446744073709551615"}));
  EXPECT_EQ(again.getBool("flag"), false);
}

TEST_F(DefaultsTest, RefusedValuesChangeNothing) {
  TarvikDefaults d(file());
  ASSERT_TRUE(d.setDouble("x", 1.0));
  EXPECT_FALSE(d.setDouble("x", std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(d.setDouble("x", std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(d.setString("x", "\xc3"));
  EXPECT_FALSE(d.setBool("\xff", true));
  EXPECT_FALSE(d.set("x", TarvikDefaults::Other{"[1,"}));
  EXPECT_EQ(d.getDouble("x"), 1.0);
  EXPECT_EQ(TarvikDefaults(file()).getDouble("x"), 1.0);
}

TEST_F(DefaultsTest, FailedWriteKeepsThePreviousValueAndTellsNoObserver) {
  // A regular file where the settings folder belongs: the write must fail.
  writeText(folder_ / "blocked", "");
  TarvikDefaults d(folder_ / "blocked" / "settings.json");
  int heard = 0;
  d.addObserver([&heard](const std::string&) { ++heard; });
  EXPECT_FALSE(d.setBool("flag", true));
  EXPECT_FALSE(d.contains("flag"));
  EXPECT_EQ(heard, 0);
}

TEST_F(DefaultsTest, ObserversHearRealChangesOnly) {
  TarvikDefaults d(file());
  std::vector<std::string> heard;
  const auto id = d.addObserver([&](const std::string& key) {
    heard.push_back(key + "=" + (d.contains(key) ? "set" : "gone"));
  });
  ASSERT_TRUE(d.setBool("a", true));
  ASSERT_TRUE(d.setBool("a", true));     // same value: no change
  ASSERT_TRUE(d.setInteger("a", 1));     // another type is a change
  ASSERT_TRUE(d.remove("a"));
  ASSERT_TRUE(d.remove("a"));            // already absent
  d.removeObserver(id);
  ASSERT_TRUE(d.setBool("b", true));
  EXPECT_EQ(heard, (std::vector<std::string>{"a=set", "a=set", "a=gone"}));
}

TEST(DefaultsPathTest, FollowsXDGConfigHomeElseHomeConfig) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* expected;
  };
  constexpr Case kCases[] = {
      {"/xdg/config", "/home/u", "/xdg/config/com.example.app/settings.json"},
      {nullptr, "/home/u", "/home/u/.config/com.example.app/settings.json"},
      {"", "/home/u", "/home/u/.config/com.example.app/settings.json"},
      {"relative/config", "/home/u", "/home/u/.config/com.example.app/settings.json"},
  };
  const char* savedXDG = getenv("XDG_CONFIG_HOME");
  const std::string xdgBackup = savedXDG ? savedXDG : "";
  const std::string homeBackup = getenv("HOME") ? getenv("HOME") : "";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    if (c.xdg) {
      setenv("XDG_CONFIG_HOME", c.xdg, 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    setenv("HOME", c.home, 1);
    EXPECT_EQ(TarvikDefaults::defaultPath("com.example.app"), fs::path(c.expected));
  }
  if (savedXDG) {
    setenv("XDG_CONFIG_HOME", xdgBackup.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  setenv("HOME", homeBackup.c_str(), 1);
}

}  // namespace
