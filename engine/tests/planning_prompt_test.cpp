/*
 * Checks the text that is sent to a planning model: a fixed opening, the schema with the types
 * observed in each column, the current rules as compact JSON and the user's request. The fixed
 * opening is compared by digest and cut off at a known length, so the other checks can spell out
 * just the part that varies. The remaining tests probe both sides of the two byte limits and the
 * order in which they are applied.
 */
#include "sorvo/planning_prompt.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "sorvo/error.h"
#include "support/rules_table_text.h"

namespace {

using rules_test::B;
using rules_test::N;
using rules_test::Null;
using rules_test::T;

constexpr const char* kInstruction = "Describe the change in up to 8,000 bytes.";
constexpr const char* kTooLarge =
    "This schema/request is too large for AI planning. Reduce the selected columns first.";
// Byte length of the opening, up to and including the line that introduces the schema. If that
// text changes, this number and the digest below must change together.
constexpr std::size_t kPlanningTextSize = 1'777;

// Each byte gives two lower-case digits, the high half first: 0x6f becomes "6f".
std::string sha256(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    static const char* digits = "0123456789abcdef";
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

// An empty result means that the prompt was built. Only SorvoError is turned into text; other
// exceptions reach the test.
std::string messageOf(std::string_view instruction, const SorvoTable& table, const std::vector<SorvoRule>& rules) {
  try {
    SorvoAI::prompt(instruction, table, rules);
  } catch (const SorvoError& e) {
    return e.what();
  }
  return "";
}

// The amount column mixes a number and a text, so two types are listed for it. In flag the null
// adds no type of its own and only boolean remains.
SorvoTable smallTable() {
  return SorvoTable({"city", "amount", "flag"}, {{T("Oslo"), N("1.5"), Null()}, {T("Bergen"), T("n/a"), B(true)}});
}

TEST(PlanningPrompt, AssemblesTheSixPiecesByteForByte) {
  SorvoRule rename = SorvoRule::make(SorvoOperation::rename, "a/b", "", "c");
  SorvoRule filter = SorvoRule::make(SorvoOperation::filter, "city", "Å", "", {}, {},
                                     SorvoComparison::contains, SorvoAggregate::sum, false);
  const std::string text = SorvoAI::prompt("  Keep Oslo\n", smallTable(), {rename, filter});

  const std::string fixed = text.substr(0, kPlanningTextSize);
  EXPECT_EQ(sha256(fixed), "6fac6b108cf08459f037e133b913493472b12780e511c9ef5e9ef7795dfc907b");
  EXPECT_TRUE(fixed.starts_with("You plan a tabular data pipeline."));
  EXPECT_TRUE(fixed.ends_with("\nSchema (names:observed types; no raw records):\n"));

  EXPECT_EQ(text.substr(kPlanningTextSize),
            "city:text\n"
            "amount:number|text\n"
            "flag:boolean\n"
            "Current rules:\n"
            R"([{"aggregate":"count","ascending":true,"column":"a\/b","columns":[],"comparison":"equals",)"
            R"("groupBy":[],"operation":"rename","output":"c","value":""},)"
            R"({"aggregate":"sum","ascending":false,"column":"city","columns":[],"comparison":"contains",)"
            R"("groupBy":[],"operation":"filter","output":"","value":"Å"}])"
            "\nUser request:\n"
            "  Keep Oslo\n");
}

TEST(PlanningPrompt, EmptyRuleListIsTwoBrackets) {
  // A column without rows has no observed type and is listed as unknown.
  const std::string text = SorvoAI::prompt("go", SorvoTable({"a"}, {}), {});
  EXPECT_EQ(text.substr(kPlanningTextSize), "a:unknown\nCurrent rules:\n[]\nUser request:\ngo");
}

TEST(PlanningPrompt, InstructionLimits) {
  struct Case {
    const char* name;
    std::string instruction;
    bool accepted;
  };
  // Far fewer than 8,000 characters, but each takes three bytes in UTF-8. The case is refused only
  // if bytes are counted.
  std::string euros;
  for (int i = 0; i < 2'667; ++i) euros += "\u20AC";  // 8,001 bytes
  // Blanks count towards the size, so 8,000 of them plus one letter are refused although a single
  // letter would remain after trimming. The ideographic space U+3000 counts as blank too.
  const Case cases[] = {
      {"empty", "", false},
      {"blanks and line breaks only", " \n\t\r\n \u3000", false},
      {"8,000 ASCII bytes", std::string(8'000, 'x'), true},
      {"8,001 ASCII bytes", std::string(8'001, 'x'), false},
      {"2,667 three-byte characters", euros, false},
      {"8,000 bytes, mostly blanks", std::string(7'999, ' ') + "x", true},
      {"8,001 bytes, mostly blanks", std::string(8'000, ' ') + "x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf(c.instruction, smallTable(), {}), c.accepted ? "" : kInstruction);
  }
}

TEST(PlanningPrompt, WholePromptLimitIsExactlyFortyEightThousandBytes) {
  // 185 columns of 200-byte names fill most of the budget.
  std::vector<std::string> names;
  // Four digits and 196 letters make 200 bytes, and the number keeps the names distinct. With
  // ":unknown" and a line break each column takes 209 bytes, 38,665 in all.
  for (int i = 0; i < 185; ++i) names.push_back(std::to_string(1000 + i) + std::string(196, 'n'));
  const SorvoTable wide(names, {});
  // Size of everything but the request, whose single byte is taken off: 1,777 + 38,665 + 32 bytes
  // of headings and brackets = 40,474.
  const std::size_t base = SorvoAI::prompt("x", wide, {}).size() - 1;
  // The filler, 7,526 bytes here, must itself stay below the instruction limit, or the other
  // message would come first. The subtraction is unsigned, so a base above 48,000 would wrap to a
  // huge number and stop the test here.
  ASSERT_LT(48'000 - base, SorvoAI::instructionByteLimit);
  EXPECT_EQ(SorvoAI::prompt(std::string(48'000 - base, 'x'), wide, {}).size(), 48'000u);
  EXPECT_EQ(messageOf(std::string(48'001 - base, 'x'), wide, {}), kTooLarge);

  // 500 columns break it even with a one-word request.
  std::vector<std::string> many;
  // Names of at least 97 bytes plus 9 for type and line break give 53,000 bytes or more.
  for (int i = 0; i < 500; ++i) many.push_back("column_with_a_long_descriptive_name_" + std::to_string(i) + std::string(60, 'z'));
  EXPECT_EQ(messageOf("sum", SorvoTable(many, {}), {}), kTooLarge);
}

TEST(PlanningPrompt, InstructionLimitComesBeforeThePromptLimit) {
  std::vector<std::string> many;
  for (int i = 0; i < 500; ++i) many.push_back(std::string(200, 'c') + std::to_string(i));
  // Both limits are broken, and the message about the instruction has to win.
  EXPECT_EQ(messageOf("  ", SorvoTable(many, {}), {}), kInstruction);
}

}  // namespace
