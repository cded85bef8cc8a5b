#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "tarvik/info_dictionary.h"

// The description of the running application sent with every telemetry
// request. All five values are fixed for the life of the process.
struct AppSignalContext {
  std::string app;           // application identifier, reverse-DNS
  std::string release;       // marketing version "+" build number, e.g. 1.2+45
  std::string os;            // operating-system version
  std::string architecture;  // processor architecture of the build, e.g. x86_64
  std::string memoryClass;   // coarse physical memory size, e.g. up_to_16GB

  // Exactly "os", "architecture" and "memory_class".
  std::map<std::string, std::string> metadata() const;

  // The running process: identifier and release from the build table
  // ("CFBundleIdentifier", else "tarvik"; "CFBundleShortVersionString" and
  // "CFBundleVersion", each else "0"), the rest from the system.
  static AppSignalContext current(const InfoDictionary& info);

  friend bool operator==(const AppSignalContext&, const AppSignalContext&) = default;
};

namespace TarvikPlatform {

// The distribution's name and version from os-release text (PRETTY_NAME,
// else NAME and VERSION_ID), else "Linux" and the kernel release. Control
// characters are dropped and the result is at most 64 bytes of UTF-8.
std::string osVersion(std::string_view osRelease, std::string_view kernelRelease);
// osVersion() of this machine (/etc/os-release, else /usr/lib/os-release).
std::string currentOSVersion();
// The architecture this program was compiled for: "x86_64", "arm64", ...
std::string_view buildArchitecture();
// Whole GiB rounded down: below 9 "up_to_8GB", below 17 "up_to_16GB",
// below 33 "up_to_32GB", otherwise "over_32GB".
std::string_view memoryClass(std::uint64_t physicalBytes);
// Physical memory of this machine in bytes (0 when unknown).
std::uint64_t physicalMemory();

}  // namespace TarvikPlatform
