/*
 * Pins the strings SorvoHistoryText derives from a run: the symbol, word and accent of each
 * status, the rows line, and the start time. The functions get the locale and time zone as
 * arguments where those matter, so the expected texts hold on a machine with other settings.
 */
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "Data/history_text.h"

namespace {

TEST(HistoryText, StatusTable) {
  struct Case {
    SorvoRunStatus status;
    const char* symbol;
    const char* word;
    bool accent;
  };
  // Failed, canceled and interrupted share one symbol, so only the word tells them apart; the
  // accent is reserved for success.
  constexpr Case cases[] = {
      {SorvoRunStatus::running, "clock", "Running", false},
      {SorvoRunStatus::succeeded, "checkmark.circle.fill", "Succeeded", true},
      {SorvoRunStatus::failed, "exclamationmark.circle", "Failed", false},
      {SorvoRunStatus::canceled, "exclamationmark.circle", "Canceled", false},
      {SorvoRunStatus::interrupted, "exclamationmark.circle", "Interrupted", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const auto s = SorvoHistoryText::status(c.status);
    EXPECT_STREQ(s.symbol, c.symbol);
    EXPECT_STREQ(s.word, c.word);
    EXPECT_EQ(s.accent, c.accent);
  }
}

TEST(HistoryText, RowsLineOnlyForASuccess) {
  for (const auto status : {SorvoRunStatus::running, SorvoRunStatus::succeeded, SorvoRunStatus::failed,
                            SorvoRunStatus::canceled, SorvoRunStatus::interrupted}) {
    SorvoRun run(status);
    // The counts are filled in for all five statuses, so a missing line can only come from the
    // status, not from missing numbers.
    run.inputRows = 1000;
    run.outputRows = 10;
    run.outputBytes = 2048;
    const auto line = SorvoHistoryText::rowsLine(run);
    SCOPED_TRACE(SorvoHistoryText::status(status).word);
    if (status == SorvoRunStatus::succeeded) {
      ASSERT_TRUE(line.has_value());
      EXPECT_EQ(*line, "1000 → 10 rows · 2 KB");
    } else {
      EXPECT_FALSE(line.has_value());
    }
  }
}

TEST(HistoryText, StartedIsTheAbbreviatedDateWithAShortTime) {
  // 2026-05-09 15:04:30 UTC in seconds since 2001.
  const double started = SorvoDate::fromUnix(1778339070);
  struct Case {
    QLocale locale;
    QTimeZone zone;
    const char* text;
  };
  // The 30 seconds are dropped in each text. Tokyo is nine hours ahead of UTC, so 15:04 becomes
  // 12:04 AM on the next day and the date has to move too.
  const Case cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc(), "May 9, 2026, 3:04 PM"},
      {QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone("Asia/Tokyo"), "May 10, 2026, 12:04 AM"},
      {QLocale(QLocale::German, QLocale::Germany), QTimeZone::utc(), "9. Mai 2026, 15:04"},
      {QLocale::c(), QTimeZone::utc(), "9 May 2026, 15:04"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SorvoHistoryText::started(started, c.locale, c.zone), QString::fromUtf8(c.text));
  }
}

}  // namespace
