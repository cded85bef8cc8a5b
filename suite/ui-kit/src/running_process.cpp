#include "running_process.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

namespace TarvikProcesses {

namespace {

constexpr std::size_t kCommLength = 15;

std::string firstLine(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::getline(in, line, '\n');
  return line;
}

std::string fileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool matches(const std::filesystem::path& proc, std::string_view name) {
  // argv[0] ends at the first NUL of the command line.
  std::ifstream cmdline(proc / "cmdline", std::ios::binary);
  std::string argv0;
  std::getline(cmdline, argv0, '\0');
  if (!argv0.empty() && fileName(argv0) == name) return true;
  // The kernel keeps only the first 15 bytes of a process name, so only a
  // name that short can be told by it.
  return name.size() <= kCommLength && firstLine(proc / "comm") == name;
}

}  // namespace

bool isRunning(std::string_view name) {
  if (name.empty()) return false;
  std::error_code error;
  std::filesystem::directory_iterator it("/proc", error);
  if (error) return false;
  // Processes come and go during the walk; one that is gone reads as empty.
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return false;
    const std::string id = it->path().filename().string();
    if (id.empty() || !std::isdigit(static_cast<unsigned char>(id.front()))) continue;
    if (matches(it->path(), name)) return true;
  }
  return false;
}

}  // namespace TarvikProcesses
