#include <gtest/gtest.h>

#include <set>

#include "support/telemetry_temp_folder.h"
#include "tarvik/app_signal_context.h"
#include "tarvik/corvel_configuration.h"
#include "tarvik/defaults.h"
#include "tarvik/event.h"
#include "tarvik/info_dictionary.h"
#include "tarvik/telemetry_preferences.h"

namespace {

TEST(TarvikEventTest, WireNamesAreExactAndDistinct) {
  struct Case {
    TarvikEvent event;
    std::string_view wire;
  };
  constexpr Case kCases[] = {
      {TarvikEvent::appOpened, "app.opened"},         {TarvikEvent::updateFound, "update.found"},
      {TarvikEvent::updateDownloaded, "update.downloaded"}, {TarvikEvent::updateInstalled, "update.installed"},
      {TarvikEvent::updateFailed, "update.failed"},   {TarvikEvent::appUncleanExit, "app.uncleanexit"},
  };
  ASSERT_EQ(std::size(kCases), kAllTarvikEvents.size());
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].wire);
    EXPECT_EQ(kAllTarvikEvents[i], kCases[i].event);  // declaration order
    EXPECT_EQ(rawValue(kCases[i].event), kCases[i].wire);
    EXPECT_EQ(tarvikEvent(kCases[i].wire), kCases[i].event);
    EXPECT_TRUE(seen.insert(kCases[i].wire).second);
  }
}

TEST(TarvikEventTest, OnlyTheExactWireNameMatches) {
  for (const std::string_view text : {"App.opened", "app.opened ", " app.opened", "APP.OPENED", "app", ""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(tarvikEvent(text).has_value());
  }
}

TEST(CorvelConfigurationTest, AcceptsOnlyPlainHttpsEndpointsAndSafeKeys) {
  struct Case {
    std::string_view endpoint;
    std::string_view key;
    bool accepted;
  };
  const Case kCases[] = {
      {"https://telemetry.example.com/base", "k", true},
      {"https://telemetry.example.com", "k", true},
      {"https://telemetry.example.com:8443/base/", "k", true},
      {"https://[::1]:8443", "k", true},
      {"https://telemetry.example.com/base", " key with blanks ", true},  // kept as given
      {"https://telemetry.example.com/base?x=1", "k", false},
      {"https://telemetry.example.com/base?", "k", false},
      {"https://telemetry.example.com/base#top", "k", false},
      {"https://user@telemetry.example.com", "k", false},
      {"https://user:pass@telemetry.example.com", "k", false},
      {"https://:pass@telemetry.example.com", "k", false},
      {"http://telemetry.example.com", "k", false},
      {"HTTPS://telemetry.example.com", "k", false},
      {"Https://telemetry.example.com", "k", false},
      {"https://", "k", false},
      {"https:///path", "k", false},
      {"https:telemetry.example.com", "k", false},
      {"ftp://telemetry.example.com", "k", false},
      {" https://telemetry.example.com", "k", false},
      {"https://telemetry.example.com/a b", "k", false},
      {"https://telemetry.example.com/\n", "k", false},
      {"", "k", false},
      {"https://telemetry.example.com", "", false},
      {"https://telemetry.example.com", "ab\ncd", false},
      {"https://telemetry.example.com", "abcd\n", false},
      {"https://telemetry.example.com", "abcd\r", false},
      {"https://telemetry.example.com", "ab\tcd", false},
      {"https://telemetry.example.com", std::string_view("ab\0cd", 5), false},
      {"https://telemetry.example.com", "ab\x7f", false},
      {"https://telemetry.example.com", "ab\xc2\x85", false},  // U+0085, a C1 control
      {"https://telemetry.example.com", "caf\xc3\xa9", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.endpoint) + " | key " + std::to_string(c.key.size()) + " bytes");
    const auto config = CorvelConfiguration::make(c.endpoint, c.key);
    ASSERT_EQ(config.has_value(), c.accepted);
    if (config) {
      EXPECT_EQ(config->endpoint(), c.endpoint);
      EXPECT_EQ(config->key(), c.key);
    }
  }
}

