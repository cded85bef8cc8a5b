#include "sorvo/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "text_reference.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(TextTest, EqualityIsCanonicalEquivalenceAndHashAgrees) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"a", "A", false},
      {"", "", true},
      {"\u00E9", "e\u0301", true},                    // precomposed vs combining
      {"\u00C5", "\u212B", true},                     // Angstrom sign is a singleton
      {"K", "\u212A", true},                          // Kelvin sign decomposes to ASCII
      {";", "\u037E", true},                          // Greek question mark
      {"a\u0323\u0301", "a\u0301\u0323", true},       // combining marks reorder
      {"\uFB01", "fi", false},                        // compatibility only
      {"e\u0301", "e", false},
      {"\xFF", "\xFF", true},                         // invalid bytes compare as bytes
      {"\xFF", "\xFE", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(SorvoText::equal(c.a, c.b), c.equal);
    EXPECT_EQ(SorvoText::equal(c.b, c.a), c.equal);
    if (c.equal) {
      EXPECT_EQ(SorvoText::hash(c.a), SorvoText::hash(c.b));
    }
    EXPECT_EQ(SorvoText::compare(c.a, c.b) == 0, c.equal);
  }
}

TEST(TextTest, NFCAndOrderingUseTheComposedForm) {
  EXPECT_EQ(SorvoText::nfc("e\u0301"), "\u00E9");
  EXPECT_EQ(SorvoText::nfc("\u212B"), "\u00C5");
  EXPECT_EQ(SorvoText::nfc("plain"), "plain");
  struct Case {
    std::string_view a, b;
    int order;
  };
  const Case cases[] = {
      {"a", "b", -1},
      {"b", "a", 1},
      {"a", "ab", -1},
      {"Z", "a", -1},
      {"z", "\u00E9", -1},
      {"e\u0301", "f", 1},  // its NFC form é sorts after every ASCII letter
      {"\u00E9", "e\u0301", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(sign(SorvoText::compare(c.a, c.b)), c.order);
  }
}

TEST(TextTest, ValidUTF8) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii text longer than eight", true},
      {"\u00E9\u4E2D\U0001F600", true},
      {"\xC3", false},                 // truncated
      {"abcdefgh\xC3", false},         // truncated after a fast block
      {"\xC0\x80", false},             // overlong NUL
      {"\xE0\x80\xAF", false},         // overlong slash
      {"\xED\xA0\x80", false},         // surrogate
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\x80", false},
      {"\xE4\xB8", false},
      {"\xE4\xB8x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(SorvoText::isValidUTF8(c.text), c.valid);
  }
}

TEST(TextTest, TrimStripsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string_view text, trimmed;
  };
  const Case cases[] = {
      {"  a  ", "a"},
      {"\t\n\v\f a\r\n", "a"},
      {"a b", "a b"},
      {"", ""},
      {"   ", ""},
      {"\u00A0a\u3000", "a"},
      {"\u2028x\u2029", "x"},
      {"\u0085a\u202F", "a"},
      {" \u2003 a \u2003 ", "a"},
      {"\u200Ba\uFEFF", "\u200Ba\uFEFF"},  // zero-width space and BOM stay
      {"\x1F" "a", "\x1F" "a"},            // unit separator is not white space
      {" \xFF ", "\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(SorvoText::trim(c.text), c.trimmed);
  }
}

