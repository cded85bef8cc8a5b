#include "tarvik/corvel_client.h"

#include <atomic>
#include <ctime>
#include <deque>

#include "corvel_transport.h"
#include "json_text.h"
#include "serial_queue.h"

namespace {

// ISO 8601 in UTC with whole seconds: 2026-12-23T16:42:42Z.
std::string timestampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, n);
}

}  // namespace

struct CorvelClient::State {
  struct Worker {
    explicit Worker(std::int64_t g) : generation(g) {}
    const std::int64_t generation;
    // Set by a consent withdrawal; read by the transport line too, so a body
    // taken out just before the withdrawal is not sent after it.
    std::atomic<bool> cancelled{false};
  };

  State(std::optional<CorvelConfiguration> c, AppSignalContext x, CorvelTransportOptions t)
      : configuration(std::move(c)), context(std::move(x)), transport(std::move(t)) {}

  const std::optional<CorvelConfiguration> configuration;
  const AppSignalContext context;
  const CorvelTransportOptions transport;
  std::atomic<bool> closing{false};

  // Touched only on `serial`.
  bool consent = false;
  bool locationConsent = false;
  std::optional<std::string> installation;
  std::deque<std::string> queue;
  std::shared_ptr<Worker> worker;
  std::int64_t generation = 0;

  // Event sends run one after another on `eventLine`; feedback reports on
  // their own line, so they may overlap with an event in flight.
  TarvikInternal::SerialQueue serial;
  TarvikInternal::SerialQueue eventLine;
  TarvikInternal::SerialQueue feedbackLine;

  // The request's "metadata" object: the context's three entries, plus the
  // installation identifier and the location flag for usage events.
  std::optional<std::string> metadataJSON(bool withInstallation) const;

  void drain(const std::shared_ptr<Worker>& w);
};

std::optional<std::string> CorvelClient::State::metadataJSON(bool withInstallation) const {
  TarvikJSON::Object metadata;
  for (const auto& [key, value] : context.metadata()) metadata.string(key, value);
  if (withInstallation) {
    metadata.string("installation_id", *installation);
    metadata.boolean("location_opt_in", locationConsent);
  }
  return metadata.encode();
}

void CorvelClient::State::drain(const std::shared_ptr<Worker>& w) {
  if (!consent || generation != w->generation || w->cancelled.load() || queue.empty()) {
    // A worker of an older generation leaves a newer worker's handle alone.
    if (generation == w->generation && worker == w) worker.reset();
    return;
  }
  std::string body = std::move(queue.front());
  queue.pop_front();
  eventLine.post([this, w, body = std::move(body)] {
    if (!w->cancelled.load() && configuration) {
      // The answer does not matter: a refused or failed event is gone.
      (void)TarvikInternal::postJSON(*configuration, transport, "v1/events", body, closing);
    }
    serial.post([this, w] { drain(w); });
  });
}

CorvelClient::CorvelClient(std::optional<CorvelConfiguration> configuration, AppSignalContext context,
                           CorvelTransportOptions transport)
    : state_(std::make_unique<State>(std::move(configuration), std::move(context), std::move(transport))) {}

CorvelClient::~CorvelClient() {
  state_->closing.store(true);
  // Transports first (a request in flight aborts at its next progress
  // check), then the context, whose remaining jobs are dropped.
  state_->eventLine.stop();
  state_->feedbackLine.stop();
  state_->serial.stop();
}

void CorvelClient::setConsent(bool consent, std::optional<std::string> installationID, bool location,
                              std::function<void()> done) {
  state_->serial.post([s = state_.get(), consent, id = std::move(installationID), location, done = std::move(done)] {
    s->consent = consent;
    s->locationConsent = consent && location;
    if (consent) {
      s->installation = id;
    } else {
      s->installation.reset();
      ++s->generation;
      s->queue.clear();
      if (s->worker) {
        s->worker->cancelled.store(true);
        s->worker.reset();
      }
    }
    if (done) done();
  });
}

void CorvelClient::event(TarvikEvent event, std::function<void()> done) {
  state_->serial.post([s = state_.get(), event, done = std::move(done)] {
    const auto finish = [&done] {
      if (done) done();
    };
    if (!s->consent || !s->configuration || !s->installation) return finish();
    const auto metadata = s->metadataJSON(true);
    if (!metadata) return finish();
    const auto body = TarvikJSON::Object()
                          .string("source", s->context.app)
                          .string("release", s->context.release)
                          .string("timestamp", timestampNow())
                          .raw("metadata", *metadata)
                          .string("name", rawValue(event))
                          .raw("properties", "{}")
                          .encode();
    if (!body) return finish();  // not encodable: dropped
    if (s->queue.size() >= kQueueLimit) s->queue.pop_front();
    s->queue.push_back(*body);
    if (!s->worker) {
      s->worker = std::make_shared<State::Worker>(s->generation);
      s->serial.post([s, w = s->worker] { s->drain(w); });
    }
    finish();
  });
}

void CorvelClient::pendingCount(std::function<void(std::size_t)> done) {
  state_->serial.post([s = state_.get(), done = std::move(done)] {
    if (done) done(s->queue.size());
  });
}

void CorvelClient::feedback(std::string message, bool bug, std::function<void(bool)> done) {
  state_->serial.post([s = state_.get(), message = std::move(message), bug, done = std::move(done)]() mutable {
    const auto answer = [&done](bool accepted) {
      if (done) done(accepted);
    };
    if (!TarvikJSON::isValidUTF8(message)) return answer(false);
    const auto trimmed = TarvikJSON::trimWhitespace(message);
    if (trimmed.empty() || TarvikJSON::utf16Length(trimmed) > kFeedbackLimit) return answer(false);
    const auto metadata = s->metadataJSON(false);
    if (!metadata || !s->configuration) return answer(false);
    auto body = TarvikJSON::Object()
                    .string("source", s->context.app)
                    .string("release", s->context.release)
                    .string("timestamp", timestampNow())
                    .raw("metadata", *metadata)
                    .string("message", trimmed)
                    .string("category", bug ? "bug" : "feedback")
                    .encode();
    if (!body) return answer(false);
    s->feedbackLine.post([s, body = std::move(*body), done = std::move(done)]() mutable {
      const bool accepted = TarvikInternal::postJSON(*s->configuration, s->transport, "v1/feedback", body, s->closing);
      s->serial.post([accepted, done = std::move(done)] {
        if (done) done(accepted);
      });
    });
  });
}
