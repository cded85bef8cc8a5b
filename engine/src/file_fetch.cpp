#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it with EINVAL
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "source_fetch.h"
#include "sorvo/error.h"
#include "sorvo/file_io.h"
#include "sorvo/table.h"
#include "work_pool.h"

namespace SorvoFetch {
namespace {

// The text of a source that is there but is not a file: a pipe, a socket
// or a device would block on a writer or never end.
class SourceFileCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "sorvo.source-file"; }
  std::string message(int) const override { return "Not a regular file"; }
};

const std::error_category& sourceFileCategory() {
  static const SourceFileCategory category;
  return category;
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

// A buffer of `size` bytes left uncleared: the read fills it, so clearing
// it first would touch every page once more for nothing. A large one is
// asked to sit on huge pages, which takes a 20 MB read from about 5,000 page
// faults to about ten, and those pages are faulted in on the work pool
// before the read: the kernel clears each 2 MiB page as it is first
// touched, and on a virtual machine whose host backs memory lazily one
// thread clearing ten of them took 3–60 ms where eight took about 4 ms.
ReadBuffer freshBuffer(std::size_t size) {
  ReadBuffer buffer(new char[size], ReadBufferRelease{size});
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (size >= 2 * kHugePage) {
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.get());
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
    if (last > first) {
      ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // a hint only
      const std::size_t pages = (last - first) / kHugePage;
      const std::size_t parts = std::min<std::size_t>(pages, SorvoPool::width());
      if (parts > 1)
        SorvoPool::run(parts, [&](std::size_t part) {
          const std::uintptr_t from = first + pages * part / parts * kHugePage;
          const std::uintptr_t to = first + pages * (part + 1) / parts * kHugePage;
          if (::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0) return;
          // An older kernel: a write to each page faults it in just the same.
          for (std::uintptr_t at = from; at < to; at += 4096) *reinterpret_cast<volatile char*>(at) = 0;
        });
    }
  }
  return buffer;
}

// Reads the first `size` bytes of a large file into `buffer` in parts on
// the work pool: copying 20 MB out of the page cache on one thread, after
// other threads had cleared the pages, took longer than the clearing.
// Returns how many bytes are in: `size`, or 0 for a file shorter now than it
// was (it is then read again from the start, whole). Throws as readFile
// does for a failing read.
std::size_t readInParts(int fd, char* buffer, std::size_t size, const std::string& path) {
  constexpr std::size_t kPartBytes = std::size_t{2} << 20;
  const std::size_t parts = std::min(size / kPartBytes, SorvoPool::width());
  if (parts < 2) return 0;
  std::vector<int> errors(parts, 0);  // per part: 0, an errno, or -1 when the file ended early
  SorvoPool::run(parts, [&](std::size_t part) {
    std::size_t at = size * part / parts;
    const std::size_t end = size * (part + 1) / parts;
    while (at < end) {
      const ssize_t got = ::pread(fd, buffer + at, end - at, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        errors[part] = got < 0 ? errno : -1;
        return;
      }
      at += static_cast<std::size_t>(got);
    }
  });
  for (const int error : errors)
    if (error > 0) SorvoFiles::fail(error, path);
  for (const int error : errors)
    if (error < 0) return 0;
  return size;
}

}  // namespace

void ReadBufferRelease::operator()(char* data) const noexcept {
  // The pages wholly inside the buffer, a page clear of either end, where
  // the allocator keeps what it knows of the block and its neighbours.
  constexpr std::uintptr_t kPage = 4096;
  constexpr std::size_t kLarge = std::size_t{4} << 20;
  if (bytes >= kLarge) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (start + 2 * kPage - 1) & ~(kPage - 1);
    const std::uintptr_t to = (start + bytes - kPage) & ~(kPage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  }
  delete[] data;
}

FileBytes readFile(const std::string& path, std::stop_token stop, std::size_t spare) {
  if (path.find('\0') != std::string::npos) SorvoFiles::fail(EINVAL, path);
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; what the
  // path names is checked before a byte is read (a link is followed).
  const int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (raw < 0) SorvoFiles::fail(errno, path);
  ReadBuffer bytes;
  std::size_t filled = 0;
  {
    FileDescriptor fd(raw);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) SorvoFiles::fail(errno, path);
    if (S_ISDIR(info.st_mode)) SorvoFiles::fail(EISDIR, path);
    if (!S_ISREG(info.st_mode)) throw std::system_error(1, sourceFileCategory(), path);
    // Ask for one byte more than the limit: that byte alone tells an
    // over-long file, and memory never grows past it.
    constexpr std::size_t want = SorvoTable::byteLimit + 1;
    std::size_t capacity = 64 * 1024;
    if (info.st_size > 0) capacity = static_cast<std::size_t>(info.st_size) + 1;
    capacity = std::min(capacity, want);
    bytes = freshBuffer(capacity + spare);
    if (info.st_size > 0)
      filled = readInParts(fd.get(), bytes.get(), std::min(capacity, static_cast<std::size_t>(info.st_size)), path);
    // The rest, to the end of the file: all of it, for a small file or one
    // that changed while its parts were read.
    while (filled < want) {
      if (filled == capacity) {
        // The file grew since fstat, or its size was not told (as in /proc).
        const std::size_t larger = std::min(want, capacity * 2);
        ReadBuffer grown = freshBuffer(larger + spare);
        std::memcpy(grown.get(), bytes.get(), filled);
        bytes = std::move(grown);
        capacity = larger;
      }
      const ssize_t got = ::pread(fd.get(), bytes.get() + filled, capacity - filled, static_cast<off_t>(filled));
      if (got < 0) {
        if (errno == EINTR) continue;
        SorvoFiles::fail(errno, path);
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
  }
  std::memset(bytes.get() + filled, 0, spare);  // filled <= capacity: within the buffer
  if (filled > SorvoTable::byteLimit) throw SorvoError("The file exceeds the 20 MB run limit.");
  sorvo_check_cancel(stop);  // checkpoint: after the file is read
  return FileBytes(std::move(bytes), filled);
}

}  // namespace SorvoFetch
