#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

// Reads one resource over HTTPS for the updater. Only https is spoken, on
// the first request and on every redirect; certificates and host names are
// verified; no cookies; connect and total time-outs; the byte limit and
// the stop request are checked as data arrives. Failures throw
// UpdaterError with `failureCode` and a sentence naming what went wrong.
namespace HttpsFetch {

struct Options {
  // The only trusted certificates, for tests; empty: the system's store.
  std::string caFile;
  long connectTimeoutSeconds = 15;
  long totalTimeoutSeconds = 600;
  long maxRedirects = 5;
};

// Called now and then with the bytes received so far; true to go on.
using Progress = std::function<bool(std::uint64_t received)>;

// The body of a successful (2xx) answer, at most `maxBytes` long.
std::string get(const std::string& url, std::uint64_t maxBytes, const Options& options, std::stop_token stop,
                int failureCode);
// The body written to the open file `fd`; returns the number of bytes.
std::uint64_t download(const std::string& url, int fd, std::uint64_t maxBytes, const Options& options,
                       std::stop_token stop, const Progress& progress, int failureCode);

}  // namespace HttpsFetch
