#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <QByteArray>
#include <QObject>

#include "tarvik_ui/microphone_controller.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// What one source-info reply carried.
struct SourceReply {
  bool found = false;
  MicrophoneDeviceId index = 0;
  QString description;
  int mute = 0;
};

void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  auto* reply = static_cast<SourceReply*>(userdata);
  if (eol != 0 || !info) return;
  reply->found = true;
  reply->index = info->index;
  reply->description = QString::fromUtf8(info->description ? info->description : "");
  reply->mute = info->mute;
}

void onSuccess(pa_context*, int success, void* userdata) { *static_cast<bool*>(userdata) = success != 0; }

// Talks to the server over a private libpulse main loop that runs only
// inside a call, on the caller's thread, and never longer than the call's
// deadline. The connection is made on first use and again after it broke,
// so a restarted server is found by the next call.
class PulseMicrophonePort final : public MicrophonePort {
 public:
  PulseMicrophonePort(const QString& server, std::chrono::milliseconds timeout)
      : server_(server.toUtf8()), timeout_(timeout), loop_(pa_mainloop_new()) {}

  ~PulseMicrophonePort() override {
    disconnect();
    if (loop_) pa_mainloop_free(loop_);
  }

  PulseMicrophonePort(const PulseMicrophonePort&) = delete;
  PulseMicrophonePort& operator=(const PulseMicrophonePort&) = delete;

  std::optional<MicrophoneDeviceId> defaultInputDevice() override {
    // The server resolves this name to its default source (or fails when
    // there is none).
    const SourceReply reply = sourceByName("@DEFAULT_SOURCE@");
    if (!reply.found) return std::nullopt;
    return reply.index;
  }

  std::optional<QString> deviceName(MicrophoneDeviceId device) override {
    const SourceReply reply = sourceByIndex(device);
    if (!reply.found) return std::nullopt;
    return reply.description;
  }

  // Every source of the server has a mute switch that clients may set, so
  // both follow whether the server reports the source at all.
  bool hasMute(MicrophoneDeviceId device) override { return sourceByIndex(device).found; }

  std::optional<int> muteValue(MicrophoneDeviceId device) override {
    const SourceReply reply = sourceByIndex(device);
    if (!reply.found) return std::nullopt;
    return reply.mute;
  }

  std::optional<bool> isMuteSettable(MicrophoneDeviceId device) override {
    if (!sourceByIndex(device).found) return std::nullopt;
    return true;
  }

  bool setMute(MicrophoneDeviceId device, bool muted) override {
    bool accepted = false;
    const bool done = run([&](pa_context* context) {
      return pa_context_set_source_mute_by_index(context, device, muted ? 1 : 0, onSuccess, &accepted);
    });
    return done && accepted;
  }

 private:
  SourceReply sourceByName(const char* name) {
    SourceReply reply;
    if (!run([&](pa_context* context) {
          return pa_context_get_source_info_by_name(context, name, onSourceInfo, &reply);
        }))
      return {};
    return reply;
  }

  SourceReply sourceByIndex(MicrophoneDeviceId device) {
    SourceReply reply;
    if (!run([&](pa_context* context) {
          return pa_context_get_source_info_by_index(context, device, onSourceInfo, &reply);
        }))
      return {};
    return reply;
  }

  // Starts one operation and runs the loop until it is done; false when the
  // server cannot be reached, the operation fails or the deadline passes.
  // A connection that turns out to be dead (the server was restarted since
  // the last call) is replaced once within the same deadline.
  template <typename Start>
  bool run(Start start) {
    if (!loop_ || stalled_) return false;
    const SteadyClock::time_point deadline = SteadyClock::now() + timeout_;
    for (int attempt = 0; attempt < 2; ++attempt) {
      const bool reused = context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
      if (!connect(deadline)) return false;
      bool broken = false;
      const bool done = runOnce(start, deadline, &broken);
      if (done || !broken || !reused) return done;
    }
    return false;
  }

  template <typename Start>
  bool runOnce(Start& start, SteadyClock::time_point deadline, bool* broken) {
    pa_operation* operation = start(context_);
    if (!operation) {
      *broken = context_ && pa_context_get_state(context_) != PA_CONTEXT_READY;
      if (*broken) disconnect();
      return false;
    }
    bool completed = true;
    bool timedOut = false;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
      if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
        completed = false;
        break;
      }
      if (!iterate(deadline)) {
        completed = false;
        timedOut = SteadyClock::now() >= deadline;
        break;
      }
    }
    const bool done = completed && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    if (!completed) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    if (timedOut) {
      markStalled();
      disconnect();
    } else if (!done && pa_context_get_state(context_) != PA_CONTEXT_READY) {
      // libpulse cancels the operations of a connection that died.
      *broken = true;
      disconnect();
    }
    return done;
  }

  bool connect(SteadyClock::time_point deadline) {
    if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) return true;
    disconnect();
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Tarvik microphone control");
    if (!context_) return false;
    // Never start a server of our own: the user's session decides whether
    // one runs.
    if (pa_context_connect(context_, server_.isEmpty() ? nullptr : server_.constData(), PA_CONTEXT_NOAUTOSPAWN,
                           nullptr) < 0) {
      disconnect();
      return false;
    }
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) return true;
      if (!PA_CONTEXT_IS_GOOD(state)) break;
      if (!iterate(deadline)) {
        markStalled();
        break;
      }
    }
    disconnect();
    return false;
  }

  // One pass of the loop, waiting no longer than the deadline allows.
  bool iterate(SteadyClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return false;
    if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
    if (pa_mainloop_poll(loop_) < 0) return false;
    return pa_mainloop_dispatch(loop_) >= 0;
  }

  void disconnect() {
    if (!context_) return;
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }

  // Further calls fail at once until the event loop turns, so the reads of
  // one refresh wait on a stalled server only once.
  void markStalled() {
    if (stalled_) return;
    stalled_ = true;
    QMetaObject::invokeMethod(
        &guard_, [this] { stalled_ = false; }, Qt::QueuedConnection);
  }

  QByteArray server_;
  std::chrono::milliseconds timeout_;
  pa_mainloop* loop_;
  pa_context* context_ = nullptr;
  bool stalled_ = false;
  // The queued call above runs only while the port exists.
  QObject guard_;
};

}  // namespace

std::unique_ptr<MicrophonePort> makePulseMicrophonePort(const QString& server, std::chrono::milliseconds timeout) {
  return std::make_unique<PulseMicrophonePort>(server, timeout);
}
