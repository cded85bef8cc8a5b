/*
 * Unpacks a downloaded archive into its own version folder, makes that version the current one and
 * clears folders no longer needed. unpack works in a folder ending in .partial, has extract check
 * each entry before writing it, and renames the folder to the plain version name only when the
 * program is in it. switchCurrent needs that finished folder and then replaces the link in one
 * rename. Failures of these two throw UpdaterError, while removeVersion and clearOldVersions
 * ignore errors when deleting a folder.
 */
#include "tarvik_updater/archive_install.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <random>
#include <set>
#include <system_error>
#include <vector>

#include "tarvik_updater/build_version.h"
#include "tarvik_updater/update_error.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void unsafe(const std::string& why) {
  throw UpdaterError(UpdaterCode::archiveUnsafe, "The update archive cannot be unpacked safely: " + why + ".");
}

// The entry's name as plain components below the version folder; nothing
// for the archive's own root ("./"). Absolute names and ".." are refused.
std::optional<std::string> entryName(const char* raw) {
  if (raw == nullptr) unsafe("an entry has no name");
  const std::string_view name = raw;
  if (name.empty()) unsafe("an entry has no name");
  if (name.front() == '/') unsafe("an entry has an absolute name");
  std::string out;
  std::size_t start = 0;
  // Joins the parts again with single slashes: "./bin//app" becomes "bin/app". A name such as
  // "a/../b" is refused although it would end inside the folder.
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    const std::string_view part = name.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") unsafe("an entry leaves the version folder");
    if (!out.empty()) out.push_back('/');
    out.append(part);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// A link target must be relative and, read from the link's own folder,
// stay inside the version folder.
void checkLinkTarget(const std::string& name, const char* raw) {
  if (raw == nullptr || raw[0] == '\0') unsafe("a link has no target");
  const std::string_view target = raw;
  if (target.front() == '/') unsafe("a link points to an absolute path");
  std::vector<std::string_view> stack;
  // A link at the top level has no parent folder, so its target is walked from an empty stack.
  const std::string_view parent = std::string_view(name).substr(0, name.rfind('/') == std::string::npos ? 0 : name.rfind('/'));
  // Plays a path on a stack of folder names without touching the disk. For the link lib/a/x the
  // stack starts as lib, a; the target ../../bin/y pops both and stays inside, while ../../../y
  // meets an empty stack at its third step and is refused.
  auto walk = [&stack](std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t slash = path.find('/', start);
      if (slash == std::string_view::npos) slash = path.size();
      const std::string_view part = path.substr(start, slash - start);
      start = slash + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (stack.empty()) unsafe("a link points outside the version folder");
        stack.pop_back();
      } else {
        stack.push_back(part);
      }
    }
  };
  // The parent goes first, because the target is read from there.
  walk(parent);
  walk(target);
}

struct ReadCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
  void operator()(archive* a) const { archive_write_free(a); }
};

