#pragma once

#include <chrono>

// Dates are stored as seconds since 2001-01-01 00:00:00 UTC (a double), the
// form of every file the engine writes.
namespace SorvoDate {

using Clock = std::chrono::system_clock;
// Seconds between the Unix epoch and 2001-01-01.
constexpr double kReferenceOffset = 978307200.0;

inline double now() {
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count() - kReferenceOffset;
}
inline double fromUnix(double unixSeconds) { return unixSeconds - kReferenceOffset; }
inline double toUnix(double referenceSeconds) { return referenceSeconds + kReferenceOffset; }

}  // namespace SorvoDate
