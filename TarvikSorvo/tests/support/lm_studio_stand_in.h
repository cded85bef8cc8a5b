#pragma once

// Stand-ins for LM Studio: a real HTTP server on 127.0.0.1 whose
// "/v1/models" answers with whatever the test sets (or holds the request
// until the server stops), and an `lms` tool written as a shell script on
// a temp PATH that records its arguments, one per line.

#include <httplib.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_server.h"

class LMStudioServer {
 public:
  LMStudioServer() {
    server_.Get("/v1/models", [this](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      std::unique_lock lock(mutex_);
      if (hold_) {
        released_.wait(lock, [this] { return stopping_; });
        return;
      }
      response.status = status_;
      response.set_content(body_, "application/json");
    });
    port_ = serveOnLoopback(server_, thread_);
  }
  ~LMStudioServer() {
    stopLoopback(server_, thread_, mutex_, stopping_, released_);
  }
  LMStudioServer(const LMStudioServer&) = delete;
  LMStudioServer& operator=(const LMStudioServer&) = delete;

  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  // The next requests get no answer until the server stops.
  void hold() {
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  int requests() const { return requests_; }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::condition_variable released_;
  int status_ = 200;
  std::string body_ = R"({"data":[]})";
  bool hold_ = false;
  bool stopping_ = false;
};

// PATH and HOME point into a temp folder for the object's life, so no tool
// of the machine is found. install() writes the stand-in `lms`.
class LMSToolStandIn {
 public:
  LMSToolStandIn()
      : path_(qgetenv("PATH")), home_(qgetenv("HOME")), hadHome_(qEnvironmentVariableIsSet("HOME")) {
    std::filesystem::create_directories(bin());
    std::filesystem::create_directories(home());
    qputenv("PATH", QByteArray::fromStdString(bin().string()));
    qputenv("HOME", QByteArray::fromStdString(home().string()));
  }
  ~LMSToolStandIn() {
    qputenv("PATH", path_);
    if (hadHome_) {
      qputenv("HOME", home_);
    } else {
      qunsetenv("HOME");
    }
  }
  LMSToolStandIn(const LMSToolStandIn&) = delete;
  LMSToolStandIn& operator=(const LMSToolStandIn&) = delete;

  std::filesystem::path root() const { return dir_.path().toStdString(); }
  std::filesystem::path bin() const { return root() / "bin"; }
  std::filesystem::path home() const { return root() / "home"; }
  std::filesystem::path argvFile() const { return root() / "argv"; }
  std::filesystem::path goFile() const { return root() / "go"; }

  // Writes an executable script at `where` (default: `lms` on PATH) that
  // records its arguments and then runs `then` (shell text of the test's
  // own, e.g. "exit 3").
  std::filesystem::path install(const std::string& then = "exit 0", std::filesystem::path where = {}) {
    if (where.empty()) where = bin() / "lms";
    std::filesystem::create_directories(where.parent_path());
    std::ofstream script(where);
    script << "#!/bin/sh\n"
           << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << argvFile().string() << "'\n"
           << then << "\n";
    script.close();
    ::chmod(where.c_str(), 0755);
    return where;
  }
  // A script that waits until the test calls go().
  std::string waitForGo() const {
    return "while [ ! -e '" + goFile().string() + "' ]; do sleep 0.01; done";
  }
  void go() const { std::ofstream(goFile()) << "go"; }

  bool ran() const { return std::filesystem::exists(argvFile()); }
  std::vector<std::string> argv() const {
    std::ifstream in(argvFile());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  QTemporaryDir dir_;
  QByteArray path_;
  QByteArray home_;
  bool hadHome_;
};
