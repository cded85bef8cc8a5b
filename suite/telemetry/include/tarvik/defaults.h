#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// A typed key-value settings store kept in one JSON object file (the user's
// defaults). Values keep their JSON type: a stored text is never read back
// as a Boolean or a number.
//
// The file is read once, when the store is made; every change is written
// at once, atomically (temporary file in the same folder, fsync, rename),
// with mode 0600. Folders it has to create get mode 0700. A file that
// exists but cannot be read as a JSON object reads as empty and is moved
// aside ("settings.json.corrupt", then ".corrupt.2", ...) before the first
// write, so nothing is silently lost.
//
// Thread-safe. Keep one store per file in a process: two stores on the same
// file do not see each other's changes. Nothing here throws except the
// constructor's std::bad_alloc; write failures are reported by `false`.
class TarvikDefaults {
 public:
  // A value of another JSON kind found in the file (null, array, object, a
  // number outside the 64-bit range), kept as its compact JSON text so that
  // writing the file back loses nothing.
  struct Other {
    std::string json;
    friend bool operator==(const Other&, const Other&) = default;
  };
  using Value = std::variant<bool, std::int64_t, double, std::string, Other>;
  using Observer = std::function<void(const std::string& key)>;
  using ObserverID = std::uint64_t;

  explicit TarvikDefaults(std::filesystem::path file);
  TarvikDefaults(const TarvikDefaults&) = delete;
  TarvikDefaults& operator=(const TarvikDefaults&) = delete;

  // $XDG_CONFIG_HOME/<appID>/settings.json, with $HOME/.config when the
  // variable is unset, empty or not absolute.
  static std::filesystem::path defaultPath(std::string_view appID);

  const std::filesystem::path& file() const { return file_; }

  bool contains(std::string_view key) const;
  std::optional<Value> value(std::string_view key) const;
  // Each gives nothing when the key is absent or holds another JSON type.
  // getDouble also answers for an integer (both are JSON numbers);
  // getInteger never answers for a number written with a fraction.
  std::optional<bool> getBool(std::string_view key) const;
  std::optional<std::int64_t> getInteger(std::string_view key) const;
  std::optional<double> getDouble(std::string_view key) const;
  std::optional<std::string> getString(std::string_view key) const;

  // Each stores the value and writes the file; false when the file could
  // not be written, and then the store keeps its previous value. setDouble
  // refuses NaN and infinities (JSON has no form for them). Observers hear
  // of a change only when the stored value actually changed.
  bool setBool(std::string_view key, bool value);
  bool setInteger(std::string_view key, std::int64_t value);
  bool setDouble(std::string_view key, double value);
  bool setString(std::string_view key, std::string_view value);
  bool set(std::string_view key, Value value);
  // Removing an absent key is no change and succeeds.
  bool remove(std::string_view key);

  // The observer runs on the thread that made the change, after the file
  // was written, with no lock held; it may read the store.
  ObserverID addObserver(Observer observer);
  void removeObserver(ObserverID id);

  // Where an unreadable file was moved; nothing until that happened.
  std::optional<std::filesystem::path> keptAside() const;

 private:
  bool store(std::string_view key, std::optional<Value> value);
  bool writeLocked(const std::map<std::string, Value, std::less<>>& values);

  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, Value, std::less<>> values_;
  bool unreadable_ = false;  // the file on disk must be kept aside first
  std::optional<std::filesystem::path> keptAside_;
  std::map<ObserverID, Observer> observers_;
  ObserverID nextObserver_ = 1;
};
