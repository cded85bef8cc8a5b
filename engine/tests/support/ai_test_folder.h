#pragma once

// A fresh temporary folder for the AI planning and process-runner tests: it
// becomes TMPDIR for the test (so the runner's working folders land inside
// it and can be counted) and holds stand-in tool scripts.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

class AITestFolder {
 public:
  AITestFolder() {
    char pattern[] = "/tmp/sorvo-ai-test-XXXXXX";
    root_ = ::mkdtemp(pattern);
    tmp_ = root_ / "tmp";
    std::filesystem::create_directory(tmp_);
    if (const char* old = std::getenv("TMPDIR")) oldTmp_ = old;
    ::setenv("TMPDIR", tmp_.c_str(), 1);
  }
  AITestFolder(const AITestFolder&) = delete;
  AITestFolder& operator=(const AITestFolder&) = delete;
  ~AITestFolder() {
    if (oldTmp_)
      ::setenv("TMPDIR", oldTmp_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  const std::filesystem::path& root() const { return root_; }

  // Writes an executable "#!/bin/sh" script and returns its path.
  std::string script(const std::string& name, const std::string& body, const std::string& folder = "") const {
    const auto dir = folder.empty() ? root_ : root_ / folder;
    std::filesystem::create_directories(dir);
    const auto path = dir / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path.string();
  }

  std::string read(const std::string& name) const {
    std::ifstream in(root_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Folders the runner left in TMPDIR.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(tmp_)) names.push_back(entry.path().filename());
    return names;
  }

 private:
  std::filesystem::path root_, tmp_;
  std::optional<std::string> oldTmp_;
};

// The descriptors this process holds right now.
inline std::set<std::string> openDescriptors() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    names.insert(entry.path().filename());
  return names;
}
