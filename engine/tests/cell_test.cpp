#include "sorvo/cell.h"

#include "cell_bits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

SorvoCell num(std::string_view text) { return SorvoCell::number(*Decimal::parse(text)); }

const std::string kLong = "a text that is too long to live inside the cell";
const std::string kBig = "-123456789012345678901234.5";  // mantissa beyond 64 bits

TEST(CellTest, KindsAndDerivedValues) {
  struct Case {
    SorvoCell cell;
    std::string_view kind;
    bool missing;
    std::string_view display;
  };
  const Case cases[] = {
      {SorvoCell::text("abc"), "text", false, "abc"},
      {SorvoCell::text(""), "text", true, ""},
      {SorvoCell::text(" "), "text", false, " "},
      {SorvoCell::text("12345678901234"), "text", false, "12345678901234"},    // 14 bytes, inline
      {SorvoCell::text("123456789012345"), "text", false, "123456789012345"},  // 15 bytes, heap
      {SorvoCell::text(kLong), "text", false, kLong},
      {num("1.50"), "number", false, "1.5"},
      {num("-0.25"), "number", false, "-0.25"},
      {num("0"), "number", false, "0"},
      {num("12e3"), "number", false, "12000"},
      {num("18446744073709551615"), "number", false, "18446744073709551615"},
      {num(kBig), "number", false, kBig},
      {SorvoCell::boolean(true), "boolean", false, "true"},
      {SorvoCell::boolean(false), "boolean", false, "false"},
      {SorvoCell::null(), "null", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display);
    EXPECT_EQ(c.cell.kindText(), c.kind);
    EXPECT_EQ(c.cell.isMissing(), c.missing);
    EXPECT_EQ(c.cell.display(), c.display);
    if (c.cell.isText()) {
      EXPECT_EQ(c.cell.textValue(), c.display);
    }
    EXPECT_EQ(c.cell.numeric().has_value(), c.cell.isNumber());
  }
  EXPECT_EQ(*num(kBig).numeric(), *Decimal::parse(kBig));
  EXPECT_EQ(*num("2.50").numeric(), *Decimal::parse("2.5"));
  EXPECT_FALSE(SorvoCell::text("12").numeric());
}

TEST(CellTest, EqualityAndHashAgree) {
  struct Case {
    SorvoCell a, b;
    bool equal;
  };
  const Case cases[] = {
      {num("1.5"), num("1.50"), true},
      {num("1.5"), SorvoCell::text("1.5"), false},
      {num("1.5"), num("-1.5"), false},
      {num("100"), num("1e2"), true},
      {num(kBig), num(kBig), true},
      {num(kBig), num("-123456789012345678901234.6"), false},
      {num("18446744073709551615"), num("18446744073709551616"), false},  // inline against heap
      {SorvoCell::text("\u00E9"), SorvoCell::text("e\u0301"), true},
      {SorvoCell::text(kLong + "\u00E9"), SorvoCell::text(kLong + "e\u0301"), true},
      {SorvoCell::text(kLong), SorvoCell::text(kLong + "!"), false},
      // Five Kelvin signs (15 bytes, held apart) normalise to an inline "KKKKK".
      {SorvoCell::text("\u212A\u212A\u212A\u212A\u212A"), SorvoCell::text("KKKKK"), true},
      {SorvoCell::text("Z\u00FCrich"), SorvoCell::text("Zu\u0308rich"), true},
      {SorvoCell::text(""), SorvoCell::null(), false},
      {SorvoCell::boolean(true), SorvoCell::boolean(true), true},
      {SorvoCell::boolean(true), SorvoCell::boolean(false), false},
      {SorvoCell::boolean(true), num("1"), false},
      {SorvoCell::null(), SorvoCell::null(), true},
      {SorvoCell::text("true"), SorvoCell::boolean(true), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.display() + " / " + c.b.display());
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
    if (c.equal) {
      EXPECT_EQ(c.a.hash(), c.b.hash());
    }
  }
  // The case index is part of the hash, so kinds with alike payloads spread.
  const std::unordered_set<std::size_t> hashes = {SorvoCell::null().hash(), SorvoCell::boolean(false).hash(),
                                                  num("0").hash(), SorvoCell::text("").hash()};
  EXPECT_EQ(hashes.size(), 4u);
}

