#pragma once

#include <filesystem>
#include <string>

// The per-user install folder the application runs from (the launch-at-login
// settings name the same folder): every version in `versions/<name>`, and the
// link `current` naming the one in use. The program sits at the same place
// inside every version folder.
struct InstallFolder {
  std::filesystem::path root;
  std::filesystem::path program;  // relative to a version folder, e.g. "bin/TarvikSorvo"
  std::string runningVersion;     // the folder `current` names

  std::filesystem::path versions() const { return root / "versions"; }
  std::filesystem::path current() const { return root / "current"; }
  std::filesystem::path currentProgram() const { return current() / program; }
  std::filesystem::path versionFolder(const std::string& version) const { return versions() / version; }

  // The install folder of `executable` below `root`: `current` must be a
  // link to a folder directly inside `versions`, and the executable, with
  // links resolved, must lie inside it. Throws UpdaterError (notStartable)
  // with the reason otherwise.
  static InstallFolder locate(const std::filesystem::path& root, const std::filesystem::path& executable);
};
