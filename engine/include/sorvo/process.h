#pragma once

#include <cstddef>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The shared state of one child-process run: a cancelled flag behind a lock.
// The caller that may cancel and the worker that polls both hold a
// reference; the control must outlive the run. Safe to use from any thread.
class ProcessControl {
 public:
  void cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  bool cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
};

// Runs one command-line tool as a child process in a new process group with a
// private working folder, feeds it `input` on standard input and collects its
// output under a size limit and a deadline. Blocking: call it off the main
// thread.
namespace SorvoProcess {

inline constexpr std::size_t bufferSize = 16'384;

// Returns the child's standard output decoded as UTF-8 (invalid sequences
// replaced by U+FFFD) when it exits with status 0; standard error only counts
// toward `outputLimit`, which bounds both streams together (exactly the limit
// is allowed). `timeout` is in seconds.
//
// Throws SorvoCancelled when `stop` is requested (before anything is created,
// or while the child runs: its group then gets SIGTERM, SIGKILL 0.5 s later);
// std::system_error when the working folder cannot be made; SorvoError with
// "Could not create provider pipes.", "Could not start the selected CLI.
// Check its executable path.", "The provider took too long. Try a smaller
// request or a faster model.", "The provider response exceeded the size
// limit." or "The CLI could not complete the request. Check that it is
// installed and signed in, then try again." (any other ending). The working
// folder, the pipes and every process of the group never outlive the call.
std::string run(const std::string& executable, const std::vector<std::string>& arguments,
                std::string_view input, double timeout, std::size_t outputLimit,
                std::stop_token stop = {});

// The worker behind run(), polling `control` instead of a stop token: a
// cancel() takes effect within one 15 ms round.
std::string execute(ProcessControl& control, const std::string& executable,
                    const std::vector<std::string>& arguments, std::string_view input, double timeout,
                    std::size_t outputLimit);

}  // namespace SorvoProcess
