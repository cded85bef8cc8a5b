/*
 * Reads whole files, replaces files atomically and creates folder chains through POSIX calls. A
 * write goes to a newly named temporary in the target's own folder, is synced and closed, and only
 * then renamed over the target, so a failure before the rename leaves the old contents in place.
 * Both public write functions turn their input into views and hand them to one shared routine.
 * Failed system calls are reported by fail, which throws with the path in the message, while
 * syncing a folder is best effort and reports nothing.
 */
#include "sorvo/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <span>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Closes on every exit path.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    // Negative means a failed open, which read wraps before it checks, or a descriptor that
    // release has already closed.
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now so that a failing close (delayed write error) is reported.
  int release() {
    const int result = ::close(fd_);
    // Cleared even when close failed: Linux frees the number either way, and another thread may
    // already have been given it.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

void writeAll(int fd, std::string_view bytes, const fs::path& path) {
  while (!bytes.empty()) {
    // write may take fewer bytes than it was offered, so the loop goes on with what is left; an
    // EINTR has consumed nothing and is simply repeated.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      SorvoFiles::fail(errno, path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string temporaryName(const fs::path& target) {
  // One generator per thread, seeded on first use, so concurrent writers need no lock.
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  // For the target out.csv the result looks like .out.csv.k3v09qz7m1xa.tmp. The name is only
  // likely to be unused; the exclusive open in writePiecesAtomically settles it.
  for (int i = 0; i < 12; ++i) suffix.push_back(kDigits[generator() % 36]);
  // Appended piece by piece: a chain of + here trips a false -Wrestrict of GCC 12.
  std::string name = ".";
  name += target.filename().string();
  name += '.';
  name += suffix;
  name += ".tmp";
  return name;
}

}  // namespace

namespace SorvoFiles {

// Never returns, and callers rely on that. A zero byte inside the path would cut the text of
// what() short, so it is shown as a backslash and a 0.
void fail(int error, const std::string& path) {
  if (path.find('\0') == std::string::npos) throw std::system_error(error, std::generic_category(), path);
  std::string shown;
  for (char c : path) {
    if (c == '\0')
      shown += "\\0";
    else
      shown += c;
  }
  throw std::system_error(error, std::generic_category(), shown);
}

void syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string read(const fs::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) fail(errno, path);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) fail(errno, path);
  if (S_ISDIR(info.st_mode)) fail(EISDIR, path);
  std::string out;
  // The size only saves reallocations. The loop below reads to the end of the file, so a file that
  // grew, or one that reports size 0, still comes back whole.
  if (info.st_size > 0) out.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(errno, path);
    }
    if (got == 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return out;
}

namespace {

void writePiecesAtomically(const fs::path& path, std::span<const std::string_view> pieces, mode_t modeForNewFile,
                           ExistingMode existing) {
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type that
  // st_mode also carries.
  mode_t mode = modeForNewFile & 07777;
  if (existing == ExistingMode::keep) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
      // ENOENT is the one stat failure let through: there is no file whose mode could be kept, so
      // modeForNewFile stands.
      mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
      fail(errno, path);
    }
  }

  // The temporary must share the target's folder because rename cannot cross file systems. A bare
  // name such as out.csv has no parent path and uses the current folder.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  fs::path temporary;
  int raw = -1;
  for (int attempt = 0; attempt < 16 && raw < 0; ++attempt) {
    temporary = folder / temporaryName(path);
    // Created owner-only, then set to the wanted mode once it holds nothing.
    raw = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL refuses a name that exists, so no other file is opened or truncated; that case alone
    // draws a new name, up to 16 times.
    if (raw < 0 && errno != EEXIST) fail(errno, temporary);
  }
  if (raw < 0) fail(EEXIST, temporary);
  FileDescriptor fd(raw);

  try {
    // fchmod is not cut down by the umask, as a mode given to open would be.
    if (::fchmod(fd.get(), mode) != 0) fail(errno, temporary);
    // A long file is sent to the disk a megabyte at a time as it is
    // written, so that the sync below waits only for the last part of it.
    // Starting the writes is a hint: the sync reports any failure.
    constexpr std::size_t kPart = std::size_t{1} << 20;
    std::size_t total = 0;
    for (const std::string_view piece : pieces) total += piece.size();
    std::size_t written = 0;
    for (std::string_view piece : pieces) {
      while (!piece.empty()) {
        const std::string_view part = piece.substr(0, kPart);
        writeAll(fd.get(), part, temporary);
        // A single piece of 2.5 MiB goes out as parts at offsets 0, 1 MiB and 2 MiB, each started
        // at once. Up to 1 MiB in total, the sync alone does the work.
        if (total > kPart)
          ::sync_file_range(fd.get(), static_cast<off_t>(written), static_cast<off_t>(part.size()), SYNC_FILE_RANGE_WRITE);
        written += part.size();
        piece.remove_prefix(part.size());
      }
    }
    // The data must be on disk before the rename, or a crash could leave the target's name on an
    // incomplete file.
    if (::fsync(fd.get()) != 0) fail(errno, temporary);
    if (fd.release() != 0) fail(errno, temporary);
    if (::rename(temporary.c_str(), path.c_str()) != 0) fail(errno, path);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  // Makes the rename itself durable. It stands outside the try because the target is already
  // replaced and there is no temporary left to remove.
  syncFolder(folder);
}

}  // namespace

void writeAtomically(const fs::path& path, std::string_view bytes, mode_t modeForNewFile, ExistingMode existing) {
  writePiecesAtomically(path, std::span<const std::string_view>(&bytes, 1), modeForNewFile, existing);
}

void writeAtomically(const fs::path& path, const std::vector<std::string>& pieces, mode_t modeForNewFile,
                     ExistingMode existing) {
  // The views borrow the strings in pieces, which outlive this call, so no text is copied.
  const std::vector<std::string_view> views(pieces.begin(), pieces.end());
  writePiecesAtomically(path, views, modeForNewFile, existing);
}

void makeFolders(const fs::path& path, mode_t mode) {
  fs::path current;
  // Normalising first turns a/b/../c into a/c, so b is not created; the loop then makes a and a/c
  // in turn.
  for (const auto& part : path.lexically_normal()) {
    current /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (::mkdir(current.c_str(), mode) == 0) {
      // mkdir applies the umask, so the mode is set again. Folders that already existed keep
      // theirs.
      if (::chmod(current.c_str(), mode) != 0) fail(errno, current);
      continue;
    }
    const int error = errno;
    if (error != EEXIST) fail(error, current);
    struct stat info {};
    // stat follows links, so a link to a folder passes as a folder.
    if (::stat(current.c_str(), &info) != 0) fail(errno, current);
    if (!S_ISDIR(info.st_mode)) fail(ENOTDIR, current);
  }
}

}  // namespace SorvoFiles
