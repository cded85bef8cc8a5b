/*
 * Pins down when a schedule runs next, whether a pipeline is due, and how a claim moves the stored
 * next run. Inputs and expected results are built as UTC instants by one helper, so each zone's
 * offset shows up in the expected numbers. Schedules come either from the clamping factories or
 * from a helper that sets the fields directly, which lets the tables hold values the factories
 * would have changed. Most tests walk a table of cases and name the failing one through a scoped
 * trace.
 */
#include "sorvo/schedule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "sorvo/date.h"
#include "sorvo/pipeline.h"

namespace {

// Seconds since 2001 of a UTC wall time.
double utc(int year, int month, int day, int hour, int minute, int second = 0) {
  // A tm counts years from 1900 and months from 0, so 10 June 2024 is stored as 124, 5, 10. timegm
  // reads the fields as UTC whatever TZ says, which keeps the expected instants the same on every
  // machine.
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return SorvoDate::fromUnix(static_cast<double>(timegm(&t)));
}

// Sets the fields without any clamping, so a test can hold hour 24 or -3 minutes, which interval()
// and daily() would have pulled into range.
SorvoSchedule decoded(std::int64_t minutes, std::optional<std::int64_t> hour, std::optional<std::int64_t> minute) {
  SorvoSchedule s;
  s.minutes = minutes;
  s.dailyHour = hour;
  s.dailyMinute = minute;
  return s;
}

// Gives the pipeline a fixed file source; the tests vary the schedule, the next run and, where it
// matters, the history.
SorvoPipeline pipelineWith(SorvoSchedule schedule, std::optional<double> nextRun) {
  SorvoPipeline p("p", SorvoSource{SorvoSourceKind::file, "/in.csv", "", "", SorvoFormat::csv, ""}, "/out");
  p.schedule = schedule;
  p.nextRun = nextRun;
  return p;
}

}  // namespace

// interval() keeps minutes within 1 to 10,080, which is seven days of 1,440 minutes, and leaves
// both daily fields absent. daily() keeps the hour within 0 to 23 and the minute within 0 to 59,
// and leaves minutes at 0. So daily(24, -5) becomes 23:00.
TEST(ScheduleTest, ConstructorsClampToTheirLimits) {
  struct Case {
    SorvoSchedule schedule;
    SorvoSchedule expected;
  };
  const Case cases[] = {
      {SorvoSchedule::interval(0), decoded(1, {}, {})},
      {SorvoSchedule::interval(-7), decoded(1, {}, {})},
      {SorvoSchedule::interval(15), decoded(15, {}, {})},
      {SorvoSchedule::interval(10'080), decoded(10'080, {}, {})},
      {SorvoSchedule::interval(20'000), decoded(10'080, {}, {})},
      {SorvoSchedule::daily(24, -5), decoded(0, 23, 0)},
      {SorvoSchedule::daily(-1, 60), decoded(0, 0, 59)},
      {SorvoSchedule::daily(9, 5), decoded(0, 9, 5)},
      {SorvoSchedule::manual(), decoded(0, {}, {})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.title());
    EXPECT_EQ(c.schedule, c.expected);
  }
  EXPECT_FALSE(decoded(0, 9, 5) == decoded(0, 9, {})) << "an absent minute equals only an absent minute";
}

// Title and isManual() follow separate rules and can disagree: -3 minutes is titled "Manual"
// although isManual() is false. Code that needs to know whether a schedule can run must not go by
// the title.
TEST(ScheduleTest, TitleAndManualShape) {
  struct Case {
    SorvoSchedule schedule;
    const char* title;
    bool manual;
  };
  const Case cases[] = {
      {SorvoSchedule::manual(), "Manual", true},
      {SorvoSchedule::interval(90), "Every 90 min", false},
      {SorvoSchedule::interval(15), "Every 15 min", false},
      {SorvoSchedule::daily(7, 3), "Daily at 07:03", false},
      {SorvoSchedule::daily(23, 59), "Daily at 23:59", false},
      {decoded(0, 7, {}), "Daily at 07:00", false},
      {decoded(30, 7, 15), "Daily at 07:15", false},  // a daily hour wins over minutes
      {decoded(-3, {}, {}), "Manual", false},          // title says manual, the shape is not
      {decoded(0, {}, 30), "Manual", true},            // a lone daily minute is ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(c.schedule.title(), c.title);
    EXPECT_EQ(c.schedule.isManual(), c.manual);
  }
}

