/*
 * Pins down how build versions are ordered and which strings count as one.
 */
#include <gtest/gtest.h>

#include "tarvik_updater/build_version.h"

TEST(BuildVersion, ComparesPartByPartAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // The 30-digit pair does not fit a 64-bit integer, so parts cannot be compared by converting
  // them to one. "2" equals "2.0" because a missing part counts as zero.
  const Case cases[] = {
      {"2", "1", 1},           {"1.10", "1.9", 1},  {"10", "9", 1},     {"2", "2.0", 0},
      {"2.0.1", "2", 1},       {"007", "7", 0},     {"1.2", "1.10", -1}, {"45", "45", 0},
      {"123456789012345678901234567890", "123456789012345678901234567889", 1},
  };
  for (const Case& c : cases) {
    const int r = BuildVersion::compare(c.a, c.b);
    // Only the sign of the result matters, so it is reduced to -1, 0 or 1; swapping the arguments
    // must flip it.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(-((r > 0) - (r < 0)), (BuildVersion::compare(c.b, c.a) > 0) - (BuildVersion::compare(c.b, c.a) < 0));
  }
}

TEST(BuildVersion, AcceptsOnlyDottedDigits) {
  for (const char* good : {"1", "45", "1.2.3", "0"}) EXPECT_TRUE(BuildVersion::isValid(good)) << good;
  for (const char* bad : {"", ".", "1.", ".1", "1..2", "1.2a", "v2", "-1", " 1", "1/2", ".."})
    EXPECT_FALSE(BuildVersion::isValid(bad)) << bad;
}
