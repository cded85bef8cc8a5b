#include "utf8_repair.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UTF8Repair, EachMaximalIllFormedPieceBecomesOneReplacement) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain é €  𝄞", "plain é €  𝄞"},
      {"a\xFF" "b", "a" + r + "b"},
      {"\xE2\x82", r},                      // truncated three-byte form is one piece
      {"\xE2\x82" "A", r + "A"},
      {"\xC0\xAF", r + r},                  // overlong lead can never start a sequence
      {"\xED\xA0\x80", r + r + r},          // surrogate: second byte out of range
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"\xF0\x9D\x84", r},
      {"\x80\x80", r + r},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(sorvo_utf8_repaired(c.in), c.out);
  }
}

}  // namespace
