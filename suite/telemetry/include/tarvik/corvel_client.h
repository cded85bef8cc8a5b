#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tarvik/app_signal_context.h"
#include "tarvik/corvel_configuration.h"
#include "tarvik/event.h"

// How the client reaches the network. Production uses the defaults: the
// system's certificate store and the usual time-outs. Tests point `caFile`
// (or `caPath`) at their own certificate, which then is the only one
// trusted.
struct CorvelTransportOptions {
  std::string caFile;
  std::string caPath;
  std::chrono::milliseconds connectTimeout{10'000};
  // A request is abandoned when no byte moves for this long ...
  std::chrono::milliseconds idleTimeout{10'000};
  // ... or when it takes longer than this altogether.
  std::chrono::milliseconds totalTimeout{15'000};
};

// Talks to the telemetry service over HTTPS: holds the consent last given,
// keeps at most 64 encoded usage events in memory (oldest dropped first),
// sends them one at a time from a drain worker, and sends feedback reports
// on request. It never retries, never writes anything to disk and fails
// silently; only a feedback report answers, with a Boolean. Without a
// configuration it makes no request at all.
//
// Every operation runs on the client's own serial context (one thread), in
// the order the calls were made, and returns at once. Network requests run
// off that context, so operations go on while a request is in flight. Each
// `done` callback runs on the client's context after the operation took
// effect; it must not block and must not destroy the client. Callers that
// need ordering chain their next call from `done`.
//
// The destructor aborts requests in flight and waits for the client's
// threads; callbacks still pending then are dropped, not run.
class CorvelClient {
 public:
  static constexpr std::size_t kQueueLimit = 64;
  static constexpr std::size_t kFeedbackLimit = 2000;  // UTF-16 code units

  CorvelClient(std::optional<CorvelConfiguration> configuration, AppSignalContext context,
               CorvelTransportOptions transport = {});
  ~CorvelClient();
  CorvelClient(const CorvelClient&) = delete;
  CorvelClient& operator=(const CorvelClient&) = delete;

  // Consent given: remember the installation identifier (it may be none),
  // queued events stay. Consent withdrawn: forget the identifier, empty the
  // queue and stop the worker; nothing queued is sent later. The location
  // flag is never on without consent.
  void setConsent(bool consent, std::optional<std::string> installationID, bool location,
                  std::function<void()> done = {});
  // Queues one usage event when consent, a configuration and an
  // installation identifier are all present, and starts a worker if none
  // runs.
  void event(TarvikEvent event, std::function<void()> done = {});
  // The number of bodies waiting (one taken out for sending is not counted).
  void pendingCount(std::function<void(std::size_t)> done);
  // Sends one feedback report: the message trimmed of white space and line
  // breaks, 1 to 2,000 UTF-16 code units of valid UTF-8. `done(true)` when
  // the service answered 2xx. Needs no consent and no identifier; the
  // message is kept only in memory.
  void feedback(std::string message, bool bug, std::function<void(bool)> done);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
