#pragma once

// A real HTTP server on 127.0.0.1 for tests that talk HTTP. Register routes
// on server() first, then start(); the server listens on a free port in its
// own thread until the fixture is destroyed or stop() is called.
//
// Handlers run on the server's worker threads: guard anything they share
// with the test. A handler that holds a response open must poll
// releasing() so stop() can finish.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

class HttpServerFixture {
 public:
  HttpServerFixture() = default;
  HttpServerFixture(const HttpServerFixture&) = delete;
  HttpServerFixture& operator=(const HttpServerFixture&) = delete;
  ~HttpServerFixture() { stop(); }

  httplib::Server& server() { return server_; }

  // Binds `host` (an address of this machine's loopback: "127.0.0.1" or
  // "::1"). Returns false when that address cannot be bound here.
  bool start(const std::string& host = "127.0.0.1") {
    port_ = server_.bind_to_any_port(host);
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }

  void stop() {
    releasing_ = true;
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }

  // True once the fixture is shutting down; long-running handlers end then.
  bool releasing() const { return releasing_; }

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path; `host` may be "localhost" or "[::1]"
  // where the test binds those too.
  std::string url(std::string_view path, std::string_view host = "127.0.0.1") const {
    return "http://" + std::string(host) + ":" + std::to_string(port_) + std::string(path);
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> releasing_{false};
};
