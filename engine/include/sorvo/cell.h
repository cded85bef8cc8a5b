#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sorvo/decimal.h"

// One table value: text, exact number, boolean or null (in that order; the
// order is the case index mixed into the hash).
//
// A compact 16-byte value: short texts and decimals whose mantissa fits in
// 64 bits live inline; longer ones in an immutable, reference-counted heap
// block, so copying a cell never copies its text. Cells are plain values,
// safe to copy between threads.
class SorvoCell {
 public:
  enum class Kind : std::uint8_t { text = 0, number = 1, boolean = 2, null = 3 };

  SorvoCell() noexcept;  // null
  static SorvoCell text(std::string_view utf8);
  static SorvoCell number(const Decimal& value);  // REQUIRES: !value.isNaN()
  static SorvoCell boolean(bool value);
  static SorvoCell null() { return SorvoCell(); }

  SorvoCell(const SorvoCell& other) noexcept;
  SorvoCell(SorvoCell&& other) noexcept;
  SorvoCell& operator=(const SorvoCell& other) noexcept;
  SorvoCell& operator=(SorvoCell&& other) noexcept;
  ~SorvoCell();

  Kind kind() const noexcept;
  // "text", "number", "boolean" or "null".
  std::string_view kindText() const noexcept;
  bool isText() const noexcept { return kind() == Kind::text; }
  bool isNumber() const noexcept { return kind() == Kind::number; }
  bool isBoolean() const noexcept { return kind() == Kind::boolean; }
  bool isNull() const noexcept { return kind() == Kind::null; }

  // REQUIRES: isText(). The view lives as long as this cell (or a copy).
  std::string_view textValue() const noexcept;
  // REQUIRES: isBoolean().
  bool booleanValue() const noexcept;
  // The decimal of a number cell; nullopt for every other kind.
  std::optional<Decimal> numeric() const noexcept;

  // Null, or text that is exactly empty.
  bool isMissing() const noexcept;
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
  void release() noexcept;

  // Layout is private to cell.cpp: inline payload or a pointer to a shared
  // heap block, then a tag byte holding the kind and the inline/heap form.
  alignas(8) unsigned char bytes_[15];
  std::uint8_t tag_;
};

static_assert(sizeof(SorvoCell) == 16);

template <>
struct std::hash<SorvoCell> {
  std::size_t operator()(const SorvoCell& c) const noexcept { return c.hash(); }
};
