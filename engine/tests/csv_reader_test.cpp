#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <stop_token>
#include <string>
#include <vector>

#include "csv_outcome.h"
#include "sorvo/error.h"
#include "sorvo/table.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using SorvoCSV::Scanner;
using SorvoCSV::scanOutcome;

constexpr std::string_view kMalformed = "Malformed CSV quoting. Check the source file before running again.";
constexpr std::string_view kUnclosed = "A quoted CSV field is not closed.";
constexpr std::string_view kRowLimit = "This source exceeds the 100,000-row run limit. Narrow the source first.";
constexpr std::string_view kEncoding = "Choose a UTF-8 text file of up to 20 MB.";
constexpr std::string_view kTable = "Use up to 500 uniquely named columns and 100,000 complete rows.";
constexpr std::string_view kNoHeader = "The source needs a header row.";

Rows textRows(const SorvoTable& table) {
  Rows out;
  for (const SorvoRow& row : table.rows) {
    auto& cells = out.emplace_back();
    for (const SorvoCell& cell : row) {
      EXPECT_TRUE(cell.isText());
      cells.emplace_back(cell.textValue());
    }
  }
  return out;
}

std::string errorOf(std::string_view data, char separator = ',', std::size_t rowLimit = SorvoTable::rowLimit) {
  try {
    SorvoTable::csv(data, separator, rowLimit);
  } catch (const SorvoError& e) {
    return e.message();
  }
  return "(no error)";
}

std::string oneColumn(std::size_t rows) {
  std::string s = "h\n";
  for (std::size_t i = 0; i < rows; ++i) s += "x\n";
  return s;
}

