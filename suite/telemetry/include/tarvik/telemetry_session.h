#pragma once

#include <string>
#include <string_view>

class TarvikDefaults;

// Two small records of one application in the defaults: the running marker,
// which tells the next launch that this run ended without finishing, and
// the pending-update record, the version about to be installed. They exist
// only while usage statistics are on; turning them off removes both.
//
// Use from one thread at a time (the application's main thread, or the
// thread that handles a termination signal once the main loop has stopped).
// `defaults` must outlive the session. Nothing here reports a failure.
class TelemetrySession {
 public:
  TelemetrySession(TarvikDefaults& defaults, std::string_view app);

  const std::string& markerKey() const { return markerKey_; }
  const std::string& updateKey() const { return updateKey_; }

  // Once per process; true when the previous run did not finish. Later calls
  // answer false and change nothing.
  bool start(bool enabled);
  // Follows the user's switch after start-up.
  void setEnabled(bool on);
  // The application is ending in order (quit command or termination signal):
  // removes the running marker. The pending-update record stays.
  void finish();
  // An update of `version` is about to be installed; kept only while
  // enabled and for a valid version (digit groups joined by single dots, at
  // most 64 bytes).
  void recordUpdateInstallation(std::string_view version);
  // At launch: whether the recorded update is the running build. The record
  // is removed whatever the answer.
  bool consumeUpdateInstallation(std::string_view currentVersion);
  // The update was not installed after all.
  void clearUpdateInstallation();

  // Digit groups joined by single dots ("45", "1.2.3"), at most 64 bytes.
  static bool isValidVersion(std::string_view version);

 private:
  TarvikDefaults& defaults_;
  const std::string markerKey_;
  const std::string updateKey_;
  bool started_ = false;
  bool enabled_ = false;
};
