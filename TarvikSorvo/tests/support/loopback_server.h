#pragma once

// The start and stop every test HTTP server here shares: served on
// 127.0.0.1 on a free port by a thread of its own; stopping first wakes the
// handlers that hold requests, so the server's own stop can finish.

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

// Binds `server` to a free port of 127.0.0.1, serves it on `thread` and
// waits (bounded) until it listens. Returns the port.
inline int serveOnLoopback(httplib::Server& server, std::thread& thread) {
  const int port = server.bind_to_any_port("127.0.0.1");
  thread = std::thread([&server] { server.listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server.is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return port;
}

// Sets `stopping` under `mutex`, wakes `holders`, then stops the server and
// joins its thread.
template <class Condition>
void stopLoopback(httplib::Server& server, std::thread& thread, std::mutex& mutex, bool& stopping,
                  Condition& holders) {
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  holders.notify_all();
  server.stop();
  if (thread.joinable()) thread.join();
}
