#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "source_fetch.h"
#include "sorvo/error.h"
#include "sorvo/table.h"

namespace SorvoFetch {
namespace {

[[noreturn]] void failFile(int error, const std::string& path) {
  throw std::system_error(error, std::generic_category(), path);
}

// Closes the descriptor on every exit; a failure to close is ignored.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { ::close(fd_); }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string readFile(const std::string& path, std::stop_token stop) {
  if (path.find('\0') != std::string::npos) failFile(EINVAL, path);
  const int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (raw < 0) failFile(errno, path);
  std::string bytes;
  {
    FileDescriptor fd(raw);
    // Ask for one byte more than the limit: that byte alone tells an
    // over-long file, and memory never grows past it.
    constexpr std::size_t want = SorvoTable::byteLimit + 1;
    struct stat info {};
    std::size_t capacity = 64 * 1024;
    if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
      capacity = static_cast<std::size_t>(info.st_size) + 1;
    bytes.resize(std::min(capacity, want));
    std::size_t filled = 0;
    while (filled < want) {
      if (filled == bytes.size()) bytes.resize(std::min(want, bytes.size() * 2));
      const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
      if (got < 0) {
        if (errno == EINTR) continue;
        failFile(errno, path);
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
  }
  if (bytes.size() > SorvoTable::byteLimit) throw SorvoError("The file exceeds the 20 MB run limit.");
  sorvo_check_cancel(stop);  // checkpoint: after the file is read
  return bytes;
}

}  // namespace SorvoFetch