// Copies entry by entry from the reader to the disk writer and throws at the first thing it
// refuses. Entries written before that stay on disk until unpack removes the whole partial folder.
void extract(const fs::path& archivePath, const fs::path& destination, const ArchiveInstall::Limits& limits) {
  std::unique_ptr<archive, ReadCloser> reader(archive_read_new());
  std::unique_ptr<archive, WriteCloser> writer(archive_write_disk_new());
  if (!reader || !writer) unsafe("no memory");
  archive_read_support_filter_all(reader.get());
  archive_read_support_format_tar(reader.get());
  // The destination has no links in its own path (it was resolved), so
  // refusing every link on the way keeps all writes inside it. Absolute
  // names are refused above, before the destination is put in front.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_TIME);
  if (archive_read_open_filename(reader.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK)
    unsafe(std::string("it is no readable archive (") + archive_error_string(reader.get()) + ")");

  // names holds each path taken so far, links those among them that are symbolic links.
  std::set<std::string> names;
  std::set<std::string> links;
  std::uint64_t entries = 0;
  std::uint64_t bytes = 0;
  archive_entry* entry = nullptr;
  while (true) {
    const int r = archive_read_next_header(reader.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // Even a mere warning from libarchive ends the unpacking here.
    if (r != ARCHIVE_OK) unsafe(std::string("it is damaged (") + archive_error_string(reader.get()) + ")");
    if (++entries > limits.maxEntries) unsafe("it holds too many entries");
    const auto name = entryName(archive_entry_pathname(entry));
    const mode_t type = archive_entry_filetype(entry);
    if (archive_entry_hardlink(entry) != nullptr) unsafe("it holds a hard link");
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) unsafe("it holds a device, FIFO or socket");
    if ((archive_entry_perm(entry) & (S_ISUID | S_ISGID)) != 0) unsafe("it holds a set-id file");
    // The archive's own root has passed the checks above, but its folder already exists, so
    // nothing is written for it.
    if (!name) continue;
    // Tries each parent in turn: for a/b/c first a, then a/b. A link listed earlier could
    // otherwise redirect what is written below it.
    for (std::size_t slash = name->find('/'); slash != std::string::npos; slash = name->find('/', slash + 1))
      if (links.count(name->substr(0, slash))) unsafe("an entry lies behind a link");
    // A folder may be listed again; a file or link may not, since it would take the place of an
    // earlier entry.
    if (!names.insert(*name).second && type != AE_IFDIR) unsafe("it names an entry twice");
    if (type == AE_IFLNK) {
      checkLinkTarget(*name, archive_entry_symlink(entry));
      links.insert(*name);
    }
    // Adds up the announced sizes across the archive, so the limit applies before this entry's
    // data is written.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
      bytes += static_cast<std::uint64_t>(archive_entry_size(entry));
      if (bytes > limits.maxBytes) unsafe("it is too large");
    }
    // Keeps the read, write and execute bits and drops the sticky bit.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
    // From here on the entry carries its full path on disk; name keeps the relative one.
    archive_entry_set_pathname(entry, (destination / *name).c_str());
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
      unsafe(std::string("an entry was refused (") + archive_error_string(writer.get()) + ")");
    if (type == AE_IFREG) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      std::uint64_t written = 0;
      while (true) {
        const int d = archive_read_data_block(reader.get(), &block, &size, &offset);
        if (d == ARCHIVE_EOF) break;
        if (d != ARCHIVE_OK) unsafe(std::string("it is damaged (") + archive_error_string(reader.get()) + ")");
        written += size;
        // A block's end counts, because sparse entries leave gaps between blocks: with an
        // announced size of 100, 40 bytes at offset 64 reach 104 and are refused. An entry without
        // a size counts as 0 and may carry no data.
        if (static_cast<std::uint64_t>(offset) + size > static_cast<std::uint64_t>(archive_entry_size(entry)) ||
            written > limits.maxBytes)
          unsafe("it is too large");
        if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
          throw UpdaterError(UpdaterCode::installFailed, std::string("The update could not be unpacked: ") +
                                                             archive_error_string(writer.get()) + ".");
      }
    }
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
      throw UpdaterError(UpdaterCode::installFailed,
                         std::string("The update could not be unpacked: ") + archive_error_string(writer.get()) + ".");
  }
  // Closing applies folder times that had to wait until the contents were written. It is called
  // explicitly because the error would be lost when WriteCloser frees the writer.
  if (archive_write_close(writer.get()) != ARCHIVE_OK)
    throw UpdaterError(UpdaterCode::installFailed,
                       std::string("The update could not be unpacked: ") + archive_error_string(writer.get()) + ".");
}

// Flushes the folder's own entries, so that a rename inside it can survive a power loss. A failure
// is not reported; the rename has taken effect by then.
void syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Makes a clash with another process or a leftover link unlikely. If one happens, symlink fails
// and overwrites nothing.
std::string randomSuffix() {
  std::random_device device;
  return std::to_string(::getpid()) + "-" + std::to_string(device());
}

}  // namespace

