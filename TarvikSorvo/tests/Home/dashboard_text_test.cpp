/*
 * Checks the functions that turn pipelines and runs into card texts, along with the search filter
 * and the column count, by calling them directly without a widget or model. Cases are mostly
 * tables of input and expected result. The current time and the locale are passed in, so the
 * results depend neither on the clock nor on the machine's settings.
 */
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "Home/dashboard_text.h"
#include "Home/home_filter.h"

namespace {

// A pipeline with a default source and nothing set but its name; the tests then fill in the fields
// they are about.
SorvoPipeline named(const std::string& name) { return SorvoPipeline(name, SorvoSource{}, ""); }

// The filter returns pointers, so the names are copied out to compare content and order with a
// plain list.
std::vector<std::string> names(const std::vector<const SorvoPipeline*>& pipelines) {
  std::vector<std::string> out;
  for (const SorvoPipeline* p : pipelines) out.push_back(p->name);
  return out;
}

TEST(HomeFilter, KeepsLibraryOrderAndMatchesCaseInsensitively) {
  SorvoLibrary library;
  for (const char* name : {"Weekly sales", "orders", "Daily Orders", "ORDERSTATS", "Straße", "tab\there"}) {
    library.pipelines.push_back(named(name));
  }
  struct Case {
    const char* search;
    std::vector<std::string> kept;
  };
  // The search is matched as a substring and is not trimmed: " " keeps the two names that contain
  // a space, and " orders" keeps "Daily Orders" but not "orders". "STRASSE" finds "Straße" only if
  // ß is folded to ss; lower-casing alone would miss it. An empty search keeps all six names.
  const Case cases[] = {
      {"", {"Weekly sales", "orders", "Daily Orders", "ORDERSTATS", "Straße", "tab\there"}},
      {"ORDERS", {"orders", "Daily Orders", "ORDERSTATS"}},
      {" ", {"Weekly sales", "Daily Orders"}},
      {"STRASSE", {"Straße"}},
      {"\t", {"tab\there"}},
      {"nothing like it", {}},
      {" orders", {"Daily Orders"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(names(sorvoFiltered(library, c.search)), c.kept);
  }
}

TEST(DashboardText, ColumnCountFollowsTheWidth) {
  struct Case {
    int width;
    int columns;
  };
  // The result is the largest n with 280n + 18(n - 1) <= width, but at least one, even for a zero
  // or negative width. So 577 is one pixel short of two columns, and 3000 gives 10, since ten need
  // 2962 and eleven 3260.
  constexpr Case cases[] = {{-50, 1}, {0, 1}, {279, 1}, {280, 1}, {577, 1}, {578, 2},
                            {875, 2}, {876, 3}, {1174, 4}, {3000, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(SorvoDashboardText::columns(c.width), c.columns);
  }
}

TEST(DashboardText, ElapsedShowsTheTwoLargestUnits) {
  // UTC has no daylight saving shifts, so the differences below are the same on any machine.
  const QTimeZone utc = QTimeZone::utc();
  const QDateTime now(QDate(2026, 5, 9), QTime(12, 0, 0), utc);
  struct Case {
    QDateTime then;
    const char* text;
  };
  // The second unit is the one directly below the first and is left out when it is zero, with no
  // smaller unit in its place: 2 hours and 9 seconds read "2 hr", and a month and two days read "1
  // mo" because there is no whole week. Fifteen days split into "2 wk, 1 day". A time in the
  // future and an invalid QDateTime both count as "0 sec".
  const Case cases[] = {
      {now, "0 sec"},
      {now.addSecs(30), "0 sec"},
      {now.addSecs(-1), "1 sec"},
      {now.addSecs(-45), "45 sec"},
      {now.addSecs(-60), "1 min"},
      {now.addSecs(-(2 * 3600 + 5 * 60 + 9)), "2 hr, 5 min"},
      {now.addSecs(-(2 * 3600 + 9)), "2 hr"},
      {now.addSecs(-(86400 + 3600)), "1 day, 1 hr"},
      {now.addDays(-3), "3 days"},
      {now.addDays(-15), "2 wk, 1 day"},
      {now.addMonths(-1).addDays(-2), "1 mo"},
      {now.addMonths(-2).addDays(-8), "2 mo, 1 wk"},
      {now.addYears(-1).addMonths(-3), "1 yr, 3 mo"},
      {now.addYears(-4), "4 yr"},
      {QDateTime(), "0 sec"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.then.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(SorvoDashboardText::elapsed(c.then, now), c.text);
  }
}

// An empty ended stands for a run without a recorded end.
SorvoRun run(SorvoRunStatus status, double started, std::optional<double> ended, std::int64_t rows,
             std::int64_t bytes) {
  SorvoRun r(status);
  r.started = started;
  r.ended = ended;
  r.outputRows = rows;
  r.outputBytes = bytes;
  return r;
}

TEST(DashboardText, CardTexts) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  SorvoPipeline plain = named("Orders <b>&</b>");
  EXPECT_EQ(SorvoDashboardText::card(plain, false, english).badge, "Needs preview");
  // Running outranks the preview state, here and for the validated pipeline below.
  EXPECT_EQ(SorvoDashboardText::card(plain, true, english).badge, "Running");

  SorvoPipeline validated = named("validated");
  validated.validatedSchema = std::vector<std::string>{"a:text"};
  // "Ready" needs the stored fingerprint to match the current definition, so it is taken after the
  // fields above are set.
  validated.validatedFingerprint = validated.fingerprint();
  EXPECT_EQ(SorvoDashboardText::card(validated, false, english).badge, "Ready");
  EXPECT_EQ(SorvoDashboardText::card(validated, true, english).badge, "Running");
  validated.destination = "/elsewhere";  // the definition changed after the preview
  EXPECT_EQ(SorvoDashboardText::card(validated, false, english).badge, "Needs preview");

  const auto c0 = SorvoDashboardText::card(plain, false, english);
  EXPECT_EQ(c0.name, "Orders <b>&</b>");
  EXPECT_EQ(c0.source, "File");
  EXPECT_EQ(c0.steps, "0 steps");
  EXPECT_EQ(c0.format, "CSV");
  EXPECT_EQ(c0.schedule, "Manual");
  EXPECT_FALSE(c0.updated.has_value());

  SorvoPipeline api = named("api");
  api.source.kind = SorvoSourceKind::http;
  api.outputFormat = SorvoFormat::json;
  api.rules.push_back(SorvoRule::make(SorvoOperation::trim));
  api.schedule = SorvoSchedule::interval(15);
  const auto c1 = SorvoDashboardText::card(api, false, english);
  EXPECT_EQ(c1.source, "API");
  // The count goes in front of a fixed word, so one rule reads "1 steps".
  EXPECT_EQ(c1.steps, "1 steps");
  EXPECT_EQ(c1.format, "JSON");
  EXPECT_EQ(c1.schedule, "Every 15 min");
  api.source.kind = SorvoSourceKind::sqlite;
  api.outputFormat = SorvoFormat::tsv;
  EXPECT_EQ(SorvoDashboardText::card(api, false, english).source, "SQLite");
  EXPECT_EQ(SorvoDashboardText::card(api, false, english).format, "TSV");
}

TEST(DashboardText, LastSuccessIsTheNewestSucceededRun) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  struct Case {
    const char* what;
    std::vector<SorvoRun> history;
    std::optional<double> updated;
    const char* rows;
  };
  // Histories are listed newest first, and the newest succeeded run supplies both time and
  // figures: behind the failure, the run that ended at 220 is taken, not the one at 110. Without
  // an end the start stands in, here 100. Sizes use decimal units, so 1'500'000 bytes are 1.5 MB
  // and 2048 bytes round to 2 KB, while 999 stays in bytes.
  const Case cases[] = {
      {"never run", {}, std::nullopt, ""},
      {"only failures", {run(SorvoRunStatus::failed, 50, 60, 0, 0)}, std::nullopt, ""},
      {"ended", {run(SorvoRunStatus::succeeded, 100, 130, 1234, 2048)}, 130, "1,234 rows · 2 KB"},
      {"no end", {run(SorvoRunStatus::succeeded, 100, std::nullopt, 1, 999)}, 100, "1 rows · 999 bytes"},
      {"older success behind a failure",
       {run(SorvoRunStatus::failed, 300, 310, 0, 0), run(SorvoRunStatus::succeeded, 200, 220, 7, 1'500'000),
        run(SorvoRunStatus::succeeded, 100, 110, 3, 10)},
       220,
       "7 rows · 1.5 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SorvoPipeline p = named("p");
    p.history = c.history;
    const auto card = SorvoDashboardText::card(p, false, english);
    EXPECT_EQ(card.updated, c.updated);
    // The expected texts contain a middle dot, which is not ASCII, so they are decoded as UTF-8.
    EXPECT_EQ(card.rows, QString::fromUtf8(c.rows));
  }
}

TEST(DashboardText, UpdatedLineCountsFromTheRunTime) {
  // Run times have their own scale, which toUnix() converts; updatedLine() has to convert the same
  // way for the two to agree. With now at 10'000, a run 7500 seconds earlier is 2 * 3600 + 5 * 60
  // seconds old, hence "2 hr, 5 min".
  const QDateTime now = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(SorvoDate::toUnix(10'000)), QTimeZone::utc());
  EXPECT_EQ(SorvoDashboardText::updatedLine(10'000 - 7500, now), "Updated 2 hr, 5 min ago");
  EXPECT_EQ(SorvoDashboardText::updatedLine(10'000, now), "Updated 0 sec ago");
}

}  // namespace
