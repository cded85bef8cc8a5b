/*
 * Works out which installed version is running, by resolving the root's `current` link and
 * checking that the executable lies inside its target. Each failed check throws notStartable, so a
 * returned folder has passed them all.
 */
#include "tarvik_updater/install_folder.h"

#include <system_error>

#include "tarvik_updater/update_error.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuse(const std::string& why) { throw UpdaterError(UpdaterCode::notStartable, why); }

}  // namespace

InstallFolder InstallFolder::locate(const fs::path& root, const fs::path& executable) {
  const std::string notInstalled = "This copy was not started from its per-user install folder.";
  if (root.empty() || !root.is_absolute()) refuse(notInstalled);
  std::error_code error;
  const fs::path link = root / "current";
  // symlink_status does not follow the link, so a real directory named `current` is refused as
  // well.
  if (!fs::is_symlink(fs::symlink_status(link, error))) refuse(notInstalled);
  const fs::path target = fs::canonical(link, error);
  if (error || !fs::is_directory(target)) refuse("The install folder’s current version is missing.");
  const fs::path versions = fs::canonical(root / "versions", error);
  if (error || target.parent_path() != versions) refuse("The install folder’s current link points outside its versions.");
  const fs::path program = fs::canonical(executable, error);
  if (error) refuse(notInstalled);
  // Both paths are canonical here. With target /r/versions/45 and program /r/versions/45/bin/x the
  // result is bin/x; a program elsewhere gives a path that starts with "..".
  const fs::path relative = program.lexically_relative(target);
  if (relative.empty() || *relative.begin() == "..") refuse(notInstalled);
  InstallFolder folder;
  folder.root = root;
  folder.program = relative;
  folder.runningVersion = target.filename().string();
  return folder;
}
