#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One update the feed announces.
struct AppcastItem {
  std::string versionString;         // the build number, compared with the running build's
  std::string displayVersionString;  // the version shown to the user; the build number when absent
  std::string title;
  std::string notes;  // plain text; shown as such
  std::string archiveURL;
  std::uint64_t archiveLength = 0;
  std::string archiveSignature;  // base64 Ed25519 signature of the archive's bytes

  friend bool operator==(const AppcastItem&, const AppcastItem&) = default;
};

// The feed: an RSS document whose `item`s each carry an `enclosure` with
// `url`, `length` and, in the maker's namespace, `version`,
// `shortVersionString` and `edSignature`. The item's `title` and
// `description` are taken as text.
namespace Appcast {

inline constexpr std::string_view kNamespace = "urn:tarvik:updates:1";
inline constexpr std::uint64_t kMaxFeedBytes = 1u << 20;
inline constexpr std::uint64_t kMaxArchiveBytes = 512ull << 20;

// Every item of the feed, valid or not, in document order. Throws
// UpdaterError (feedInvalid) for a document that is not well-formed XML,
// declares a document type or entities, or is no RSS feed.
std::vector<AppcastItem> parse(std::string_view xml);

// An item that can be offered: a valid build number, an archive address
// and a length of 1 byte up to the archive cap. Its address (https only)
// and signature are checked when it is downloaded.
bool isUsable(const AppcastItem& item);

// The usable item with the highest build number above `currentBuild`;
// nothing when there is none (or the running build number is not valid).
std::optional<AppcastItem> newest(const std::vector<AppcastItem>& items, std::string_view currentBuild);

}  // namespace Appcast
