#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes away.
class TelemetryTempFolder {
 public:
  TelemetryTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvo-telemetry-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TelemetryTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TelemetryTempFolder(const TelemetryTempFolder&) = delete;
  TelemetryTempFolder& operator=(const TelemetryTempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};
