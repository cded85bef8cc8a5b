/*
 * Keeps two stored entries per app: a marker set while an enabled session runs, and the version of
 * an installed update awaiting confirmation. start() takes a marker left behind as an unclean
 * exit, finish() clears it, and switching off removes both entries.
 */
#include "tarvik/telemetry_session.h"

#include "tarvik/defaults.h"

TelemetrySession::TelemetrySession(TarvikDefaults& defaults, std::string_view app)
    : defaults_(defaults),
      markerKey_(std::string("tarvik.session.active.v1.").append(app)),
      updateKey_(std::string("tarvik.update.pending.v1.").append(app)) {}

bool TelemetrySession::isValidVersion(std::string_view version) {
  // Accepts groups of digits parted by single dots, up to 64 bytes: 1.2.3 passes, while .1, 1..2
  // and 1. fail because a digit must come before each dot and at the end.
  if (version.empty() || version.size() > 64) return false;
  bool groupHasDigit = false;
  for (const char c : version) {
    if (c >= '0' && c <= '9') {
      groupHasDigit = true;
    } else if (c == '.' && groupHasDigit) {
      groupHasDigit = false;
    } else {
      return false;
    }
  }
  return groupHasDigit;
}

bool TelemetrySession::start(bool enabled) {
  if (started_) return false;
  started_ = true;
  enabled_ = enabled;
  if (!enabled_) {
    defaults_.remove(markerKey_);
    defaults_.remove(updateKey_);
    return false;
  }
  // Read before the marker is set again, or each enabled start would look unclean.
  const bool unclean = defaults_.getBool(markerKey_).value_or(false);
  defaults_.setBool(markerKey_, true);
  return unclean;
}

void TelemetrySession::setEnabled(bool on) {
  enabled_ = on;
  if (on) {
    if (started_) defaults_.setBool(markerKey_, true);
  } else {
    defaults_.remove(markerKey_);
    defaults_.remove(updateKey_);
  }
}

void TelemetrySession::finish() { defaults_.remove(markerKey_); }

void TelemetrySession::recordUpdateInstallation(std::string_view version) {
  if (!enabled_ || !isValidVersion(version)) return;
  defaults_.setString(updateKey_, version);
}

bool TelemetrySession::consumeUpdateInstallation(std::string_view currentVersion) {
  const auto recorded = defaults_.getString(updateKey_);
  // Removed before the checks, so a record is used at most once, even when the versions differ.
  defaults_.remove(updateKey_);
  if (!enabled_ || !isValidVersion(currentVersion)) return false;
  return recorded && *recorded == currentVersion;
}

void TelemetrySession::clearUpdateInstallation() { defaults_.remove(updateKey_); }