TEST(CellTest, JSONValues) {
  struct Case {
    SorvoCell cell;
    std::string_view json;
  };
  const Case cases[] = {
      {SorvoCell::text("a/\"b\"\n"), R"("a\/\"b\"\n")"},
      {SorvoCell::text(""), R"("")"},
      {num("-1.50"), "-1.5"},
      {num(kBig), kBig},
      {SorvoCell::boolean(false), "false"},
      {SorvoCell::null(), "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    std::string out = "[";
    c.cell.appendJSON(out);
    EXPECT_EQ(out, "[" + std::string(c.json));
  }
}

TEST(CellTest, CopiesAndMovesKeepValues) {
  for (const SorvoCell& original : {SorvoCell::text(kLong), num(kBig), SorvoCell::text("short")}) {
    SCOPED_TRACE(original.display());
    SorvoCell copy = original;
    EXPECT_EQ(copy, original);
    SorvoCell moved = std::move(copy);
    EXPECT_TRUE(copy.isNull());  // NOLINT(bugprone-use-after-move): moved-from cells are null
    EXPECT_EQ(moved, original);
    SorvoCell assigned = SorvoCell::text(kLong + "x");
    assigned = moved;
    EXPECT_EQ(assigned, original);
    assigned = assigned;  // self-assignment keeps the value
    EXPECT_EQ(assigned, original);
    assigned = std::move(moved);
    EXPECT_EQ(assigned, original);
    if (original.isText()) {
      EXPECT_EQ(assigned.textValue(), original.textValue());
    }
  }
}

TEST(CellTest, SharedHeapTextSurvivesCopiesOnManyThreads) {
  const SorvoCell shared = SorvoCell::text(kLong);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 2000; ++i) {
        std::vector<SorvoCell> copies(8, shared);
        copies.clear();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shared.textValue(), kLong);
}

TEST(CellTest, EveryTextLengthKeepsItsBytes) {
  // Each length from empty through inline, packed and separately held texts,
  // cut from every offset of a buffer so the text ends right at its end.
  std::string source;
  for (int i = 0; i < 2100 + 16; ++i) source += static_cast<char>('a' + (i * 7) % 26);
  source[3] = '\0';
  source[20] = '\xC3';
  for (std::size_t length : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 30, 2047, 2048, 2049, 2100}) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      SCOPED_TRACE(std::to_string(length) + " at " + std::to_string(offset));
      const std::string text = source.substr(offset, length);
      const SorvoCell cell = SorvoCell::text(std::string_view(source).substr(offset, length));
      ASSERT_EQ(cell.textValue(), text);
      EXPECT_TRUE(cell.isText());
      const SorvoCell copy = cell;
      EXPECT_EQ(copy.textValue(), text);
      EXPECT_EQ(copy.hash(), SorvoCell::text(text).hash());
    }
  }
}

TEST(CellTest, PackedTextsOutliveTheThreadThatMadeThem) {
  // Enough long texts to fill several shared blocks on a worker thread; the
  // cells are read and dropped on this thread after the worker has ended.
  std::vector<SorvoCell> cells;
  std::thread maker([&cells] {
    for (int i = 0; i < 20000; ++i) cells.push_back(SorvoCell::text(kLong + std::to_string(i)));
  });
  maker.join();
  for (int i = 0; i < 20000; i += 997) {
    ASSERT_EQ(cells[static_cast<std::size_t>(i)].textValue(), kLong + std::to_string(i));
  }
  std::vector<SorvoCell> some(cells.begin() + 5000, cells.begin() + 5010);
  cells.clear();
  for (std::size_t i = 0; i < some.size(); ++i) EXPECT_EQ(some[i].textValue(), kLong + std::to_string(5000 + i));
}

