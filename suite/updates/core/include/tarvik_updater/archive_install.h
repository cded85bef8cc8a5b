#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tarvik_updater/install_folder.h"

// Putting a downloaded, verified archive in place: unpacking it into a new
// version folder and switching `current` to it.
namespace ArchiveInstall {

struct Limits {
  std::uint64_t maxEntries = 20000;
  std::uint64_t maxBytes = 2ull << 30;  // unpacked
};

// Unpacks the tar archive (optionally compressed) into
// `versions/<version>.partial`, checks that the program is there as an
// executable file, and renames the folder to `versions/<version>`. Only
// files, folders and links that stay inside are accepted: no absolute
// names, no "..", nothing written through a link, no hard links, devices,
// FIFOs or sockets, no set-id bits, no repeated names, and no more than
// the limits. Any failure removes what was unpacked and throws
// UpdaterError (archiveUnsafe, archiveIncomplete or installFailed).
// Returns the new version folder.
std::filesystem::path unpack(const std::filesystem::path& archive, const InstallFolder& folder,
                             const std::string& version, const Limits& limits = {});

// Points `current` at `versions/<version>` in one step: a new link beside
// it, renamed over the old one. Throws UpdaterError (installFailed) and
// leaves `current` as it was when that fails.
void switchCurrent(const InstallFolder& folder, const std::string& version);

// Removes an unpacked version that will not be installed (never the
// running one). Quiet about failures.
void removeVersion(const InstallFolder& folder, const std::string& version);

// Clears what earlier updates left: unfinished ".partial" folders and
// versions older than the newest one below the running version, which is
// kept to go back to. Folders whose names are no build numbers are left
// alone. Quiet about failures.
void clearOldVersions(const InstallFolder& folder);

}  // namespace ArchiveInstall
