#pragma once

// A fresh folder under the system's temp folder, removed with everything in
// it when the object goes away.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

class ConnectorTempFolder {
 public:
  ConnectorTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvo-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ConnectorTempFolder(const ConnectorTempFolder&) = delete;
  ConnectorTempFolder& operator=(const ConnectorTempFolder&) = delete;
  ~ConnectorTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes `bytes` to `name` inside the folder and returns its path.
  std::filesystem::path write(std::string_view name, std::string_view bytes) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};