TEST(CorvelConfigurationTest, RequestPathIsOneComponentAfterTheEndpointPath) {
  struct Case {
    std::string_view endpoint;
    std::string_view url;
  };
  constexpr Case kCases[] = {
      {"https://t.example.com", "https://t.example.com/v1/events"},
      {"https://t.example.com/", "https://t.example.com/v1/events"},
      {"https://t.example.com/base", "https://t.example.com/base/v1/events"},
      {"https://t.example.com/base/", "https://t.example.com/base/v1/events"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.endpoint);
    EXPECT_EQ(CorvelConfiguration::make(c.endpoint, "k")->url("v1/events"), c.url);
  }
}

TEST(CorvelConfigurationTest, ReadsTheBuildTableAndIsAbsentWhenItIsEmpty) {
  const InfoDictionary configured = {{"TarvikCorvelEndpoint", "https://t.example.com/base"},
                                     {"TarvikCorvelKey", "secret"}};
  const auto config = CorvelConfiguration::fromInfo(configured);
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->endpoint(), "https://t.example.com/base");
  EXPECT_EQ(config->key(), "secret");
  EXPECT_FALSE(CorvelConfiguration::fromInfo({}).has_value());
  EXPECT_FALSE(CorvelConfiguration::fromInfo({{"TarvikCorvelEndpoint", "https://t.example.com"}}).has_value());
}

TEST(BuildInfoDictionaryTest, DefaultBuildIsUnpublishedAndUnconfigured) {
  const auto& info = buildInfoDictionary();
  EXPECT_FALSE(infoValue(info, "CFBundleIdentifier").empty());
  EXPECT_FALSE(infoValue(info, "CFBundleShortVersionString").empty());
  EXPECT_FALSE(infoValue(info, "CFBundleVersion").empty());
  for (const char* secretOrService : {"SUFeedURL", "SUPublicEDKey", "TarvikCorvelEndpoint", "TarvikCorvelKey",
                                      "TarvikPrivacyURL", "TarvikReviewLibrary"}) {
    SCOPED_TRACE(secretOrService);
    EXPECT_EQ(info.count(secretOrService), 0u);
  }
  EXPECT_FALSE(CorvelConfiguration::fromInfo(info).has_value());
}

TEST(AppSignalContextTest, MetadataHoldsExactlyTheThreeSystemEntries) {
  const AppSignalContext context{"com.example.app", "1.2+45", "Debian GNU/Linux 12", "x86_64", "up_to_16GB"};
  const std::map<std::string, std::string> expected = {
      {"os", "Debian GNU/Linux 12"}, {"architecture", "x86_64"}, {"memory_class", "up_to_16GB"}};
  EXPECT_EQ(context.metadata(), expected);
}

TEST(AppSignalContextTest, IdentityAndReleaseFallBackWhenTheTableLacksThem) {
  struct Case {
    InfoDictionary info;
    std::string app;
    std::string release;
  };
  const Case kCases[] = {
      {{{"CFBundleIdentifier", "com.example.app"}, {"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", "45"}},
       "com.example.app", "1.2+45"},
      {{}, "tarvik", "0+0"},
      {{{"CFBundleVersion", "7"}}, "tarvik", "0+7"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.release);
    const auto context = AppSignalContext::current(c.info);
    EXPECT_EQ(context.app, c.app);
    EXPECT_EQ(context.release, c.release);
    EXPECT_FALSE(context.os.empty());
    EXPECT_EQ(context.architecture, TarvikPlatform::buildArchitecture());
    EXPECT_EQ(context.memoryClass, TarvikPlatform::memoryClass(TarvikPlatform::physicalMemory()));
  }
}

TEST(TarvikPlatformTest, ArchitectureIsTheOneThisProgramWasBuiltFor) {
#if defined(__x86_64__)
  EXPECT_EQ(TarvikPlatform::buildArchitecture(), "x86_64");
#elif defined(__aarch64__)
  EXPECT_EQ(TarvikPlatform::buildArchitecture(), "arm64");
#endif
  EXPECT_GT(TarvikPlatform::physicalMemory(), 0u);
}

