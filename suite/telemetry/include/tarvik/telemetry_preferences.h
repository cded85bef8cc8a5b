#pragma once

#include <optional>
#include <string_view>

class TarvikDefaults;

// The user's two consent switches as stored in the defaults.
struct TelemetryPreferences {
  static constexpr std::string_view usageKey = "tarvik.usageConsent.v1";
  static constexpr std::string_view cityKey = "tarvik.cityConsent.v1";
  // The random installation identifier (UUID text); removed whenever usage
  // statistics are turned off.
  static constexpr std::string_view installationKey = "tarvik.installation.v1";

  bool usage = true;  // share usage statistics
  bool city = true;   // include the approximate city

  // A missing value counts as on.
  TelemetryPreferences(std::optional<bool> usageValue, std::optional<bool> cityValue)
      : usage(usageValue.value_or(true)), city(cityValue.value_or(true)) {}

  // For each key: absent means on, a stored Boolean is that value, any other
  // stored value (a text, a number) means off.
  static TelemetryPreferences load(const TarvikDefaults& defaults);

  bool effectiveCity() const { return usage && city; }

  friend bool operator==(const TelemetryPreferences&, const TelemetryPreferences&) = default;
};
