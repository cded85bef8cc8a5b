#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

struct SorvoPipeline;

// The calendar a daily schedule is computed on: Gregorian, in one time zone.
// ICU does the arithmetic; this value only names the zone.
struct SorvoCalendar {
  // An IANA zone id such as "Europe/Berlin". Empty means the user's current
  // zone, detected afresh on each use (TZ, else the system's /etc/localtime).
  // An id ICU does not know behaves as UTC.
  std::string timeZoneID;

  static SorvoCalendar current() { return {}; }
  static SorvoCalendar zone(std::string id) { return {std::move(id)}; }
};

// When a pipeline runs by itself: manual (minutes 0, no daily hour), every N
// minutes (1…10,080), or daily at hour:minute. Only the constructors clamp;
// a decoded schedule keeps its stored values as they are.
struct SorvoSchedule {
  std::int64_t minutes = 0;
  std::optional<std::int64_t> dailyHour;
  std::optional<std::int64_t> dailyMinute;

  static SorvoSchedule manual() { return {}; }
  // Clamped to 1…10,080 minutes (one week).
  static SorvoSchedule interval(std::int64_t minutes);
  // Hour clamped to 0…23, minute to 0…59.
  static SorvoSchedule daily(std::int64_t hour, std::int64_t minute);

  // Minutes 0 and no daily hour; the daily minute is not looked at.
  bool isManual() const { return minutes == 0 && !dailyHour; }
  // "Manual", "Every 15 min" or "Daily at 09:05".
  std::string title() const;

  // The first due time strictly after `after` (seconds since 2001). An
  // interval adds minutes × 60 seconds whatever the zone. A daily time is
  // looked up on `calendar`: a wall time skipped by a clock change moves to
  // the first existing time after the gap, a repeated one takes its first
  // occurrence. Absent for manual schedules, intervals below one minute and
  // daily times outside 0…23 : 0…59.
  std::optional<double> next(double after, const SorvoCalendar& calendar = SorvoCalendar::current()) const;

  // Never for a manual schedule; otherwise when nextRun is present, not later
  // than `now`, and no run of the pipeline is still running.
  static bool isDue(const SorvoPipeline& pipeline, double now);
  // Sets pipeline.nextRun to next(now) on `calendar` (possibly absent).
  static void claim(SorvoPipeline& pipeline, double now,
                    const SorvoCalendar& calendar = SorvoCalendar::current());

  friend bool operator==(const SorvoSchedule&, const SorvoSchedule&) = default;
};
