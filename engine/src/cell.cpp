#include "sorvo/cell.h"

#include <atomic>
#include <cstring>
#include <new>

#include "sorvo/json_writer.h"
#include "sorvo/text.h"

// Layout of the 16 bytes:
//   tag_        bits 0–1 the kind, bit 2 set when bytes_ hold a heap pointer
//   text inline bytes_[0..13] the UTF-8 bytes, bytes_[14] their count
//   number      bytes_[0..7] the 64-bit mantissa, [8..9] the exponent, [10] the sign
//   boolean     bytes_[0]
//   heap form   bytes_[0..7] a pointer to a TextBlock or a NumberBlock
// A number is inline exactly when its mantissa fits in 64 bits, so a value
// has one form only and equal numbers compare field by field.

namespace {

constexpr std::uint8_t kKindMask = 0x3;
constexpr std::uint8_t kHeapFlag = 0x4;
constexpr std::size_t kInlineTextLimit = 14;

struct RefCounted {
  std::atomic<std::size_t> refs{1};
};

// Immutable text shared by every copy of a cell; the bytes follow the block.
struct TextBlock : RefCounted {
  std::size_t length = 0;
  const char* data() const { return reinterpret_cast<const char*>(this + 1); }
  char* data() { return reinterpret_cast<char*>(this + 1); }
};

struct NumberBlock : RefCounted {
  explicit NumberBlock(const Decimal& d) : value(d) {}
  Decimal value;
};

constexpr std::string_view kKindTexts[] = {"text", "number", "boolean", "null"};

std::size_t mix(std::size_t seed, std::uint64_t value) {
  std::uint64_t x = value + 0x9e3779b97f4a7c15ULL + (static_cast<std::uint64_t>(seed) << 6) +
                    (static_cast<std::uint64_t>(seed) >> 2);
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return static_cast<std::size_t>(x ^ seed);
}

}  // namespace

SorvoCell::SorvoCell() noexcept : bytes_{}, tag_(static_cast<std::uint8_t>(Kind::null)) {}

SorvoCell SorvoCell::text(std::string_view utf8) {
  SorvoCell cell;
  if (utf8.size() <= kInlineTextLimit) {
    if (!utf8.empty()) std::memcpy(cell.bytes_, utf8.data(), utf8.size());
    cell.bytes_[14] = static_cast<unsigned char>(utf8.size());
    cell.tag_ = static_cast<std::uint8_t>(Kind::text);
    return cell;
  }
  void* memory = ::operator new(sizeof(TextBlock) + utf8.size());
  auto* block = new (memory) TextBlock();
  block->length = utf8.size();
  std::memcpy(block->data(), utf8.data(), utf8.size());
  RefCounted* base = block;
  std::memcpy(cell.bytes_, &base, sizeof base);
  cell.tag_ = static_cast<std::uint8_t>(Kind::text) | kHeapFlag;
  return cell;
}

SorvoCell SorvoCell::number(const Decimal& value) {
  SorvoCell cell;
  const SorvoUInt128 mantissa = value.mantissa();
  if (mantissa <= UINT64_MAX) {
    const auto small = static_cast<std::uint64_t>(mantissa);
    const auto exponent = static_cast<std::int16_t>(value.exponent());
    std::memcpy(cell.bytes_, &small, 8);
    std::memcpy(cell.bytes_ + 8, &exponent, 2);
    cell.bytes_[10] = value.isNegative() ? 1 : 0;
    cell.tag_ = static_cast<std::uint8_t>(Kind::number);
    return cell;
  }
  RefCounted* base = new NumberBlock(value);
  std::memcpy(cell.bytes_, &base, sizeof base);
  cell.tag_ = static_cast<std::uint8_t>(Kind::number) | kHeapFlag;
  return cell;
}

SorvoCell SorvoCell::boolean(bool value) {
  SorvoCell cell;
  cell.bytes_[0] = value ? 1 : 0;
  cell.tag_ = static_cast<std::uint8_t>(Kind::boolean);
  return cell;
}

namespace {

RefCounted* heapOf(const unsigned char* bytes) {
  RefCounted* base;
  std::memcpy(&base, bytes, sizeof base);
  return base;
}

}  // namespace

SorvoCell::SorvoCell(const SorvoCell& other) noexcept : tag_(other.tag_) {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  if (tag_ & kHeapFlag) heapOf(bytes_)->refs.fetch_add(1, std::memory_order_relaxed);
}

SorvoCell::SorvoCell(SorvoCell&& other) noexcept : tag_(other.tag_) {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  std::memset(other.bytes_, 0, sizeof other.bytes_);
  other.tag_ = static_cast<std::uint8_t>(Kind::null);
}

SorvoCell& SorvoCell::operator=(const SorvoCell& other) noexcept {
  if (this == &other) return *this;
  if (other.tag_ & kHeapFlag) heapOf(other.bytes_)->refs.fetch_add(1, std::memory_order_relaxed);
  release();
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  tag_ = other.tag_;
  return *this;
}

