#include "sorvo/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::size_t kTextLength = 36;

bool isDashPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

SorvoUUID SorvoUUID::random() {
  SorvoUUID u;
  // The kernel's generator, which a user-space one would only seed from
  // (and set up at a cost of its own in every process). A read this short
  // is whole once the generator is ready; before that it waits, and a
  // signal may cut the wait. Without random bytes every identifier would
  // collide; there is no safe way to continue.
  ssize_t got = -1;
  do {
    got = ::getrandom(u.bytes_.data(), u.bytes_.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(u.bytes_.size())) std::abort();
  u.bytes_[6] = static_cast<std::uint8_t>((u.bytes_[6] & 0x0F) | 0x40);  // version 4
  u.bytes_[8] = static_cast<std::uint8_t>((u.bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return u;
}

std::optional<SorvoUUID> SorvoUUID::parse(std::string_view text) {
  if (text.size() != kTextLength) return std::nullopt;
  SorvoUUID u;
  std::size_t byte = 0;
  for (std::size_t i = 0; i < kTextLength;) {
    if (isDashPosition(i)) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int high = hexValue(text[i]);
    const int low = hexValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    u.bytes_[byte++] = static_cast<std::uint8_t>(high * 16 + low);
    i += 2;
  }
  return u;
}

std::string SorvoUUID::text() const {
  std::string out;
  out.reserve(kTextLength);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHexDigits[bytes_[i] >> 4];
    out += kHexDigits[bytes_[i] & 0x0F];
  }
  return out;
}

std::size_t SorvoUUID::hash() const {
  std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
  for (std::uint8_t b : bytes_) {
    h ^= b;
    h *= 0x100000001b3ULL;
  }
  return static_cast<std::size_t>(h);
}
