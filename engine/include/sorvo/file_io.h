#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// File operations shared by the store and the executor. Every failure throws
// std::system_error with the OS's own text (strerror) and the path.
namespace SorvoFiles {

// The whole content of a regular file.
std::string read(const std::filesystem::path& path);

enum class ExistingMode {
  keep,     // an existing target keeps its permission bits
  replace,  // the file always ends up with `modeForNewFile`
};

// Replaces `path` by a complete new file, never a partial one: a temporary
// file in the same folder (O_CREAT|O_EXCL), all bytes written, fsync, then
// rename(2). A new file gets exactly `modeForNewFile` (umask not applied).
// On failure the temporary file is removed and the target is untouched.
void writeAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t modeForNewFile,
                     ExistingMode existing = ExistingMode::keep);
// The same for a file whose bytes are `pieces`, one after another.
void writeAtomically(const std::filesystem::path& path, const std::vector<std::string>& pieces,
                     mode_t modeForNewFile, ExistingMode existing = ExistingMode::keep);

// Creates `path` and any missing parents with mkdir, then chmod to `mode`
// (so umask does not narrow it). Existing folders keep their permissions;
// an existing non-folder in the way fails with ENOTDIR.
void makeFolders(const std::filesystem::path& path, mode_t mode);

// Makes the entries of `folder` (a rename into it, a new child) durable.
// Best effort: a folder that cannot be opened or synced (some file systems
// refuse) does not undo what already took place.
void syncFolder(const std::filesystem::path& folder);

// Throws the std::system_error of `error` for `path`. A zero byte in the
// path is shown as "\0", since the error's text ends at the first zero byte
// and would otherwise lose the reason.
[[noreturn]] void fail(int error, const std::string& path);

}  // namespace SorvoFiles
