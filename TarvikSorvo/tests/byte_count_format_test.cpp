/*
 * Pins the text sorvoFileByteCount gives where units change and digits round.
 */
#include <gtest/gtest.h>

#include "byte_count_format.h"

namespace {

TEST(ByteCountFormat, FileStyleUsesDecimalUnitsWithUnitDependentDigits) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  };
  // Rounding can lift a value into the next unit: 999'499 is 999.499 KB and reads "999 KB", while
  // 999'500 would round to 1000 KB and so reads "1 MB".
  constexpr Case cases[] = {
      {0, "Zero KB"},          {1, "1 byte"},           {2, "2 bytes"},         {999, "999 bytes"},
      {1000, "1 KB"},          {1499, "1 KB"},          {1500, "2 KB"},         {999'499, "999 KB"},
      {999'500, "1 MB"},       {1'000'000, "1 MB"},     {1'250'000, "1.3 MB"},  {62'914'560, "62.9 MB"},
      {999'949'999, "999.9 MB"}, {999'950'000, "1 GB"}, {2'345'678'901, "2.35 GB"}, {2'300'000'000, "2.3 GB"},
      {-1, "-1 byte"},         {-1500, "-2 KB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(sorvoFileByteCount(c.bytes), c.text);
  }
}

}  // namespace
