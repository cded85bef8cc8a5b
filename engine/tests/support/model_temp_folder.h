/*
 * Gives tests a private folder on disk, whole-file byte reads and writes, and a look at the
 * permission bits a file ends up with. The folder and the umask are both scoped: the destructor
 * undoes what the constructor did, so neither type can be copied. The umask belongs to the whole
 * process, so files created by other threads meanwhile are affected too.
 */
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

// A fresh folder under the system temp folder, removed with its content.
class ModelTempFolder {
 public:
  ModelTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvo-model-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ModelTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ModelTempFolder(const ModelTempFolder&) = delete;
  ModelTempFolder& operator=(const ModelTempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string modelReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void modelWriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Drops the file type bits, so a stored mode of 0100600 gives 0600. A failed stat gives
// mode_t(-1), which no masked value can equal.
inline mode_t modelModeOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return static_cast<mode_t>(-1);
  return info.st_mode & 07777;
}

// Sets the process umask for one scope.
class ModelUmask {
 public:
  explicit ModelUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ModelUmask() { ::umask(previous_); }
  ModelUmask(const ModelUmask&) = delete;
  ModelUmask& operator=(const ModelUmask&) = delete;

 private:
  mode_t previous_;
};