TEST(CsvReaderTest, EveryLineBreakFormGivesTheSameTable) {
  constexpr std::string_view kSources[] = {"a,b\r\n1,2\r\n", "a,b\n1,2\n", "a,b\r1,2\r", "a,b\r\n1,2",
                                           "a,b\n1,2"};
  for (std::string_view source : kSources) {
    SCOPED_TRACE(source);
    const SorvoTable table = SorvoTable::csv(source, ',', SorvoTable::rowLimit);
    EXPECT_EQ(table.columns, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(textRows(table), (Rows{{"1", "2"}}));
  }
}

TEST(CsvReaderTest, FieldsFollowTheQuotingRules) {
  struct Case {
    std::string_view source;
    char separator;
    std::vector<std::string> columns;
    Rows rows;
  };
  const Case kCases[] = {
      {"a,b\n\"x,y\",\"line\r\nbreak\"\n", ',', {"a", "b"}, {{"x,y", "line\r\nbreak"}}},
      {"a\n\"say \"\"hi\"\"\"\n", ',', {"a"}, {{"say \"hi\""}}},
      {"a,b\n\"\",\n", ',', {"a", "b"}, {{"", ""}}},
      {"a\n\nb\n", ',', {"a"}, {{""}, {"b"}}},
      {"a\nx\n\n", ',', {"a"}, {{"x"}, {""}}},
      {" a , b \n", ',', {" a ", " b "}, {}},
      {"a\tb\n\"x\ty\"\t2,3\n", '\t', {"a", "b"}, {{"x\ty", "2,3"}}},
      {"a,b\n\"\"\"\",\"\n\"\n", ',', {"a", "b"}, {{"\"", "\n"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source);
    const SorvoTable table = SorvoTable::csv(c.source, c.separator, SorvoTable::rowLimit);
    EXPECT_EQ(table.columns, c.columns);
    EXPECT_EQ(textRows(table), c.rows);
  }
}

TEST(CsvReaderTest, EachFailureHasItsMessage) {
  struct Case {
    std::string_view source;
    std::string_view message;
  };
  const Case kCases[] = {
      {"a\n\"x\" \n", kMalformed},        // text after the closing quote
      {"a\nx\"y\"\n", kMalformed},        // quote inside unquoted text
      {"a\n\"x\"\"\n", kUnclosed},        // the doubled quote keeps it open
      {"a\n\"x\"y\n", kMalformed},
      {"a\n\"x\n", kUnclosed},
      {"a\n\"", kUnclosed},
      {"", kNoHeader},
      {"a,b\n\n", kTable},                // an empty line is a one-field record
      {"a,b\n1\n", kTable},
      {"a,b\n1,2,3\n", kTable},
      {"a,a\n", kTable},
      {"a,\n", kTable},
      {"\xC3\x28\n", kEncoding},
      {"a\n\xED\xA0\x80\n", kEncoding},   // an encoded surrogate
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(errorOf(c.source), c.message);
  }
}

TEST(CsvReaderTest, SizeLimitIsInclusive) {
  std::string data(SorvoTable::byteLimit, 'x');
  data.replace(0, 2, "h\n");
  EXPECT_EQ(SorvoTable::csv(data, ',', SorvoTable::rowLimit).rows.size(), 1u);
  data += 'x';
  EXPECT_EQ(errorOf(data), kEncoding);
}

TEST(CsvReaderTest, ByteOrderMarkIsDropped) {
  const SorvoTable table = SorvoTable::csv("\xEF\xBB\xBFid,name\n1,x\n", ',', SorvoTable::rowLimit);
  EXPECT_EQ(table.columns.front(), "id");
}

TEST(CsvReaderTest, RowLimitAcceptsTheLimitAndRefusesOneMore) {
  EXPECT_EQ(SorvoTable::csv(oneColumn(100'000), ',', SorvoTable::rowLimit).rows.size(), 100'000u);
  EXPECT_EQ(errorOf(oneColumn(100'001)), kRowLimit);
  // A smaller limit still names the run limit, and refusal comes before a
  // later quoting error.
  EXPECT_EQ(errorOf("h\nx\ny\nz\n\"", ',', 2), kRowLimit);
}

TEST(CsvReaderTest, SeparatorOrQuoteFusedWithAMarkIsOrdinaryText) {
  struct Case {
    std::string_view source;
    char separator;
    Rows rows;
  };
  const Case kCases[] = {
      // comma + combining acute is one character, not a separator
      {"a,b\nx,\xCC\x81y,z\n", ',', {{"x,\xCC\x81y", "z"}}},
      // a quote + combining acute does not open a quoted section
      {"a\n\"\xCC\x81x\n", ',', {{"\"\xCC\x81x"}}},
      // inside quotes it does not close one either
      {"a\n\"x\"\xCC\x81,y\"\n", ',', {{"x\"\xCC\x81,y"}}},
      // Arabic number sign (a prepended mark) joins the comma after it
      {"a,b\n\xD8\x80,x,y\n", ',', {{"\xD8\x80,x", "y"}}},
      // a tab is a control: the mark after it stands alone
      {"a\tb\nx\t\xCC\x81\n", '\t', {{"x", "\xCC\x81"}}},
      // a line break is never fused: the mark starts the next line
      {"a\n\xCC\x81\n", ',', {{"\xCC\x81"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(textRows(SorvoTable::csv(c.source, c.separator, SorvoTable::rowLimit)), c.rows);
  }
}

TEST(CsvReaderTest, StoppedBeforeTheReadIsCancelledAtTheFirstCharacter) {
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_THROW(SorvoTable::csv("a\n1\n", ',', SorvoTable::rowLimit, stopped.get_token()), SorvoCancelled);
}

// Checks fall before characters 0, 4096, 8192, …: counted in user-perceived
// characters, so multi-byte clusters and CR LF count once, and the second
// quote of a doubled pair (passed over, not examined) is not checked.
TEST(CsvReaderTest, CancellationChecksFallEvery4096Characters) {
  struct Case {
    std::string name;
    std::string source;
    std::vector<std::size_t> checks;
  };
  std::string accents = "h\n";  // 2 characters, then e + combining acute as one
  while (accents.size() < 2 + 3 * 8191) accents += "e\xCC\x81";
  std::string crlf = "h";  // 1 + 4095 × CR LF: the last pair is character 4095
  for (int i = 0; i < 4095; ++i) crlf += "\r\n";
  std::string doubled = "h\n\"";  // characters 0..2; pairs at 3-4, …, 4095-4096
  while (doubled.size() < 4097) doubled += "\"\"";
  doubled += "\"";
  const Case kCases[] = {
      {"accents", accents, {0, 4096, 8192}},
      {"crlf", crlf, {0}},
      {"crlf+1", crlf + "x", {0, 4096}},
      {"doubled", doubled, {0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (Scanner scanner : {Scanner::fast, Scanner::reference}) {
      const auto outcome = scanOutcome(scanner, c.source, ',', SorvoTable::rowLimit);
      EXPECT_EQ(outcome.error, "");
      EXPECT_EQ(outcome.checkpoints, c.checks);
    }
  }
}

TEST(CsvReaderTest, CancellationAtALaterCheckEndsTheRead) {
  const std::string source = oneColumn(5000);
  auto stopAt4096 = [](void*, std::size_t position) {
    if (position == 4096) throw SorvoCancelled();
  };
  EXPECT_THROW(SorvoCSV::scanFast(source, ',', SorvoTable::rowLimit, stopAt4096, nullptr), SorvoCancelled);
}

// Random texts built from the pieces that matter to grapheme breaking: both
// scanners give the same table or the same message, and the same checks.
TEST(CsvReaderTest, ByteScanAgreesWithFullSegmentation) {
  const std::vector<std::string> kPieces = {
      ",", "\"", "\"\"", "\r", "\n", "\r\n", "\t", "a", "bc", " ",
      "\xC3\xA9",             // é
      "\xCC\x81",             // combining acute (Extend)
      "\xD8\x80",             // Arabic number sign (Prepend)
      "\xE0\xA4\x83",         // Devanagari visarga (SpacingMark)
      "\xE2\x80\x8D",         // ZWJ
      "\xF0\x9F\x91\x8D",     // thumbs up
      "\xF0\x9F\x8F\xBD",     // skin tone modifier (Extend)
      "\xF0\x9F\x87\xAB",     // regional indicator F
      "\xE1\x84\x80",         // Hangul L
      "\xEA\xB0\x80",         // Hangul LV
      "\xE0\xA4\x95\xE0\xA5\x8D",  // Devanagari ka + virama
      "\xEF\xBB\xBF",         // U+FEFF
  };
  std::mt19937 random(20240611);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t length = round < 40 ? 6000 : random() % 40;
    std::string text = round % 7 == 0 ? "a,b\n" : "";
    for (std::size_t i = 0; i < length; ++i) text += kPieces[random() % kPieces.size()];
    for (char separator : {',', '\t'}) {
      SCOPED_TRACE(testing::Message() << "round " << round << " separator " << int(separator));
      const auto fast = scanOutcome(Scanner::fast, text, separator, 50);
      const auto reference = scanOutcome(Scanner::reference, text, separator, 50);
      ASSERT_EQ(fast, reference) << "text: " << testing::PrintToString(text);
    }
  }
}

// Plain ASCII text is read 64 bytes at a time and hands over to the byte
// walk at a quote or a byte that is not ASCII. Every piece that can end or
// interrupt such a stretch, put at every offset across three blocks, must
// give what full segmentation gives: the same table or message.
TEST(CsvReaderTest, BlockScanAgreesWithFullSegmentationAtEveryOffset) {
  struct Piece {
    std::string_view name;
    std::string_view text;
  };
  constexpr Piece kPieces[] = {
      {"quote", "\""},
      {"quoted field", "\"q,\"\"x\"\"\r\n\""},
      {"text after the closing quote", "\"ab\"x"},
      {"quotes next to marks in quotes", "\"a\"\xCC\x81,b\xD8\x80\"\"\""},
      {"non-ASCII in quotes", "\"\xC3\xA9\xF0\x9F\x91\x8D\r\n\xE2\x80\x8D\r\""},
      {"CR", "\r"},
      {"CR LF", "\r\n"},
      {"LF", "\n"},
      {"separator", ","},
      {"tab", "\t"},
      {"e acute", "\xC3\xA9"},
      {"combining acute", "\xCC\x81"},   // joins a separator before it
      {"prepend", "\xD8\x80"},           // joins what follows
      {"emoji", "\xF0\x9F\x91\x8D"},
      {"CJK", "\xE6\x9D\xB1\xE4\xBA\xAC"},
      {"e acute, combining acute", "\xC3\xA9\xCC\x81"},                  // Other, then a mark
      {"emoji ZWJ emoji", "\xF0\x9F\x91\x8D\xE2\x80\x8D\xF0\x9F\x91\x8D"},  // one character
      {"Devanagari conjunct", "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7"},   // ka virama ssa: one
      {"regional indicator pair", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"},
  };
  // Three columns, fields of unlike lengths, so that separators and line
  // breaks fall on and next to block edges.
  std::string base = "id,name,note\n";
  for (int r = 0; base.size() < 200; ++r)
    base += std::to_string(r * 37) + "," + std::string(1 + r % 9, 'n') + "," + std::string(r % 13, 'x') + "\n";
  for (const Piece& piece : kPieces) {
    for (std::size_t at = 0; at <= 192; ++at) {
      std::string text = base;
      text.insert(at, piece.text);
      for (char separator : {',', '\t', ';'}) {
        SCOPED_TRACE(testing::Message() << piece.name << " at " << at << " separator " << int(separator));
        const auto fast = scanOutcome(Scanner::fast, text, separator, 100);
        ASSERT_EQ(fast, scanOutcome(Scanner::reference, text, separator, 100));
      }
    }
  }
}

// Long stretches of plain text: the checks every 4,096 characters fall
// inside blocks, and CR LF and non-ASCII runs make characters and bytes
// part ways. A check list only shows how many multiples of 4,096 the text
// reaches, so each text is padded with ASCII to exactly one character
// short of its next multiple and to that multiple plus one: a count off by
// one character either way changes one of the two lists. The row limit is
// reached inside a block too.
TEST(CsvReaderTest, BlockScanCountsCharactersLikeFullSegmentation) {
  struct Case {
    std::string_view name;
    std::string_view record;  // repeated to about 9,000 bytes
    char separator;
    std::size_t rowLimit;
  };
  constexpr Case kCases[] = {
      {"LF", "ab,cde,f,ghij\n", ',', SorvoTable::rowLimit},
      {"CR LF", "ab,cde,f,ghij\r\n", ',', SorvoTable::rowLimit},
      {"CR", "ab,cde,f,ghij\r", ',', SorvoTable::rowLimit},
      {"tab", "ab\tc,d\t\tgh\r\n", '\t', SorvoTable::rowLimit},
      {"semicolon", "1;22;333;4444;55555;666666;7777777\r\n", ';', SorvoTable::rowLimit},
      {"a high byte now and then", "ab,c\xC3\xA9,f,ghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ\r\n", ',',
       SorvoTable::rowLimit},
      {"non-ASCII runs that join",
       "ab,\xC3\xA9\xCC\x81x,\xF0\x9F\x91\x8D\xE2\x80\x8D\xF0\x9F\x91\x8D,\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 "
       "ordinary text after them\r\n",
       ',', SorvoTable::rowLimit},
      {"a quoted field now and then", "ab,\"c\r\n\"\"\",f,ghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOP\r\n", ',',
       SorvoTable::rowLimit},
      {"row limit", "ab,cde,f,ghij\r\n", ',', 300},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string text;
    while (text.size() < 9'000) text += c.record;
    // Padding goes into the last field, before the last line break.
    const std::size_t padAt = text.size() - (text.ends_with("\r\n") ? 2 : 1);
    const auto scan = [&](Scanner scanner, std::size_t pad) {
      std::string padded = text;
      padded.insert(padAt, pad, 'x');
      return scanOutcome(scanner, padded, c.separator, c.rowLimit);
    };
    // The least padding that reaches one more multiple: the text then ends
    // one character past it.
    const std::size_t reached = scan(Scanner::reference, 0).checkpoints.size();
    std::size_t low = 0, high = 4096;
    while (low < high) {
      const std::size_t middle = (low + high) / 2;
      if (scan(Scanner::reference, middle).checkpoints.size() > reached)
        high = middle;
      else
        low = middle + 1;
    }
    for (std::size_t pad : {low - 1, low}) {
      SCOPED_TRACE(testing::Message() << "padding " << pad);
      const auto fast = scan(Scanner::fast, pad);
      EXPECT_EQ(fast, scan(Scanner::reference, pad));
      if (c.rowLimit == SorvoTable::rowLimit) {
        EXPECT_GE(fast.checkpoints.size(), 2u);
      }
    }
  }
}

// The sliced reader must give what the byte scanner gives, whatever the
// slice size: on clean texts that every slice reads apart, and on texts with
// errors, which it must read again sequentially.
TEST(CsvReaderTest, SlicedReadAgreesWithTheByteScan) {
  // Well-formed fields only, so most texts are read slice by slice: quoted
  // fields with separators, line breaks and doubled quotes inside, and quotes
  // next to combining marks, ZWJ and Prepend characters, which are text.
  const std::vector<std::string> kFields = {
      "a", "bc", "", " x ", "\"q,1\"", "\"line\nbreak\"", "\"cr\r\nlf\"", "\"say \"\"hi\"\"\"", "\"\"",
      "\xC3\xA9t\xC3\xA9", "x\"\xCC\x81",        // a quote that a combining acute extends
      "\xD8\x80\"",                            // a quote after a Prepend
      "y\"\xE2\x80\x8D", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
      "\"in \"\xCC\x81 quotes\"",  // inside quotes, a quote a mark extends is text
      "\"\xD8\x80\",\n\"",           // and so is one after a Prepend
  };
  const std::vector<std::string> kBreaks = {"\n", "\r\n", "\r"};
  std::mt19937 random(20261231);
  std::size_t slicedClean = 0;
  for (int round = 0; round < 800; ++round) {
    const std::size_t width = 1 + random() % 3;
    const std::size_t records = 1 + random() % 30;
    std::string text;
    for (std::size_t r = 0; r < records; ++r) {
      for (std::size_t c = 0; c < width; ++c) {
        if (c) text += ',';
        text += r == 0 ? "h" + std::to_string(c) : kFields[random() % kFields.size()];
      }
      if (r + 1 < records || random() % 2) text += kBreaks[random() % kBreaks.size()];
    }
    // Every fourth text gets one fault somewhere: a stray quote, a ragged
    // row, a quote left open or a row too many.
    std::size_t rowLimit = 100;
    switch (round % 16) {
      case 1: text.insert(random() % (text.size() + 1), "\""); break;
      case 5: text += "\n1,2,3,4\n"; break;
      case 9: text += "\n\"open"; break;
      case 13: rowLimit = records > 2 ? records - 3 : 0; break;
      default: break;
    }
    for (char separator : {',', '\t'}) {
      const auto fast = scanOutcome(Scanner::fast, text, separator, rowLimit);
      for (std::size_t slice : {1, 2, 7, 64}) {
        SCOPED_TRACE(testing::Message() << "round " << round << " slice " << slice << " text "
                                        << testing::PrintToString(text));
        bool readAgain = true;
        auto sliced = scanOutcome(Scanner::parallel, text, separator, rowLimit, slice, &readAgain);
        sliced.checkpoints = fast.checkpoints;
        ASSERT_EQ(sliced, fast);
        slicedClean += !readAgain && fast.error.empty();
      }
    }
  }
  // The clean texts must really have been read in slices.
  EXPECT_GT(slicedClean, 2000u);
}

TEST(CsvReaderTest, SlicedReadChecksForCancellationInEverySlice) {
  const std::string source = oneColumn(20000);  // 40,002 bytes
  std::atomic<int> starts = 0;
  auto count = [](void* context, std::size_t position) {
    if (position == 0) ++*static_cast<std::atomic<int>*>(context);
  };
  bool readAgain = true;
  const SorvoTable table =
      SorvoCSV::scanParallel(source, ',', SorvoTable::rowLimit, count, &starts, 4096, &readAgain);
  EXPECT_FALSE(readAgain);
  EXPECT_EQ(table.rows.size(), 20000u);
  EXPECT_GT(starts.load(), 2);  // the header and every slice start with a check

  auto stopInASlice = [](void*, std::size_t position) {
    if (position == 2048 * 2) throw SorvoCancelled();
  };
  EXPECT_THROW(SorvoCSV::scanParallel(source, ',', SorvoTable::rowLimit, stopInASlice, nullptr, 8192),
               SorvoCancelled);
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(SorvoTable::csv(oneColumn(1 << 20), ',', SorvoTable::rowLimit + 1'000'000, stop.get_token()),
               SorvoCancelled);
}

}  // namespace
