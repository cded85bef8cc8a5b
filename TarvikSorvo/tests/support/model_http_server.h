#pragma once

// A real HTTP server on 127.0.0.1 whose one route, "/records", holds every
// request until the test opens the gate (or the server stops), then answers
// with a small JSON array. It lets a test keep a preview or a run in flight
// for as long as it likes.

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "support/loopback_server.h"

class ModelHttpServer {
 public:
  static constexpr const char* kBody = R"([{"city":"Oslo","count":2},{"city":"Rome","count":3}])";

  ModelHttpServer() {
    server_.Get("/records", [this](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      std::unique_lock lock(mutex_);
      gate_.wait(lock, [this] { return open_ || stopping_; });
      if (stopping_ && !open_) return;
      response.set_content(kBody, "application/json");
    });
    port_ = serveOnLoopback(server_, thread_);
  }
  ~ModelHttpServer() {
    stopLoopback(server_, thread_, mutex_, stopping_, gate_);
  }
  ModelHttpServer(const ModelHttpServer&) = delete;
  ModelHttpServer& operator=(const ModelHttpServer&) = delete;

  // Lets held and later requests through.
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    gate_.notify_all();
  }
  int requests() const { return requests_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/records"; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::condition_variable gate_;
  bool open_ = false;
  bool stopping_ = false;
};
