/*
 * Checks the pure text and size functions behind the preview: captions, grid height, cell texts,
 * shortened numbers and statistics lines. No widget is created, and functions that format by
 * locale are handed one explicitly, so the process's default locale plays no part in the expected
 * strings.
 */
#include <QLocale>

#include <gtest/gtest.h>

#include "Data/preview_text.h"
#include "sorvo/decimal.h"

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(PreviewText, CaptionAndShownNote) {
  // Only the digits follow the locale. The words stay English and plural, so a single column reads
  // "1 columns" even with German grouping.
  EXPECT_EQ(SorvoPreviewText::caption(1234, 3, kEnglish), "1,234 rows · 3 columns");
  EXPECT_EQ(SorvoPreviewText::caption(0, 500, kEnglish), "0 rows · 500 columns");
  EXPECT_EQ(SorvoPreviewText::caption(100'000, 1, QLocale(QLocale::German, QLocale::Germany)),
            "100.000 rows · 1 columns");
  // Exactly 50 rows are all visible, so the note starts at 51.
  EXPECT_EQ(SorvoPreviewText::shownNote(50), "");
  EXPECT_EQ(SorvoPreviewText::shownNote(51), "· First 50 shown");
}

TEST(PreviewText, GridHeightFollowsTheWholeTable) {
  struct Case {
    std::size_t rows;
    int height;
  };
  // The heights fit 36 + 44 per row, held between 100 and 460: one row gives 80 and is raised to
  // 100, two give 124, nine give 432, and ten would give 476 and are held at 460.
  constexpr Case cases[] = {{0, 100}, {1, 100}, {2, 124}, {9, 432}, {10, 460}, {50, 460}, {100'000, 460}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    EXPECT_EQ(SorvoPreviewText::gridHeight(c.rows), c.height);
  }
}

TEST(PreviewText, CellTexts) {
  struct Case {
    SorvoCell cell;
    const char* shown;
  };
  // A null cell and the text "null" read the same. Short cells must give equal results from both
  // functions, with markup, tabs and direction marks untouched.
  const Case cases[] = {
      {SorvoCell::null(), "null"},
      {SorvoCell::text(""), ""},
      {SorvoCell::text("null"), "null"},
      {SorvoCell::boolean(true), "true"},
      {SorvoCell::boolean(false), "false"},
      {SorvoCell::number(*Decimal::parse("1.50")), "1.5"},
      {SorvoCell::text("<b>&amp;</b>\t\u200F"), "<b>&amp;</b>\t\u200F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(SorvoPreviewText::cellText(c.cell), QString::fromUtf8(c.shown));
    EXPECT_EQ(SorvoPreviewText::fullCellText(c.cell), QString::fromUtf8(c.shown));
  }
}

TEST(PreviewText, LongCellsAreCutOnACharacterBoundary) {
  // A megabyte of two-byte characters, offset by one byte so the cut falls
  // inside a character.
  std::string big = "a";
  for (int i = 0; i < 500'000; ++i) big += "\xC3\xA9";
  const SorvoCell cell = SorvoCell::text(big);
  const QString cut = SorvoPreviewText::cellText(cell);
  // The leading "a" takes one byte and each further character two. With a limit of 320 bytes, 319
  // remain, which hold 159 whole characters and half of another; the half is dropped, leaving 160.
  EXPECT_EQ(cut.size(), 1 + (SorvoPreviewText::kCellTextBytes - 1) / 2);
  // Half a character would decode to the replacement character.
  EXPECT_FALSE(cut.contains(QChar::ReplacementCharacter));
  EXPECT_EQ(SorvoPreviewText::fullCellText(cell).size(), 500'001);
}

TEST(PreviewText, ShortNumberKeepsAtMostEightSignificantDigitsWithoutExponent) {
  struct Case {
    const char* text;
    const char* shown;
  };
  // Leading zeros don't count towards the eight digits, and rounding may carry, as 99999999.5
  // becomes 100,000,000. Text that isn't a plain finite number comes back as written, including
  // numbers with spaces around them, "1,5", "inf" and 1e400, which exceeds the range of a double.
  constexpr Case cases[] = {
      {"12", "12"},
      {"0.5", "0.5"},
      {"1234.5678", "1,234.5678"},
      {"3.14159265358979", "3.1415927"},
      {"abc", "abc"},
      {"", ""},
      {"-2.50", "-2.5"},
      {"0", "0"},
      {"-0", "0"},
      {"1e20", "100,000,000,000,000,000,000"},
      {"123456789", "123,456,790"},
      {"0.000000012345678912", "0.000000012345679"},
      {"99999999.5", "100,000,000"},
      {" 12", " 12"},
      {"12 ", "12 "},
      {"1,5", "1,5"},
      {"inf", "inf"},
      {"nan", "nan"},
      {"1e400", "1e400"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SorvoPreviewText::shortNumber(QString::fromUtf8(c.text), kEnglish), QString::fromUtf8(c.shown));
  }
  EXPECT_EQ(SorvoPreviewText::shortNumber("1234.5", QLocale(QLocale::German, QLocale::Germany)), "1.234,5");
}

TEST(PreviewText, StatisticsLines) {
  SorvoColumnProfile column;
  column.name = "amount";
  column.missing = 2;
  column.distinct = 1234;
  column.mean = "3.14159265358979";
  column.median = "2";
  column.minimum = "-1";
  column.maximum = "1000000";
  // The counts here stay ungrouped, while the mean, median and range values go through the
  // locale's number format.
  EXPECT_EQ(SorvoPreviewText::overviewTitle(1234), "Data overview · 1234 duplicate rows");
  EXPECT_EQ(SorvoPreviewText::countsLine(column), "2 missing · 1234 distinct");
  EXPECT_EQ(SorvoPreviewText::meanLine(column, kEnglish), "Mean 3.1415927 · Median 2");
  EXPECT_EQ(SorvoPreviewText::rangeLine(column, kEnglish), "Range -1–1,000,000");
  // An absent value leaves its place empty and keeps the rest of the line, including the space
  // after "Median" and the dash of the range.
  column.median.reset();
  column.minimum.reset();
  EXPECT_EQ(SorvoPreviewText::meanLine(column, kEnglish), "Mean 3.1415927 · Median ");
  EXPECT_EQ(SorvoPreviewText::rangeLine(column, kEnglish), "Range –1,000,000");
}

}  // namespace
