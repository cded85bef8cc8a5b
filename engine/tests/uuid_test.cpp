/*
 * Checks that a random identifier's text form parses back to the same value, and that parsing
 * takes only the dashed 36-character form, in either letter case.
 */
#include "sorvo/uuid.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace {

TEST(UUIDTest, RandomIsVersion4WithUpperCaseTextThatReadsBack) {
  std::unordered_set<SorvoUUID> seen;
  for (int i = 0; i < 100; ++i) {
    const SorvoUUID u = SorvoUUID::random();
    const std::string text = u.text();
    ASSERT_EQ(text.size(), 36U);
    // In the 8-4-4-4-12 layout, index 14 opens the third group and holds the version digit; index
    // 19 opens the fourth, where variant bits 10xx allow only 8, 9, A or B.
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
    for (char c : text) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << text;
    EXPECT_EQ(SorvoUUID::parse(text), u);
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 100U);
}

TEST(UUIDTest, ParseAcceptsEitherCaseAndNothingElse) {
  const auto upper = SorvoUUID::parse("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
  // Stops the test on an empty result, since the lines below dereference it.
  ASSERT_TRUE(upper.has_value());
  EXPECT_EQ(SorvoUUID::parse("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"), upper);
  EXPECT_EQ(upper->text(), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
  EXPECT_EQ(upper->bytes()[0], 0x0A);
  EXPECT_EQ(upper->bytes()[15], 0xF9);

  // The last four entries also have 36 characters, so a length check alone would not refuse them.
  const std::string refused[] = {
      "",
      "0A1B2C3D4E5F60718293A4B5C6D7E8F9",       // no dashes
      "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}",  // braces
      "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F",    // short
      "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F90",  // long
      "0A1B2C3-D4E5F-6071-8293-A4B5C6D7E8F9",   // dash moved
      "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG",
      " 0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F",
      "0A1B2C3D-4E5F-6071-8293+A4B5C6D7E8F9",
  };
  for (const auto& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(SorvoUUID::parse(text).has_value());
  }
}

}  // namespace
