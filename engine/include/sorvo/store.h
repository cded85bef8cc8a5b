#pragma once

#include <filesystem>

#include "sorvo/pipeline.h"

// Reads and writes the saved library in `root`: "library.json" (the current
// library, pretty sorted-key JSON, mode 0600) and "library.previous.json"
// (the exact bytes "library.json" held before the latest save, mode 0600).
// Blocking file work on the caller's thread; no lock is held.
class SorvoStore {
 public:
  explicit SorvoStore(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path libraryPath() const { return root_ / "library.json"; }
  std::filesystem::path backupPath() const { return root_ / "library.previous.json"; }

  // A new library when there is no "library.json" (nothing is written).
  // Any failure to read or decode it, or a version other than 1, throws one
  // SorvoError naming the preserved file; the file is left untouched.
  SorvoLibrary load() const;

  // Creates the root (0700, intermediates too), backs up the current file's
  // bytes, then replaces "library.json" atomically. A current file that cannot
  // be read or decoded is never overwritten or backed up over: its error is
  // thrown (std::system_error or SorvoSystemError) and nothing is written.
  void save(const SorvoLibrary& library) const;

 private:
  std::filesystem::path root_;
};
