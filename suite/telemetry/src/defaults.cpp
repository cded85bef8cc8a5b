#include "tarvik/defaults.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <simdjson.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <random>
#include <system_error>
#include <vector>

#include "json_text.h"

namespace fs = std::filesystem;

namespace {

using Values = std::map<std::string, TarvikDefaults::Value, std::less<>>;

constexpr std::size_t kFileLimit = 16 * 1024 * 1024;

enum class ReadOutcome { missing, read, unreadable };

// Reads the whole file. A file that cannot be opened for any reason other
// than not existing (permissions, a folder in its place) or is absurdly large
// counts as unreadable, so it is kept aside rather than overwritten.
ReadOutcome readWhole(const fs::path& file, std::string& out) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::unreadable;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return ReadOutcome::unreadable;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    if (out.size() > kFileLimit) {
      ::close(fd);
      return ReadOutcome::unreadable;
    }
  }
  ::close(fd);
  return ReadOutcome::read;
}

// Nothing when the text is not one JSON object.
std::optional<Values> decode(const std::string& text) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(text).get(root) != simdjson::SUCCESS) return std::nullopt;
  simdjson::dom::object object;
  if (root.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
  Values values;
  for (const auto field : object) {
    const std::string key(field.key);
    if (!TarvikJSON::isValidUTF8(key)) return std::nullopt;
    const auto element = field.value;
    switch (element.type()) {
      case simdjson::dom::element_type::BOOL: values[key] = bool(element.get_bool()); break;
      case simdjson::dom::element_type::INT64: values[key] = std::int64_t(element.get_int64()); break;
      case simdjson::dom::element_type::DOUBLE: values[key] = double(element.get_double()); break;
      case simdjson::dom::element_type::STRING: values[key] = std::string(std::string_view(element.get_string())); break;
      default: values[key] = TarvikDefaults::Other{simdjson::minify(element)}; break;
    }
  }
  return values;
}

void appendValue(std::string& out, const TarvikDefaults::Value& value) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          out += v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          out += std::to_string(v);
        } else if constexpr (std::is_same_v<T, double>) {
          char buffer[64];
          const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
          std::string text(buffer, result.ptr);
          // A whole double keeps its fraction mark so it reads back as a
          // double, not as an integer.
          if (text.find_first_of(".eE") == std::string::npos) text += ".0";
          out += text;
        } else if constexpr (std::is_same_v<T, std::string>) {
          TarvikJSON::appendString(out, v);
        } else {
          out += v.json;
        }
      },
      value);
}

// Sorted keys, one member per line, two-space indent, "key" : value.
std::string encode(const Values& values) {
  if (values.empty()) return "{\n\n}";
  std::string out = "{\n";
  std::size_t i = 0;
  for (const auto& [key, value] : values) {
    out += "  ";
    TarvikJSON::appendString(out, key);
    out += " : ";
    appendValue(out, value);
    if (++i < values.size()) out.push_back(',');
    out.push_back('\n');
  }
  out.push_back('}');
  return out;
}