namespace ArchiveInstall {

fs::path unpack(const fs::path& archivePath, const InstallFolder& folder, const std::string& version,
                const Limits& limits) {
  // A valid version holds only digits and single dots, so it cannot contain a slash or lead out of
  // the versions folder.
  if (!BuildVersion::isValid(version)) unsafe("its version is not a build number");
  std::error_code error;
  // Without this, a link above the versions folder could make the writer in extract refuse the
  // entries.
  const fs::path versions = fs::canonical(folder.versions(), error);
  if (error)
    throw UpdaterError(UpdaterCode::installFailed, "The versions folder is missing: " + error.message() + ".");
  const fs::path partial = versions / (version + ".partial");
  const fs::path final = versions / version;
  if (version == folder.runningVersion)
    throw UpdaterError(UpdaterCode::installFailed, "The update would replace the running version.");
  // What an interrupted run left here goes away, so the new folder starts empty.
  fs::remove_all(partial, error);
  if (!fs::create_directory(partial, error) || error)
    throw UpdaterError(UpdaterCode::installFailed,
                       "The update’s version folder could not be made: " + error.message() + ".");
  ::chmod(partial.c_str(), 0755);
  try {
    extract(archivePath, partial, limits);
    struct stat program {};
    const fs::path programPath = partial / folder.program;
    // lstat does not follow links, so a link in the program's place fails even if its target could
    // be run.
    if (::lstat(programPath.c_str(), &program) != 0 || !S_ISREG(program.st_mode) || (program.st_mode & S_IXUSR) == 0)
      throw UpdaterError(UpdaterCode::archiveIncomplete,
                         "The update archive does not hold the program at " + folder.program.string() + ".");
    // A folder of the same version left by an earlier, unfinished cycle
    // gives way only now that the new one is complete.
    fs::remove_all(final, error);
    // rename cannot replace a folder that still has contents, hence the removal just before. Both
    // names lie in the same folder, so nothing is copied.
    if (::rename(partial.c_str(), final.c_str()) != 0)
      throw UpdaterError(UpdaterCode::installFailed, "The update’s version folder could not be renamed: " +
                                                         std::error_code(errno, std::generic_category()).message() +
                                                         ".");
  } catch (...) {
    // Cleans up after a failure in any step since the folder was made. The separate error code
    // keeps the removal from throwing, and the original exception goes on with its own code.
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    throw;
  }
  syncFolder(versions);
  return final;
}

// Needs unpack to have finished for this version. The new link is made under a temporary name and
// renamed over current, so current names either the old or the new version and is never absent in
// between. folder.runningVersion stays as it was.
void switchCurrent(const InstallFolder& folder, const std::string& version) {
  const fs::path link = folder.root / (".current-" + randomSuffix());
  // A relative target keeps the link right when the whole install folder is moved.
  const fs::path target = fs::path("versions") / version;
  std::error_code error;
  if (!fs::is_directory(folder.root / target, error))
    throw UpdaterError(UpdaterCode::installFailed, "The update’s version folder is missing.");
  if (::symlink(target.c_str(), link.c_str()) != 0)
    throw UpdaterError(UpdaterCode::installFailed, "The current version could not be switched: " +
                                                       std::error_code(errno, std::generic_category()).message() + ".");
  if (::rename(link.c_str(), folder.current().c_str()) != 0) {
    // unlink may change errno, so the reason is kept first.
    const int saved = errno;
    ::unlink(link.c_str());
    throw UpdaterError(UpdaterCode::installFailed, "The current version could not be switched: " +
                                                       std::error_code(saved, std::generic_category()).message() + ".");
  }
  syncFolder(folder.root);
}

// Does nothing for the running version. The validity check matters for an empty version too:
// joined to the path, it would name the versions folder itself.
void removeVersion(const InstallFolder& folder, const std::string& version) {
  if (!BuildVersion::isValid(version) || version == folder.runningVersion) return;
  std::error_code ignored;
  fs::remove_all(folder.versionFolder(version), ignored);
  fs::remove_all(folder.versions() / (version + ".partial"), ignored);
}

// Keeps the running version, newer ones and the newest of the older ones. With 43 running and 40,
// 41, 42 and 44 present, 40 and 41 go. Names that are neither build numbers nor partial folders of
// one are left alone.
void clearOldVersions(const InstallFolder& folder) {
  std::error_code error;
  std::vector<std::string> older;
  for (const auto& item : fs::directory_iterator(folder.versions(), error)) {
    const std::string name = item.path().filename().string();
    const std::string suffix = ".partial";
    // A partial folder goes whatever its number, so this must not run while unpack is filling one.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        BuildVersion::isValid(name.substr(0, name.size() - suffix.size()))) {
      std::error_code ignored;
      fs::remove_all(item.path(), ignored);
      continue;
    }
    // If the running version is not a build number, nothing can be called older and only partial
    // folders are removed.
    if (name == folder.runningVersion || !BuildVersion::isValid(name) ||
        !BuildVersion::isValid(folder.runningVersion))
      continue;
    if (BuildVersion::compare(name, folder.runningVersion) < 0) older.push_back(name);
  }
  if (older.size() < 2) return;
  std::string keep = older.front();
  for (const std::string& name : older)
    if (BuildVersion::compare(name, keep) > 0) keep = name;
  for (const std::string& name : older) {
    if (name == keep) continue;
    std::error_code ignored;
    fs::remove_all(folder.versionFolder(name), ignored);
  }
}

}  // namespace ArchiveInstall