TEST(TextTest, GraphemeClusters) {
  struct Case {
    std::string_view text;
    std::size_t count;
    std::size_t prefixCount;
    std::string_view prefix;
  };
  const Case cases[] = {
      {"", 0, 1, ""},
      {"abc", 3, 2, "ab"},
      {"ab", 2, 5, "ab"},
      {"abc", 3, 0, ""},
      {"\r\n", 1, 1, "\r\n"},
      {"a\r\nb", 3, 2, "a\r\n"},
      {"\n\r", 2, 1, "\n"},
      {"e\u0301xy", 3, 1, "e\u0301"},
      {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", 2, 1, "\U0001F1EB\U0001F1F7"},  // two flags
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467!", 2, 1, "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
      {"\u1100\u1161\u11A8", 1, 1, "\u1100\u1161\u11A8"},  // one Hangul syllable in jamo
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(SorvoText::graphemeCount(c.text), c.count);
    EXPECT_EQ(SorvoText::graphemePrefix(c.text, c.prefixCount), c.prefix);
  }
}

TEST(TextTest, CaseInsensitiveContains) {
  struct Case {
    std::string_view haystack, needle;
    bool contains;
  };
  const Case cases[] = {
      {"Hello World", "world", true},
      {"Hello World", "WORLD!", false},
      {"abc", "", false},  // an empty needle matches nothing
      {"", "", false},
      {"", "a", false},
      {"abc", "abcd", false},
      {"aab", "ab", true},  // a failed first try must not hide a later match
      {"Stra\u00DFe", "STRASSE", true},  // full folding: ß is ss
      {"STRASSE", "stra\u00DFe", true},
      {"caf\u00E9", "CAFE", false},
      {"cafe\u0301", "CAF\u00C9", true},  // canonically equivalent forms
      {"caf\u00E9", "e\u0301", true},
      {"cafe\u0301", "e", false},         // e is only part of the cluster e + accent
      {"a\r\nb", "\n", false},            // CR LF is one cluster
      {"a\r\nb", "a\r", false},
      {"a\r\nb", "\r\nB", true},
      {"\u03A3\u038A\u03A3\u03A5\u03A6\u039F\u03A3", "\u03C3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2", true},
      {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", "\U0001F1F7\U0001F1E9", false},  // straddles two flags
      {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", "\U0001F1E9\U0001F1EA", true},
      {"temperature 5 \u212A", "5 k", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.haystack)) + " / " + testing::PrintToString(std::string(c.needle)));
    EXPECT_EQ(SorvoText::localizedCaseInsensitiveContains(c.haystack, c.needle), c.contains);
    EXPECT_EQ(SorvoTextReference::localizedCaseInsensitiveContains(c.haystack, c.needle), c.contains);
  }
}

// The shortcuts (ASCII, already-NFC text) must answer exactly as the full
// ICU rules on every input; random texts from small alphabets hit both the
// shortcuts and their edges.
TEST(TextTest, FastPathsAgreeWithTheFullRules) {
  const std::vector<std::vector<std::string>> alphabets = {
      {"a", "A", "b", "B", " ", "\t", "\r", "\n", "ab", "\x1F"},
      {"a", "A", "e", "\u00E9", "e\u0301", "\u0301", "\u0323", "\u00DF", "ss", "S", "K", "\u212A", "\u00A0",
       "\u3000", "\u200B", "\U0001F1EB", "\U0001F1F7", "\r", "\n", " ", "i", "I", "\u0130", "\u0131", "\xFF"},
      // Texts the NFC shortcut accepts (Latin letters, emoji, a Hangul
      // syllable) mixed with code points it must leave to the full rule:
      // ones that compose with what comes before (the conjoining jamo, the
      // combining dot), decompose (the CJK compatibility ideograph, U+0340,
      // U+2000) or reorder (the musical stem mark outside the BMP).
      {"u", "\u00FC", "\u014C", "\U0001F381", "\U0001F3FD", "\u1100", "\u1161", "\uAC00", "\u0307", "\u1E0A",
       "\uF900", "\u0340", "\u2000", "\U0001D165", "\U0001D16D", "D", "\xC3"},
  };
  std::mt19937 random(20240611);
  auto make = [&](const std::vector<std::string>& alphabet) {
    std::string s;
    const std::size_t length = random() % 7;
    for (std::size_t i = 0; i < length; ++i) s += alphabet[random() % alphabet.size()];
    return s;
  };
  for (const auto& alphabet : alphabets) {
    for (int round = 0; round < 3000; ++round) {
      const std::string a = make(alphabet), b = make(alphabet);
      const std::string needle = make(alphabet).substr(0, 4);
      SCOPED_TRACE(testing::PrintToString(a) + " / " + testing::PrintToString(b) + " / " + testing::PrintToString(needle));
      ASSERT_EQ(SorvoText::nfc(a), SorvoTextReference::nfc(a));
      const bool equal = SorvoText::equal(a, b);
      ASSERT_EQ(equal, SorvoTextReference::equal(a, b));
      if (equal) {
        ASSERT_EQ(SorvoText::hash(a), SorvoText::hash(b));
      }
      ASSERT_EQ(sign(SorvoText::compare(a, b)), sign(SorvoTextReference::compare(a, b)));
      ASSERT_EQ(SorvoText::trim(a), SorvoTextReference::trim(a));
      ASSERT_EQ(SorvoText::graphemeCount(a), SorvoTextReference::graphemeCount(a));
      for (std::size_t k = 0; k < 4; ++k) {
        ASSERT_EQ(SorvoText::graphemePrefix(a, k), SorvoTextReference::graphemePrefix(a, k));
      }
      ASSERT_EQ(SorvoText::localizedCaseInsensitiveContains(a + b, needle),
                SorvoTextReference::localizedCaseInsensitiveContains(a + b, needle));
    }
  }
}

// The NFC shortcut judges each code point on its own; after a letter, every
// code point that can compose, decompose or reorder must still be handed to
// the full rule.
TEST(TextTest, NFCShortcutAgreesAfterALetterForEveryCodePoint) {
  for (char32_t c = 0x80; c < 0x30000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    {
      std::string text = "a";
      if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
      } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      }
      text += static_cast<char>(0x80 | (c & 0x3F));
      const std::string expected = SorvoTextReference::nfc(text);
      if (SorvoText::nfc(text) != expected) {
        ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c);
        return;
      }
      if (expected != text && SorvoText::hash(text) != SorvoText::hash(expected)) {
        ADD_FAILURE() << "hash of U+" << std::hex << static_cast<std::uint32_t>(c);
        return;
      }
    }
  }
}

// The shortcut's table is filled as texts meet its parts, by whichever
// thread meets them first; threads meeting the same parts at once must all
// get the full rule's answers. (ctest runs each test in a fresh process, so
// the table starts empty here.)
TEST(TextTest, NFCShortcutAgreesWhenThreadsFillItAtOnce) {
  std::vector<std::string> texts;
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    std::string text = "a";
    if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
    } else {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    text += static_cast<char>(0x80 | (c & 0x3F));
    texts.push_back(std::move(text));
  }
  std::vector<std::vector<std::size_t>> hashes(8);
  {
    std::vector<std::jthread> threads;
    for (auto& mine : hashes)
      threads.emplace_back([&texts, &mine] {
        for (const auto& text : texts) mine.push_back(SorvoText::hash(text));
      });
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::size_t expected = SorvoText::hash(SorvoTextReference::nfc(texts[i]));
    for (const auto& mine : hashes)
      if (mine[i] != expected) {
        ADD_FAILURE() << testing::PrintToString(texts[i]);
        return;
      }
  }
}

}  // namespace
