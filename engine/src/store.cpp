#include "sorvo/store.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "sorvo/error.h"
#include "sorvo/file_io.h"
#include "sorvo/json_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// True when something is at `path`, false only when nothing is (ENOENT, or
// ENOTDIR for a root that is a file). Any other failure means the library
// may be there but cannot be looked at.
bool somethingAt(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  throw std::system_error(errno, std::generic_category(), path.string());
}

}  // namespace

SorvoLibrary SorvoStore::load() const {
  const fs::path file = libraryPath();
  try {
    if (!somethingAt(file)) return SorvoLibrary();
    SorvoLibrary library = SorvoLibrary::fromJSON(SorvoFiles::read(file));
    if (library.version == 1) return library;
  } catch (const std::exception&) {
    // Every failure gives the one message below; the file is left as it is.
  }
  throw SorvoError("Sorvo could not read its saved library. The file has been preserved at " +
                   fs::absolute(file).lexically_normal().string() +
                   ". Restore it from backup before saving changes.");
}

void SorvoStore::save(const SorvoLibrary& library) const {
  SorvoFiles::makeFolders(root_, kFolderMode);

  const fs::path file = libraryPath();
  if (somethingAt(file)) {
    // An unreadable or undecodable library is never overwritten or backed
    // up over: its error goes to the caller and nothing is written.
    std::string previous = SorvoFiles::read(file);
    (void)SorvoLibrary::fromJSON(previous);
    // The backup holds the same pipelines, so it is owner-only like the file.
    SorvoFiles::writeAtomically(backupPath(), previous, kFileMode, SorvoFiles::ExistingMode::replace);
  }

  const std::string encoded = SorvoJSON::write(library.toJSON(), SorvoJSON::Layout::pretty);
  SorvoFiles::writeAtomically(file, encoded, kFileMode, SorvoFiles::ExistingMode::replace);
  if (::chmod(file.c_str(), kFileMode) != 0) throw std::system_error(errno, std::generic_category(), file.string());
}