TEST(TarvikPlatformTest, MemoryClassBoundariesInWholeGiB) {
  constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
  struct Case {
    std::uint64_t bytes;
    std::string_view memoryClass;
  };
  constexpr Case kCases[] = {
      {0, "up_to_8GB"},
      {9 * GiB - 1, "up_to_8GB"},  // 8.99 GiB rounds down to 8
      {9 * GiB, "up_to_16GB"},
      {17 * GiB - 1, "up_to_16GB"},
      {17 * GiB, "up_to_32GB"},
      {33 * GiB - 1, "up_to_32GB"},
      {33 * GiB, "over_32GB"},
      {1024 * GiB, "over_32GB"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(TarvikPlatform::memoryClass(c.bytes), c.memoryClass);
  }
}

TEST(TarvikPlatformTest, OSVersionFromOsReleaseOrKernel) {
  struct Case {
    std::string osRelease;
    std::string_view kernel;
    std::string expected;
  };
  const Case kCases[] = {
      {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "6.1.0",
       "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME='Fedora Linux 40'\n", "", "Fedora Linux 40"},
      {"PRETTY_NAME=Arch\n", "", "Arch"},
      {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "", "Say \"hi\""},
      {"NAME=Ubuntu\nVERSION_ID=24.04\n", "", "Ubuntu 24.04"},
      {"NAME=Gentoo\n", "", "Gentoo"},
      {"PRETTY_NAME_X=Nope\nID=x\n", "6.8.0-31-generic", "Linux 6.8.0-31-generic"},
      {"", "", "Linux"},
      {"PRETTY_NAME=\"Odd\x01\x1b[31mName\"\n", "", "Odd[31mName"},  // control bytes dropped
      {"PRETTY_NAME=\"" + std::string(100, 'x') + "\"\n", "", std::string(64, 'x')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.osRelease);
    EXPECT_EQ(TarvikPlatform::osVersion(c.osRelease, c.kernel), c.expected);
  }
}

TEST(TelemetryPreferencesTest, MissingIsOnBooleanIsItselfAnythingElseIsOff) {
  struct Case {
    const char* name;
    std::optional<TarvikDefaults::Value> stored;
    bool expected;
  };
  const Case kCases[] = {
      {"missing", std::nullopt, true},
      {"true", TarvikDefaults::Value(true), true},
      {"false", TarvikDefaults::Value(false), false},
      {"text true", TarvikDefaults::Value(std::string("true")), false},
      {"integer 1", TarvikDefaults::Value(std::int64_t{1}), false},
      {"double 1", TarvikDefaults::Value(1.0), false},
      {"null", TarvikDefaults::Value(TarvikDefaults::Other{"null"}), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TelemetryTempFolder folder;
    TarvikDefaults defaults(folder / "settings.json");
    if (c.stored) {
      ASSERT_TRUE(defaults.set(TelemetryPreferences::usageKey, *c.stored));
      ASSERT_TRUE(defaults.set(TelemetryPreferences::cityKey, *c.stored));
    }
    const auto prefs = TelemetryPreferences::load(defaults);
    EXPECT_EQ(prefs.usage, c.expected);
    EXPECT_EQ(prefs.city, c.expected);
  }
}

TEST(TelemetryPreferencesTest, SwitchesLoadIndependently) {
  TelemetryTempFolder folder;
  TarvikDefaults defaults(folder / "settings.json");
  ASSERT_TRUE(defaults.setBool(TelemetryPreferences::usageKey, false));
  const auto prefs = TelemetryPreferences::load(defaults);
  EXPECT_EQ(prefs, TelemetryPreferences(false, true));
  EXPECT_FALSE(prefs.effectiveCity());
  EXPECT_EQ(TelemetryPreferences(std::nullopt, std::nullopt), TelemetryPreferences(true, true));
}

}  // namespace
