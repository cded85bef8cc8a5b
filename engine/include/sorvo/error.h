#pragma once

#include <exception>
#include <stop_token>
#include <string>
#include <utility>

// The engine's one error type: a complete English sentence shown to the user
// unchanged. Column names and offending values stand between ‘ and ’.
class SorvoError : public std::exception {
 public:
  explicit SorvoError(std::string message) : message_(std::move(message)) {}
  ~SorvoError() override;  // out of line: the vtable lives in error.cpp
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }
  const std::string& errorDescription() const noexcept { return message_; }
  friend bool operator==(const SorvoError& a, const SorvoError& b) { return a.message_ == b.message_; }

 private:
  std::string message_;
};

// Cancellation is never a SorvoError: callers catch it first and treat it as
// "stopped", not as a failure.
class SorvoCancelled : public std::exception {
 public:
  ~SorvoCancelled() override;
  const char* what() const noexcept override { return "The operation was canceled."; }
};

// A failure of the operating system or a transport library, carrying that
// library's own description (libcurl's error text, strerror and the path).
class SorvoSystemError : public std::exception {
 public:
  explicit SorvoSystemError(std::string description) : description_(std::move(description)) {}
  ~SorvoSystemError() override;
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::string description_;
};

// Throws SorvoCancelled when a stop was requested. Call it only at the
// operation's documented checkpoints.
inline void sorvo_check_cancel(const std::stop_token& stop) {
  if (stop.stop_requested()) throw SorvoCancelled();
}
