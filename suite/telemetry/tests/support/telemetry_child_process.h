#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

// The test helper program run as a real child process, its standard output
// read through a pipe.
class TelemetryChildProcess {
 public:
  explicit TelemetryChildProcess(std::vector<std::string> arguments) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    arguments.insert(arguments.begin(), SORVO_TELEMETRY_CHILD);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv;
      for (auto& a : arguments) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~TelemetryChildProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  TelemetryChildProcess(const TelemetryChildProcess&) = delete;
  TelemetryChildProcess& operator=(const TelemetryChildProcess&) = delete;

  // Reads output until `marker` has appeared (or the output ends); returns
  // everything read so far.
  std::string readUntil(const std::string& marker) {
    while (output_.find(marker) == std::string::npos) {
      char buffer[256];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
    return output_;
  }

  void signal(int number) { kill(pid_, number); }

  // Waits for the child; returns its wait status. The rest of the output
  // stays readable through readUntil.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  std::string output() { return readUntil("\x01never"); }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};