// Creates the missing folders of `folder` with mode 0700; existing folders
// keep their mode.
bool makeFolders(const fs::path& folder) {
  if (folder.empty()) return true;
  struct stat st{};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (errno != ENOENT || !makeFolders(folder.parent_path())) return false;
  if (::mkdir(folder.c_str(), 0700) != 0) return errno == EEXIST;
  return ::chmod(folder.c_str(), 0700) == 0;
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string randomSuffix() {
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  auto bits = engine();
  for (int i = 0; i < 12; ++i, bits >>= 4) out.push_back(kHex[bits & 0xF]);
  return out;
}

// Temporary file in the same folder, mode 0600, fsync, rename over the
// target, then fsync of the folder so the rename itself is durable.
bool atomicWrite(const fs::path& file, std::string_view data) {
  const fs::path folder = file.parent_path();
  if (!makeFolders(folder)) return false;
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = file;
    temp += ".tmp-" + randomSuffix();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written || ::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// Moves `file` to the first free name "<file>.corrupt", "<file>.corrupt.2",
// ... without ever replacing anything there.
std::optional<fs::path> keepAside(const fs::path& file) {
  for (int n = 1; n < 1000; ++n) {
    fs::path aside = file;
    aside += n == 1 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno == ENOENT) return fs::path();  // gone meanwhile: nothing to keep
    if (errno == EINVAL || errno == ENOSYS) {
      // A file system without RENAME_NOREPLACE: test, then rename.
      struct stat st{};
      if (::lstat(aside.c_str(), &st) == 0) continue;
      if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

TarvikDefaults::TarvikDefaults(fs::path file) : file_(std::move(file)) {
  std::string text;
  switch (readWhole(file_, text)) {
    case ReadOutcome::missing: break;
    case ReadOutcome::unreadable: unreadable_ = true; break;
    case ReadOutcome::read:
      if (auto values = decode(text)) {
        values_ = std::move(*values);
      } else {
        unreadable_ = true;
      }
      break;
  }
}

fs::path TarvikDefaults::defaultPath(std::string_view appID) {
  fs::path base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home != nullptr ? home : "") / ".config";
  }
  return base / std::string(appID) / "settings.json";
}

bool TarvikDefaults::contains(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

std::optional<TarvikDefaults::Value> TarvikDefaults::value(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<bool> TarvikDefaults::getBool(std::string_view key) const {
  const auto v = value(key);
  if (v && std::holds_alternative<bool>(*v)) return std::get<bool>(*v);
  return std::nullopt;
}

std::optional<std::int64_t> TarvikDefaults::getInteger(std::string_view key) const {
  const auto v = value(key);
  if (v && std::holds_alternative<std::int64_t>(*v)) return std::get<std::int64_t>(*v);
  return std::nullopt;
}

std::optional<double> TarvikDefaults::getDouble(std::string_view key) const {
  const auto v = value(key);
  if (v && std::holds_alternative<double>(*v)) return std::get<double>(*v);
  if (v && std::holds_alternative<std::int64_t>(*v)) return static_cast<double>(std::get<std::int64_t>(*v));
  return std::nullopt;
}

std::optional<std::string> TarvikDefaults::getString(std::string_view key) const {
  const auto v = value(key);
  if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v);
  return std::nullopt;
}

bool TarvikDefaults::setBool(std::string_view key, bool v) { return store(key, Value(v)); }
bool TarvikDefaults::setInteger(std::string_view key, std::int64_t v) { return store(key, Value(v)); }
bool TarvikDefaults::setString(std::string_view key, std::string_view v) { return store(key, Value(std::string(v))); }

bool TarvikDefaults::setDouble(std::string_view key, double v) {
  if (!std::isfinite(v)) return false;
  return store(key, Value(v));
}

bool TarvikDefaults::set(std::string_view key, Value v) {
  if (const auto* d = std::get_if<double>(&v); d != nullptr && !std::isfinite(*d)) return false;
  if (const auto* s = std::get_if<std::string>(&v); s != nullptr && !TarvikJSON::isValidUTF8(*s)) return false;
  if (const auto* o = std::get_if<Other>(&v); o != nullptr) {
    // Only JSON text that parses on its own may be written into the file.
    simdjson::dom::parser parser;
    simdjson::dom::element element;
    if (parser.parse(o->json).get(element) != simdjson::SUCCESS) return false;
    v = Other{simdjson::minify(element)};
  }
  return store(key, std::move(v));
}

bool TarvikDefaults::remove(std::string_view key) { return store(key, std::nullopt); }

bool TarvikDefaults::store(std::string_view key, std::optional<Value> v) {
  if (!TarvikJSON::isValidUTF8(key)) return false;
  if (v) {
    if (const auto* s = std::get_if<std::string>(&*v); s != nullptr && !TarvikJSON::isValidUTF8(*s)) return false;
  }
  std::vector<Observer> toNotify;
  {
    std::lock_guard lock(mutex_);
    auto next = values_;
    const auto it = next.find(key);
    if (v) {
      if (it != next.end() && it->second == *v) return true;
      next.insert_or_assign(std::string(key), std::move(*v));
    } else {
      if (it == next.end()) return true;
      next.erase(it);
    }
    if (!writeLocked(next)) return false;
    values_ = std::move(next);
    for (const auto& [id, observer] : observers_) toNotify.push_back(observer);
  }
  const std::string changed(key);
  for (const auto& observer : toNotify) observer(changed);
  return true;
}

bool TarvikDefaults::writeLocked(const Values& values) {
  if (unreadable_) {
    const auto aside = keepAside(file_);
    if (!aside) return false;  // never write over a file we could not keep
    if (!aside->empty()) keptAside_ = *aside;
    unreadable_ = false;
  }
  return atomicWrite(file_, encode(values));
}

TarvikDefaults::ObserverID TarvikDefaults::addObserver(Observer observer) {
  std::lock_guard lock(mutex_);
  const auto id = nextObserver_++;
  observers_.emplace(id, std::move(observer));
  return id;
}

void TarvikDefaults::removeObserver(ObserverID id) {
  std::lock_guard lock(mutex_);
  observers_.erase(id);
}

std::optional<fs::path> TarvikDefaults::keptAside() const {
  std::lock_guard lock(mutex_);
  return keptAside_;
}