SorvoCell& SorvoCell::operator=(SorvoCell&& other) noexcept {
  if (this == &other) return *this;
  release();
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  tag_ = other.tag_;
  std::memset(other.bytes_, 0, sizeof other.bytes_);
  other.tag_ = static_cast<std::uint8_t>(Kind::null);
  return *this;
}

SorvoCell::~SorvoCell() { release(); }

void SorvoCell::release() noexcept {
  if (!(tag_ & kHeapFlag)) return;
  RefCounted* base = heapOf(bytes_);
  if (base->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    if (kind() == Kind::text) {
      auto* block = static_cast<TextBlock*>(base);
      block->~TextBlock();
      ::operator delete(block);
    } else {
      delete static_cast<NumberBlock*>(base);
    }
  }
  tag_ = static_cast<std::uint8_t>(Kind::null);
}

SorvoCell::Kind SorvoCell::kind() const noexcept { return static_cast<Kind>(tag_ & kKindMask); }

std::string_view SorvoCell::kindText() const noexcept { return kKindTexts[tag_ & kKindMask]; }

std::string_view SorvoCell::textValue() const noexcept {
  if (tag_ & kHeapFlag) {
    const auto* block = static_cast<const TextBlock*>(heapOf(bytes_));
    return {block->data(), block->length};
  }
  return {reinterpret_cast<const char*>(bytes_), bytes_[14]};
}

bool SorvoCell::booleanValue() const noexcept { return bytes_[0] != 0; }

std::optional<Decimal> SorvoCell::numeric() const noexcept {
  if (kind() != Kind::number) return std::nullopt;
  if (tag_ & kHeapFlag) return static_cast<const NumberBlock*>(heapOf(bytes_))->value;
  std::uint64_t mantissa;
  std::int16_t exponent;
  std::memcpy(&mantissa, bytes_, 8);
  std::memcpy(&exponent, bytes_ + 8, 2);
  return Decimal::fromParts(bytes_[10] != 0, mantissa, exponent);
}

bool SorvoCell::isMissing() const noexcept {
  switch (kind()) {
    case Kind::null: return true;
    case Kind::text: return textValue().empty();
    default: return false;
  }
}

std::string SorvoCell::display() const {
  std::string out;
  appendDisplay(out);
  return out;
}

void SorvoCell::appendDisplay(std::string& out) const {
  switch (kind()) {
    case Kind::text: out += textValue(); break;
    case Kind::number: numeric()->appendTo(out); break;
    case Kind::boolean: out += booleanValue() ? "true" : "false"; break;
    case Kind::null: break;
  }
}

void SorvoCell::appendJSON(std::string& out) const {
  switch (kind()) {
    case Kind::text: SorvoJSON::appendString(out, textValue()); break;
    case Kind::number: numeric()->appendTo(out); break;
    case Kind::boolean: out += booleanValue() ? "true" : "false"; break;
    case Kind::null: out += "null"; break;
  }
}

bool operator==(const SorvoCell& a, const SorvoCell& b) noexcept {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case SorvoCell::Kind::text: return SorvoText::equal(a.textValue(), b.textValue());
    case SorvoCell::Kind::number:
      if ((a.tag_ & kHeapFlag) != (b.tag_ & kHeapFlag)) return false;  // one form per value
      if (a.tag_ & kHeapFlag) {
        return static_cast<const NumberBlock*>(heapOf(a.bytes_))->value ==
               static_cast<const NumberBlock*>(heapOf(b.bytes_))->value;
      }
      return std::memcmp(a.bytes_, b.bytes_, 11) == 0;
    case SorvoCell::Kind::boolean: return a.booleanValue() == b.booleanValue();
    case SorvoCell::Kind::null: return true;
  }
  return false;
}

std::size_t SorvoCell::hash() const noexcept {
  const auto index = static_cast<std::uint64_t>(kind());
  std::size_t h = mix(0, index);
  switch (kind()) {
    case Kind::text: return mix(h, SorvoText::hash(textValue()));
    case Kind::number: {
      // The fields of the compact decimal, read from either form.
      SorvoUInt128 m;
      std::int64_t exponent;
      bool negative;
      if (tag_ & kHeapFlag) {
        const Decimal& d = static_cast<const NumberBlock*>(heapOf(bytes_))->value;
        m = d.mantissa();
        exponent = d.exponent();
        negative = d.isNegative();
      } else {
        std::uint64_t small;
        std::int16_t e;
        std::memcpy(&small, bytes_, 8);
        std::memcpy(&e, bytes_ + 8, 2);
        m = small;
        exponent = e;
        negative = bytes_[10] != 0;
      }
      h = mix(h, static_cast<std::uint64_t>(m));
      h = mix(h, static_cast<std::uint64_t>(m >> 64));
      h = mix(h, static_cast<std::uint64_t>(exponent));
      return mix(h, negative ? 1 : 0);
    }
    case Kind::boolean: return mix(h, booleanValue() ? 1 : 0);
    case Kind::null: return h;
  }
  return h;
}
