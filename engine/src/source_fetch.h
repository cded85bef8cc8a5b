#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

// The raw byte fetches behind SorvoConnectors::read. Each returns at most
// SorvoTable::byteLimit bytes, whole, or throws; nothing is kept between
// calls.
namespace SorvoFetch {

// Lets go of a read buffer of `bytes` bytes. A large one hands its pages
// back to the system first: once the allocator has freed one block this
// large, it takes the next one from its heap, where the pages of a freed
// block stay with the process; in the app, a preview's buffer would so
// stay for every run after it.
struct ReadBufferRelease {
  std::size_t bytes = 0;
  void operator()(char* data) const noexcept;
};
using ReadBuffer = std::unique_ptr<char[], ReadBufferRelease>;

// A file's bytes as read, in a buffer that was never cleared first: every
// byte up to size() came from the file, and the spare bytes asked for
// follow them as zeros.
class FileBytes {
 public:
  FileBytes(ReadBuffer data, std::size_t size) : data_(std::move(data)), size_(size) {}
  std::string_view view() const { return {data_.get(), size_}; }
  char* data() { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  ReadBuffer data_;
  std::size_t size_;
};

// The whole file at `path` (relative paths against the working folder).
// Throws std::system_error with the OS's text and the path when it cannot
// be opened or read, SorvoError "The file exceeds the 20 MB run limit." when
// it is longer than the limit, and SorvoCancelled when `stop` was requested
// once the bytes are in. `spare` zero bytes follow the content, for a
// parser that reads past its input's end.
FileBytes readFile(const std::string& path, std::stop_token stop, std::size_t spare = 0);

// Whether `url` is an endpoint the HTTP read accepts: a valid URL with a
// host and no user or password, scheme exactly "https" (any host) or exactly
// "http" with the host written as localhost, 127.0.0.1 or [::1].
bool isAllowedEndpoint(std::string_view url);

// The body of one GET of `url`. Redirects are not followed, no cookie,
// credential or proxy store is used for loopback, and the body is bounded as
// it streams. Throws SorvoError with the endpoint, token, status and size
// messages, SorvoSystemError with libcurl's text for a failed transfer, and
// SorvoCancelled every 4,096 body bytes, at the end of the body, or while
// waiting on the server.
std::string readHTTP(const std::string& url, const std::optional<std::string>& bearer, std::stop_token stop);

}  // namespace SorvoFetch