TEST(ScheduleTest, IntervalNextIsPlainSecondsAndManualHasNone) {
  // This is 01:59:30.25 in Berlin, thirty seconds before the clocks jump, so adding wall time
  // instead of elapsed seconds would be an hour off. The quarter second is exact in a double,
  // which lets the sums be compared with plain equality.
  const double t = utc(2024, 3, 31, 0, 59, 30) + 0.25;  // across the Berlin clock change
  const SorvoCalendar berlin = SorvoCalendar::zone("Europe/Berlin");
  EXPECT_EQ(SorvoSchedule::interval(15).next(t, berlin), t + 900);
  EXPECT_EQ(SorvoSchedule::interval(10'080).next(t, berlin), t + 604'800);
  // 20,000 minutes times 60 is 1,200,000 seconds; clamping at this point would give 604,800.
  EXPECT_EQ(decoded(20'000, {}, {}).next(t, berlin), t + 1'200'000) << "decoded values are used as stored";
  EXPECT_EQ(SorvoSchedule::manual().next(t, berlin), std::nullopt);
  EXPECT_EQ(decoded(-3, {}, {}).next(t, berlin), std::nullopt);
}

// The next daily run lies strictly after the given instant: asked exactly at 09:00, the answer is
// tomorrow.
TEST(ScheduleTest, DailyNextInAZone) {
  struct Case {
    const char* name;
    const char* zone;
    SorvoSchedule schedule;
    double after;
    std::optional<double> expected;
  };
  // Local times translate by the offset of their own day. At 00:45 UTC on 27 October it is 02:45
  // summer time, past the first 02:30; the second 02:30 is passed over and the answer is 02:30 on
  // the 28th, now UTC+1, hence 01:30 UTC. A skipped 02:30 runs at 01:00 UTC, so asking at that
  // very instant already gives 1 April.
  const Case cases[] = {
      // Berlin summer time is UTC+2.
      {"before the hour", "Europe/Berlin", SorvoSchedule::daily(9, 0), utc(2024, 6, 10, 6, 59), utc(2024, 6, 10, 7, 0)},
      {"exactly at the hour", "Europe/Berlin", SorvoSchedule::daily(9, 0), utc(2024, 6, 10, 7, 0),
       utc(2024, 6, 11, 7, 0)},
      {"a fraction before", "Europe/Berlin", SorvoSchedule::daily(9, 0), utc(2024, 6, 10, 7, 0) - 0.001,
       utc(2024, 6, 10, 7, 0)},
      {"after the hour", "Europe/Berlin", SorvoSchedule::daily(9, 0), utc(2024, 6, 10, 7, 30),
       utc(2024, 6, 11, 7, 0)},
      {"across the year end", "Europe/Berlin", SorvoSchedule::daily(0, 30), utc(2024, 12, 31, 23, 45),
       utc(2025, 1, 1, 23, 30)},
      // Spring forward on 31 March 2024: 02:00 CET becomes 03:00 CEST.
      {"day before the change", "Europe/Berlin", SorvoSchedule::daily(9, 0), utc(2024, 3, 30, 8, 0),
       utc(2024, 3, 31, 7, 0)},
      {"skipped time moves to the end of the gap", "Europe/Berlin", SorvoSchedule::daily(2, 30),
       utc(2024, 3, 30, 22, 0), utc(2024, 3, 31, 1, 0)},
      {"skipped time, asked after the gap", "Europe/Berlin", SorvoSchedule::daily(2, 30), utc(2024, 3, 31, 1, 0),
       utc(2024, 4, 1, 0, 30)},
      // Fall back on 27 October 2024: 02:30 happens at 00:30 and at 01:30 UTC.
      {"repeated time takes the first", "Europe/Berlin", SorvoSchedule::daily(2, 30), utc(2024, 10, 26, 22, 0),
       utc(2024, 10, 27, 0, 30)},
      {"between the two occurrences", "Europe/Berlin", SorvoSchedule::daily(2, 30), utc(2024, 10, 27, 0, 45),
       utc(2024, 10, 28, 1, 30)},
      {"day after fall back", "Europe/Berlin", SorvoSchedule::daily(9, 0), utc(2024, 10, 26, 7, 0),
       utc(2024, 10, 27, 8, 0)},
      // New York springs forward on 10 March 2024 at 02:00 EST (07:00 UTC).
      {"New York skipped time", "America/New_York", SorvoSchedule::daily(2, 15), utc(2024, 3, 10, 5, 0),
       utc(2024, 3, 10, 7, 0)},
      {"New York after the change", "America/New_York", SorvoSchedule::daily(9, 0), utc(2024, 3, 10, 5, 0),
       utc(2024, 3, 10, 13, 0)},
      {"UTC", "UTC", SorvoSchedule::daily(9, 5), utc(2024, 6, 10, 9, 5, 1), utc(2024, 6, 11, 9, 5)},
      // Decoded values outside the day match no time.
      {"hour 24", "UTC", decoded(0, 24, 0), utc(2024, 6, 10, 0, 0), std::nullopt},
      {"negative hour", "UTC", decoded(0, -1, 0), utc(2024, 6, 10, 0, 0), std::nullopt},
      {"minute 75", "UTC", decoded(0, 9, 75), utc(2024, 6, 10, 0, 0), std::nullopt},
      {"absent minute counts as 0", "UTC", decoded(5, 9, {}), utc(2024, 6, 10, 0, 0), utc(2024, 6, 10, 9, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.schedule.next(c.after, SorvoCalendar::zone(c.zone)), c.expected);
  }
}

TEST(ScheduleTest, CurrentCalendarFollowsTheUsersZone) {
  const char* previous = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer that getenv returned.
  const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
  ::setenv("TZ", "America/New_York", 1);
  // New York summer time is UTC-4.
  const auto next = SorvoSchedule::daily(9, 0).next(utc(2024, 6, 10, 12, 0), SorvoCalendar::current());
  // TZ belongs to the whole process, so it is put back before the check. If it was unset it has to
  // be unset again, since an empty TZ is not the same as none.
  if (saved) {
    ::setenv("TZ", saved->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  // 12:00 UTC is 08:00 in New York, so 09:00 is still ahead on the same day, at 13:00 UTC.
  EXPECT_EQ(next, utc(2024, 6, 10, 13, 0));
}

TEST(ScheduleTest, IsDueInOrder) {
  const double now = utc(2024, 6, 10, 12, 0);
  // The next run has already passed, so the running entry in the history is the one thing that can
  // keep this pipeline from being due.
  SorvoPipeline running = pipelineWith(SorvoSchedule::interval(15), now - 60);
  running.history.push_back(SorvoRun(SorvoRunStatus::succeeded));
  running.history.push_back(SorvoRun(SorvoRunStatus::running));
  // Failed and interrupted runs count as over and do not hold back the next one.
  SorvoPipeline finished = pipelineWith(SorvoSchedule::daily(9, 0), now - 60);
  finished.history.push_back(SorvoRun(SorvoRunStatus::failed));
  finished.history.push_back(SorvoRun(SorvoRunStatus::interrupted));

  struct Case {
    const char* name;
    SorvoPipeline pipeline;
    bool due;
  };
  // The comparison includes the instant itself: a next run equal to now is due, one second later
  // is not. A manual schedule is not due even when an old next run is still stored.
  const Case cases[] = {
      {"next run equals now", pipelineWith(SorvoSchedule::interval(15), now), true},
      {"next run passed", pipelineWith(SorvoSchedule::interval(15), now - 3600), true},
      {"next run one second later", pipelineWith(SorvoSchedule::interval(15), now + 1), false},
      {"no next run", pipelineWith(SorvoSchedule::interval(15), std::nullopt), false},
      {"manual with a passed next run", pipelineWith(SorvoSchedule::manual(), now - 60), false},
      {"a run still running", running, false},
      {"only finished runs", finished, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SorvoSchedule::isDue(c.pipeline, now), c.due);
  }
}

TEST(ScheduleTest, ClaimSetsOrClearsTheNextRun) {
  const double now = utc(2024, 6, 10, 12, 0);
  // The old next run is five seconds in the past. The new one counts from now, giving now + 1800
  // and not now + 1795, so lateness moves the later runs along.
  SorvoPipeline p = pipelineWith(SorvoSchedule::interval(30), now - 5);
  SorvoSchedule::claim(p, now);
  EXPECT_EQ(p.nextRun, now + 1800);
  p.schedule = SorvoSchedule::daily(13, 0);
  SorvoSchedule::claim(p, now, SorvoCalendar::zone("Europe/Berlin"));
  // 12:00 UTC is 14:00 in Berlin, past 13:00, so the run falls on the next day at 11:00 UTC.
  EXPECT_EQ(p.nextRun, utc(2024, 6, 11, 11, 0));
  p.schedule = SorvoSchedule::manual();
  // The next run from the daily claim is still stored here; claiming a manual schedule has to
  // clear it.
  SorvoSchedule::claim(p, now);
  EXPECT_EQ(p.nextRun, std::nullopt);
}
