#include "tarvik/app_signal_context.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "json_text.h"

std::map<std::string, std::string> AppSignalContext::metadata() const {
  return {{"os", os}, {"architecture", architecture}, {"memory_class", memoryClass}};
}

AppSignalContext AppSignalContext::current(const InfoDictionary& info) {
  const auto orDefault = [&info](const char* key, const char* fallback) {
    auto value = infoValue(info, key);
    return value.empty() ? std::string(fallback) : value;
  };
  return AppSignalContext{
      orDefault("CFBundleIdentifier", "tarvik"),
      orDefault("CFBundleShortVersionString", "0") + "+" + orDefault("CFBundleVersion", "0"),
      TarvikPlatform::currentOSVersion(),
      std::string(TarvikPlatform::buildArchitecture()),
      std::string(TarvikPlatform::memoryClass(TarvikPlatform::physicalMemory())),
  };
}

namespace TarvikPlatform {
namespace {

constexpr std::size_t kOSTextLimit = 64;

// The value of `name` in os-release text: KEY=value lines, the value
// optionally in double or single quotes, backslash escapes inside double
// quotes. Empty when absent.
std::string osReleaseField(std::string_view text, std::string_view name) {
  std::string found;
  while (!text.empty()) {
    const auto eol = text.find('\n');
    auto line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != '=') continue;
    auto value = line.substr(name.size() + 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.remove_suffix(1);
    std::string out;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      const char quote = value.front();
      value = value.substr(1, value.size() - 2);
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
        out.push_back(value[i]);
      }
    } else {
      out = std::string(value);
    }
    found = out;  // the last assignment wins, as in a shell
  }
  return found;
}

// Printable, valid UTF-8, at most kOSTextLimit bytes, cut on a scalar
// boundary.
std::string sanitized(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7F) out.push_back(ch);
  }
  if (!TarvikJSON::isValidUTF8(out)) {
    std::string ascii;
    for (const char ch : out) if (static_cast<unsigned char>(ch) < 0x80) ascii.push_back(ch);
    out = ascii;
  }
  if (out.size() > kOSTextLimit) {
    std::size_t cut = kOSTextLimit;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text;
  // os-release is a few hundred bytes; a larger file is not one.
  text.resize(16 * 1024);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace

std::string osVersion(std::string_view osRelease, std::string_view kernelRelease) {
  auto text = sanitized(osReleaseField(osRelease, "PRETTY_NAME"));
  if (text.empty()) {
    const auto name = osReleaseField(osRelease, "NAME");
    const auto version = osReleaseField(osRelease, "VERSION_ID");
    text = sanitized(name.empty() ? std::string() : version.empty() ? name : name + " " + version);
  }
  if (text.empty()) text = sanitized(kernelRelease.empty() ? std::string("Linux") : "Linux " + std::string(kernelRelease));
  return text;
}

std::string currentOSVersion() {
  auto release = readFile("/etc/os-release");
  if (release.empty()) release = readFile("/usr/lib/os-release");
  utsname names{};
  const std::string kernel = uname(&names) == 0 ? names.release : "";
  return osVersion(release, kernel);
}

std::string_view buildArchitecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__i386__)
  return "i386";
#elif defined(__arm__)
  return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
  return "ppc64le";
#elif defined(__s390x__)
  return "s390x";
#else
  return "unknown";
#endif
}

std::string_view memoryClass(std::uint64_t physicalBytes) {
  const std::uint64_t gib = physicalBytes >> 30;
  if (gib < 9) return "up_to_8GB";
  if (gib < 17) return "up_to_16GB";
  if (gib < 33) return "up_to_32GB";
  return "over_32GB";
}

std::uint64_t physicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace TarvikPlatform
