#pragma once

#include <cstddef>
#include <cstdint>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "sorvo/decimal.h"
#include "sorvo/detail/byte_words.h"

// One table value: text, exact number, boolean or null (in that order; the
// order is the case index mixed into the hash).
//
// A compact 16-byte value: short texts and decimals whose mantissa fits in
// 64 bits live inline; longer ones in immutable, reference-counted heap
// blocks (longer texts packed many to a block), so copying a cell never
// copies its text. Cells are plain values, safe to copy between threads.
class SorvoCell {
 public:
  enum class Kind : std::uint8_t { text = 0, number = 1, boolean = 2, null = 3 };

  // Construction, copies and moves are inline: tables make and move
  // millions of cells, and only texts of more than 14 bytes and very large
  // numbers need the out-of-line parts.
  SorvoCell() noexcept : words_{0, kNullWord} {}  // null
  static SorvoCell text(std::string_view utf8) {
    const std::size_t n = utf8.size();
    if (n > kInlineTextLimit) return heapText(utf8);
    // The bytes are gathered in two registers with loads that stay within
    // the text, so the cell is written as two whole words; the bytes past
    // the text stay zero, which hash() relies on.
    std::uint64_t low, high;
    SorvoByteWords::gather(utf8.data(), n, low, high);
    SorvoCell cell;
    cell.words_[0] = low;
    cell.words_[1] = high | (std::uint64_t{n} << 48);  // tag 0: inline text
    return cell;
  }
  // As text(), for bytes inside a larger buffer that stays readable up to
  // `readableEnd`: where 16 bytes from the text's start can be read, the
  // inline form comes from two whole-word loads and masks, without the
  // branches on the length that a text on its own needs.
  static SorvoCell textWithin(std::string_view utf8, const char* readableEnd) {
    const std::size_t n = utf8.size();
    if (n > kInlineTextLimit || readableEnd - utf8.data() < 16) return text(utf8);
    std::uint64_t low = SorvoByteWords::load<std::uint64_t>(utf8.data());
    std::uint64_t high = SorvoByteWords::load<std::uint64_t>(utf8.data() + 8);
    // The bytes past the text are cleared, as text() leaves them.
    low &= n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
    high &= n > 8 ? ~std::uint64_t{0} >> (8 * (16 - n)) : 0;
    SorvoCell cell;
    cell.words_[0] = low;
    cell.words_[1] = high | (std::uint64_t{n} << 48);  // tag 0: inline text
    return cell;
  }
  static SorvoCell number(const Decimal& value);  // REQUIRES: !value.isNaN()
  static SorvoCell boolean(bool value);
  static SorvoCell null() { return SorvoCell(); }

  SorvoCell(const SorvoCell& other) noexcept : words_{other.words_[0], other.words_[1]} {
    if (tag() & kHeapFlag) retainHeap();
  }
  SorvoCell(SorvoCell&& other) noexcept : words_{other.words_[0], other.words_[1]} {
    other.words_[1] = kNullWord;
  }
  SorvoCell& operator=(const SorvoCell& other) noexcept {
    if (this == &other) return *this;
    if (other.tag() & kHeapFlag) other.retainHeap();
    release();
    words_[0] = other.words_[0];
    words_[1] = other.words_[1];
    return *this;
  }
  SorvoCell& operator=(SorvoCell&& other) noexcept {
    if (this == &other) return *this;
    release();
    words_[0] = other.words_[0];
    words_[1] = other.words_[1];
    other.words_[1] = kNullWord;
    return *this;
  }
  ~SorvoCell() { release(); }

  // kind() and textValue() are inline for the rule and statistics loops;
  // the layout they read is described in cell.cpp.
  Kind kind() const noexcept { return static_cast<Kind>(tag() & 0x3); }
  // "text", "number", "boolean" or "null".
  std::string_view kindText() const noexcept;
  bool isText() const noexcept { return kind() == Kind::text; }
  bool isNumber() const noexcept { return kind() == Kind::number; }
  bool isBoolean() const noexcept { return kind() == Kind::boolean; }
  bool isNull() const noexcept { return kind() == Kind::null; }

  // REQUIRES: isText(). The view lives as long as this cell (or a copy).
  std::string_view textValue() const noexcept {
    if (tag() & kHeapFlag) {
      const char* pointer;
      std::memcpy(&pointer, &words_[0], sizeof pointer);
      const auto length = static_cast<std::uint32_t>(words_[1]);
      if (length == UINT32_MAX) return hugeTextValue();
      return {pointer, length};
    }
    return {reinterpret_cast<const char*>(words_), static_cast<std::size_t>((words_[1] >> 48) & 0xFF)};
  }
  // REQUIRES: isBoolean().
  bool booleanValue() const noexcept;
  // The decimal of a number cell; nullopt for every other kind.
  std::optional<Decimal> numeric() const noexcept;

  // Null, or text that is exactly empty.
  bool isMissing() const noexcept {
    // Inline text keeps its count in byte 14; heap texts are never empty.
    return tag() == kNullTag || (tag() == 0 && ((words_[1] >> 48) & 0xFF) == 0);
  }
  // Text unchanged, canonical decimal text, "true"/"false", "" for null.
  std::string display() const;
  void appendDisplay(std::string& out) const;
  // The cell as one JSON value (string, number, true/false, null).
  void appendJSON(std::string& out) const;

  // Same kind and equal payload: texts by canonical equivalence, numbers by
  // value (1.5 == 1.50). A number never equals a text.
  friend bool operator==(const SorvoCell& a, const SorvoCell& b) noexcept;
  std::size_t hash() const noexcept;

 private:
  static constexpr std::uint8_t kHeapFlag = 0x4;
  static constexpr std::size_t kInlineTextLimit = 14;
  static constexpr std::uint8_t kNullTag = 3;
  static constexpr std::uint64_t kNullWord = std::uint64_t{kNullTag} << 56;  // payload zero

  // Payload bytes 0–14 and the tag, byte 15 (the top byte of words_[1]).
  std::uint8_t tag() const noexcept { return static_cast<std::uint8_t>(words_[1] >> 56); }
  void setTag(std::uint8_t tag) noexcept {
    words_[1] = (words_[1] & 0x00FFFFFFFFFFFFFFull) | (std::uint64_t{tag} << 56);
  }
  unsigned char* bytes() noexcept { return reinterpret_cast<unsigned char*>(words_); }
  const unsigned char* bytes() const noexcept { return reinterpret_cast<const unsigned char*>(words_); }

  static SorvoCell heapText(std::string_view utf8);
  void release() noexcept {
    if (tag() & kHeapFlag) releaseHeap();
    words_[1] = kNullWord;
  }
  void retainHeap() const noexcept;
  void releaseHeap() noexcept;
  std::string_view hugeTextValue() const noexcept;

  // Inline payload or a pointer into a shared heap block, then a tag byte
  // holding the kind and the inline/heap form (see cell.cpp). Kept as two
  // words so that cells move through registers.
  std::uint64_t words_[2];
};

static_assert(sizeof(SorvoCell) == 16);
static_assert(std::endian::native == std::endian::little, "the tag is the top byte of the second word");

template <>
struct std::hash<SorvoCell> {
  std::size_t operator()(const SorvoCell& c) const noexcept { return c.hash(); }
};