// The byte shortcuts used by the statistics must never disagree with cell
// equality: equal bytes mean equal cells, and where both cells' bytes settle
// equality, they settle it as operator== does.
TEST(CellTest, ByteShortcutsAgreeWithEquality) {
  std::vector<SorvoCell> cells;
  for (const char* text : {"", "K", "\xE2\x84\xAA" /* KELVIN SIGN, NFC "K" */, "caf\xC3\xA9", "cafe\xCC\x81", "North",
                           "fourteen bytes", "fifteen bytes!!", "A longer text stored on the heap", "1.5"})
    cells.push_back(SorvoCell::text(text));
  cells.push_back(SorvoCell::text("A longer text stored on the heap"));  // equal, stored apart
  cells.push_back(SorvoCell::text("A longer caf\xC3\xA9 on the heap"));
  cells.push_back(SorvoCell::text("A longer cafe\xCC\x81 on the heap"));  // equal, other bytes
  for (const char* number : {"1.5", "1.50", "15", "0", "-1.5", "123456789012345678901234567890", "1234567890123456789012345678.90"})
    cells.push_back(SorvoCell::number(*Decimal::parse(number)));
  cells.push_back(SorvoCell::boolean(true));
  cells.push_back(SorvoCell::boolean(false));
  cells.push_back(SorvoCell::null());
  SorvoCell movedFrom = SorvoCell::number(*Decimal::parse("7"));
  SorvoCell taken = std::move(movedFrom);
  cells.push_back(movedFrom);  // null, with the old payload left in place
  const std::vector<SorvoCell> copies = cells;
  for (const SorvoCell& cell : cells) {
    SorvoCellBits::CompactNumber parts;
    if (!SorvoCellBits::inlineNumber(SorvoCellBits::of(cell), parts)) continue;
    SCOPED_TRACE(cell.display());
    EXPECT_EQ(Decimal::fromParts(parts.negative, parts.mantissa, parts.exponent), cell.numeric());
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    for (std::size_t j = 0; j < copies.size(); ++j) {
      const SorvoCell& a = cells[i];
      const SorvoCell& b = copies[j];
      SCOPED_TRACE(std::to_string(i) + " against " + std::to_string(j));
      const bool equal = a == b;
      if (SorvoCellBits::same(a, b)) {
        EXPECT_TRUE(equal);
      }
      EXPECT_EQ(SorvoCellBits::equal(a, b), equal);
      const auto bitsA = SorvoCellBits::of(a), bitsB = SorvoCellBits::of(b);
      if (SorvoCellBits::decided(bitsA) && SorvoCellBits::decided(bitsB)) {
        EXPECT_EQ(bitsA == bitsB, equal);
      }
      if (SorvoCellBits::sameHeapText(bitsA, bitsB)) {
        EXPECT_TRUE(equal);
      }
    }
  }
}

}  // namespace

namespace {

// A text cut from a larger buffer, with other bytes right after it, makes
// the same cell through textWithin as through text: same bytes, same hash,
// and equal, for every length around the inline limit and for every room
// left in the buffer.
TEST(CellTest, TextWithinABufferEqualsTheTextAlone) {
  const std::string buffer = "0123456789abcdefghij\xC3\xA9klmnopqrstuvwxyz-0123456789";
  for (std::size_t start = 0; start < 12; ++start) {
    for (std::size_t length = 0; start + length <= buffer.size() && length <= 20; ++length) {
      const std::string_view text(buffer.data() + start, length);
      if (length > 0 && (static_cast<unsigned char>(text.back()) == 0xC3)) continue;  // not a whole character
      SCOPED_TRACE(std::to_string(start) + "+" + std::to_string(length));
      const SorvoCell alone = SorvoCell::text(text);
      const SorvoCell within = SorvoCell::textWithin(text, buffer.data() + buffer.size());
      if (length <= 14) {  // longer ones live apart, each in its own place
        EXPECT_EQ(std::memcmp(&alone, &within, sizeof alone), 0);
      }
      EXPECT_EQ(within.textValue(), text);
      EXPECT_EQ(within.hash(), alone.hash());
      EXPECT_TRUE(within == alone);
    }
  }
}

}  // namespace
