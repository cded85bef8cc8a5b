/*
 * Downloads an item's archive into a temporary file in the cache folder and hands back its path
 * once length and signature have been checked. FileGuard holds the file meanwhile, so a throw from
 * a later step, a cancel included, closes and deletes it. On success the file is closed but stays
 * on disk, and the caller has to remove it.
 */
#include "tarvik_updater/archive_download.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "tarvik_updater/update_error.h"
#include "tarvik_updater/update_start.h"

namespace fs = std::filesystem;

namespace {

class FileGuard {
 public:
  FileGuard(fs::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~FileGuard() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }
  fs::path keep() {
    kept_ = true;
    return path_;
  }

 private:
  fs::path path_;
  int fd_;
  bool kept_ = false;
};

// Maps the file, so the signature is checked over its bytes without reading them into a buffer
// first. length must not exceed the file's size; a length of zero cannot be mapped and gives
// false.
bool signatureMatches(int fd, std::uint64_t length, const UpdateSignature::PublicKey& key,
                      const std::string& signature) {
  void* data = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
  if (data == MAP_FAILED) return false;
  const bool ok = UpdateSignature::verify(key, std::string_view(static_cast<const char*>(data), length), signature);
  ::munmap(data, length);
  return ok;
}

}  // namespace

namespace ArchiveDownload {

fs::path fetch(const AppcastItem& item, const UpdateSignature::PublicKey& key, const fs::path& cacheFolder,
               const HttpsFetch::Options& options, std::stop_token stop, const HttpsFetch::Progress& progress) {
  if (!UpdateStart::isHTTPSAddress(item.archiveURL))
    throw UpdaterError(UpdaterCode::downloadFailed, "The update archive’s address is not an https address.");
  std::string pattern = (cacheFolder / ".download-XXXXXX").string();
  // mkostemp creates the file and writes its real name into pattern, so the guard can be built
  // only afterwards.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0)
    throw UpdaterError(UpdaterCode::downloadFailed,
                       "The update could not be stored: " + std::error_code(errno, std::generic_category()).message() +
                           ".");
  FileGuard file(pattern, fd);
  // The announced length is also the limit: with 1000 announced, byte 1001 makes download throw,
  // and 990 bytes fail the comparison below.
  const std::uint64_t received = HttpsFetch::download(item.archiveURL, fd, item.archiveLength, options, stop,
                                                      progress, UpdaterCode::downloadFailed);
  if (received != item.archiveLength)
    throw UpdaterError(UpdaterCode::archiveLengthInvalid, "The update archive is shorter than announced.");
  if (::fsync(fd) != 0)
    throw UpdaterError(UpdaterCode::downloadFailed, "The update could not be stored: " +
                                                        std::error_code(errno, std::generic_category()).message() + ".");
  if (!signatureMatches(fd, received, key, item.archiveSignature))
    throw UpdaterError(UpdaterCode::archiveSignatureInvalid, "The update archive’s signature is not valid.");
  return file.keep();
}

}  // namespace ArchiveDownload
