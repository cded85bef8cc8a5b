// The sliced UTF-8 check against the whole-text one, with faults and long
// characters placed where slices are cut.

#include <gtest/gtest.h>
#include <simdjson.h>

#include <string>
#include <vector>

#include "utf8_check.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Three mebibytes of mixed one- to four-byte characters.
std::string mixedText() {
  const std::vector<std::string> pieces = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\x81", ",\r\n"};
  std::string text;
  for (std::size_t i = 0; text.size() < 3 * kMiB; ++i) text += pieces[(i * 7) % pieces.size()];
  return text;
}

TEST(UTF8Check, SlicedCheckAgreesWithTheWholeTextAroundEveryCut) {
  const std::string base = mixedText();
  ASSERT_TRUE(SorvoUTF8::valid(base));
  // Bytes that break a text wherever they land: a stray continuation byte,
  // a lead byte that never starts a character, a truncating lead byte, and
  // a run of four continuation bytes.
  const std::vector<std::string> faults = {"\x80", "\xC0", "\xF5", "\xE2\x82", "\x80\x80\x80\x80"};
  int checked = 0;
  for (const std::size_t cut : {kMiB, 2 * kMiB}) {
    for (std::size_t offset = 0; offset < 6; ++offset) {
      for (const auto& fault : faults) {
        std::string text = base;
        text.replace(cut - 2 + offset, fault.size(), fault);
        SCOPED_TRACE("cut " + std::to_string(cut) + " offset " + std::to_string(offset) + " fault " +
                     std::to_string(static_cast<unsigned char>(fault[0])));
        EXPECT_EQ(SorvoUTF8::valid(text), simdjson::validate_utf8(text.data(), text.size()));
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 60);
}

TEST(UTF8Check, FourByteCharactersAcrossEveryCutPositionStayValid) {
  for (std::size_t shift = 0; shift < 4; ++shift) {
    std::string text(shift, 'x');
    while (text.size() < 3 * kMiB) text += "\xF0\x9F\x8E\x81";
    SCOPED_TRACE(shift);
    EXPECT_TRUE(SorvoUTF8::valid(text));
    text.back() = 'x';  // the last character left open
    EXPECT_FALSE(SorvoUTF8::valid(text));
  }
}

}  // namespace
