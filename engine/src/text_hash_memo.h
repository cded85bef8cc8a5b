#pragma once

// Remembers the hashes of a few recent texts by their exact bytes. A text
// that is not plainly ASCII is hashed through its NFC form, which for a
// column of a few recurring values (names with accents, notes in decomposed
// form) means normalising the same bytes again on every row; looking the
// bytes up costs one plain byte hash. The answer is always the cell's own
// hash(): it depends on nothing but the bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "sorvo/cell.h"
#include "text_hash.h"

class SorvoTextHashMemo {
 public:
  // REQUIRES: cell.isText(). The memo keeps a view of the cell's bytes, so
  // the cell must outlive the memo or the memo's next use.
  std::size_t hash(const SorvoCell& cell) {
    const std::string_view text = cell.textValue();
    const std::uint64_t bytes = SorvoTextHash::hashBytes(text);
    Entry& entry = entries_[bytes % kEntries];
    if (entry.data && entry.bytes == bytes && entry.size == text.size() &&
        std::memcmp(entry.data, text.data(), text.size()) == 0)
      return entry.hash;
    entry = {text.data(), text.size(), bytes, cell.hash()};
    return entry.hash;
  }

 private:
  static constexpr std::size_t kEntries = 64;
  struct Entry {
    const char* data = nullptr;
    std::size_t size = 0;
    std::uint64_t bytes = 0;  // the plain byte hash
    std::size_t hash = 0;     // the cell's hash
  };
  std::array<Entry, kEntries> entries_{};
};
