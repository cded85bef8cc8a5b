/*
 * Works out when a pipeline should run next and whether it should run now. A schedule is daily
 * when it has an hour, otherwise an interval when its minutes are at least 1, otherwise manual.
 * isDue compares the stored next run with the clock, and claim then moves that time on by asking
 * next, which counts from the moment of the claim.
 */
#include "sorvo/schedule.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "sorvo/date.h"
#include "sorvo/pipeline.h"

namespace {

// 10,080 minutes are seven days.
constexpr std::int64_t kMaxIntervalMinutes = 10'080;

std::unique_ptr<icu::TimeZone> makeZone(const SorvoCalendar& calendar) {
  if (calendar.timeZoneID.empty()) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::detectHostTimeZone());
  return std::unique_ptr<icu::TimeZone>(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID)));
}

}  // namespace

SorvoSchedule SorvoSchedule::interval(std::int64_t minutes) {
  SorvoSchedule s;
  s.minutes = std::clamp<std::int64_t>(minutes, 1, kMaxIntervalMinutes);
  return s;
}

// Out-of-range parts are clamped separately, so 25:75 becomes 23:59.
SorvoSchedule SorvoSchedule::daily(std::int64_t hour, std::int64_t minute) {
  SorvoSchedule s;
  s.dailyHour = std::clamp<std::int64_t>(hour, 0, 23);
  s.dailyMinute = std::clamp<std::int64_t>(minute, 0, 59);
  return s;
}

std::string SorvoSchedule::title() const {
  if (!dailyHour) {
    if (minutes < 1) return "Manual";
    return "Every " + std::to_string(minutes) + " min";
  }
  // A decoded schedule may hold any integer; %02lld keeps it readable.
  char buffer[64];
  // The longest result, two 20-character integers, takes 51 bytes with its terminator and fits.
  std::snprintf(buffer, sizeof buffer, "Daily at %02lld:%02lld", static_cast<long long>(*dailyHour),
                static_cast<long long>(dailyMinute.value_or(0)));
  return buffer;
}

std::optional<double> SorvoSchedule::next(double after, const SorvoCalendar& calendar) const {
  if (!dailyHour) {
    if (minutes >= 1) return after + static_cast<double>(minutes) * 60.0;
    return std::nullopt;
  }
  const std::int64_t hour = *dailyHour;
  const std::int64_t minute = dailyMinute.value_or(0);
  // Without this check the lenient calendar below would roll hour 25 over to 01:00 the next day.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;  // no such wall time

  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar cal(makeZone(calendar).release(), status);  // adopts the zone
  if (U_FAILURE(status)) return std::nullopt;
  // ICU counts milliseconds since 1970, hence the factor of 1000 here and the division on return.
  const UDate afterMillis = SorvoDate::toUnix(after) * 1000.0;
  cal.setTime(afterMillis, status);
  const int32_t year = cal.get(UCAL_EXTENDED_YEAR, status);
  const int32_t dayOfYear = cal.get(UCAL_DAY_OF_YEAR, status);
  if (U_FAILURE(status)) return std::nullopt;

  // Today's wall time if it still lies ahead, else tomorrow's (a zone that
  // drops a whole day can push it one further).
  for (int32_t offset = 0; offset <= 2; ++offset) {
    // Drops the fields left by setTime or the previous pass, so only those set below decide the
    // date.
    cal.clear();
    cal.setLenient(true);
    cal.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);  // skipped: the first time after the gap
    cal.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);      // repeated: its first occurrence
    cal.set(UCAL_EXTENDED_YEAR, year);
    // May run past the year's end: day 366 of a 365-day year becomes January 1 of the next.
    cal.set(UCAL_DAY_OF_YEAR, dayOfYear + offset);
    cal.set(UCAL_HOUR_OF_DAY, static_cast<int32_t>(hour));
    cal.set(UCAL_MINUTE, static_cast<int32_t>(minute));
    cal.set(UCAL_SECOND, 0);
    cal.set(UCAL_MILLISECOND, 0);
    const UDate candidate = cal.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // Strictly later: asked at exactly 09:00, a 09:00 schedule answers with tomorrow, so a claim
    // made on time cannot yield the same run again.
    if (candidate > afterMillis) return SorvoDate::fromUnix(candidate / 1000.0);
  }
  return std::nullopt;
}

// A run is due from the exact second of nextRun onwards, but not while the history still holds a
// running one.
bool SorvoSchedule::isDue(const SorvoPipeline& pipeline, double now) {
  if (pipeline.schedule.isManual()) return false;
  if (!pipeline.nextRun) return false;
  if (*pipeline.nextRun > now) return false;
  return std::none_of(pipeline.history.begin(), pipeline.history.end(),
                      [](const SorvoRun& run) { return run.status == SorvoRunStatus::running; });
}

void SorvoSchedule::claim(SorvoPipeline& pipeline, double now, const SorvoCalendar& calendar) {
  // Counting from now merges missed runs into one: an hourly run due at 10:00 and claimed at 13:07
  // comes next at 14:07. A manual schedule clears nextRun.
  pipeline.nextRun = pipeline.schedule.next(now, calendar);
}
