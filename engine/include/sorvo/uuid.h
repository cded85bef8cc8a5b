#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A random (version 4) identifier. Text is upper-case 8-4-4-4-12 hex;
// parsing accepts either case.
class SorvoUUID {
 public:
  SorvoUUID() = default;  // all zero; only a placeholder
  static SorvoUUID random();  // the kernel's getrandom; aborts only if it fails
  static std::optional<SorvoUUID> parse(std::string_view text);

  std::string text() const;
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  friend bool operator==(const SorvoUUID&, const SorvoUUID&) = default;
  friend auto operator<=>(const SorvoUUID&, const SorvoUUID&) = default;
  std::size_t hash() const;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

template <>
struct std::hash<SorvoUUID> {
  std::size_t operator()(const SorvoUUID& u) const noexcept { return u.hash(); }
};
