/*
 * Loads two stored switches: a missing key counts as on, a present value that getBool() can't give
 * counts as off.
 */
#include "tarvik/telemetry_preferences.h"

#include "tarvik/defaults.h"

namespace {

bool loadSwitch(const TarvikDefaults& defaults, std::string_view key) {
  if (!defaults.contains(key)) return true;
  return defaults.getBool(key).value_or(false);
}

}  // namespace

TelemetryPreferences TelemetryPreferences::load(const TarvikDefaults& defaults) {
  return TelemetryPreferences(loadSwitch(defaults, usageKey), loadSwitch(defaults, cityKey));
}
