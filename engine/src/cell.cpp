#include "sorvo/cell.h"

#include <atomic>
#include <cstring>
#include <new>

#include "sorvo/json_writer.h"
#include "sorvo/text.h"
#include "text_hash.h"

// Layout of the 16 bytes (payload bytes 0–14, then the tag):
//   tag         bits 0–1 the kind, bit 2 set when the payload holds a heap pointer
//   text inline [0..13] the UTF-8 bytes, [14] their count
//   text heap   [0..7] a pointer to the bytes, [8..11] their count
//               (kHugeLength: the count is the size_t just before the bytes),
//               [12..14] the distance back from the bytes to their TextChunk
//   number      [0..7] the 64-bit mantissa, [8..9] the exponent, [10] the sign
//   boolean     [0]
//   heap number [0..7] a pointer to a NumberBlock
// A number is inline exactly when its mantissa fits in 64 bits, so a value
// has one form only and equal numbers compare field by field.
//
// Longer texts are packed into shared chunks: each thread fills one chunk at
// a time, and every cell pointing into a chunk holds one reference to it, so
// the chunk lives exactly as long as its last cell, on whichever thread that
// cell ends. Building a table thus costs one allocation per chunk rather than
// one per text, and freeing it touches no allocator at all until a chunk
// empties. Texts too large to pack get a chunk of their own.

namespace {

constexpr std::uint8_t kKindMask = 0x3;
constexpr std::uint8_t kHeapFlag = 0x4;
constexpr std::size_t kInlineTextLimit = 14;
static_assert(static_cast<std::uint8_t>(SorvoCell::Kind::null) == 3 && static_cast<std::uint8_t>(SorvoCell::Kind::text) == 0);
constexpr std::uint32_t kHugeLength = UINT32_MAX;

struct RefCounted {
  explicit RefCounted(std::size_t initial) : refs(initial) {}
  std::atomic<std::size_t> refs;
};

// Immutable texts shared by the cells that point into it; the bytes follow.
struct TextChunk : RefCounted {
  using RefCounted::RefCounted;
  char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

struct NumberBlock : RefCounted {
  explicit NumberBlock(const Decimal& d) : RefCounted(1), value(d) {}
  Decimal value;
};

constexpr std::size_t kChunkBytes = 64 * 1024 - sizeof(TextChunk) - 32;  // room for malloc's own header
constexpr std::size_t kPackLimit = 2048;  // longer texts get their own chunk
static_assert(kChunkBytes + sizeof(TextChunk) < (1u << 24), "the distance must fit in 24 bits");

void unref(TextChunk* chunk, std::size_t count) noexcept {
  if (chunk->refs.fetch_sub(count, std::memory_order_acq_rel) == count) {
    chunk->~TextChunk();
    ::operator delete(chunk);
  }
}

// The chunk this thread is filling. It holds one reference for itself plus
// `credit` references paid in advance for the cells it will hand out, so
// packing a text needs no atomic operation; the unused rest is returned when
// the chunk is retired.
class ChunkFiller {
 public:
  ~ChunkFiller() {
    retire();
    closed_ = true;  // texts made during later thread-exit work get chunks of their own
  }

  // Copies `text` into the current chunk and returns where it went, with one
  // reference taken for the caller; nullptr when the text must not be packed.
  char* pack(std::string_view text, TextChunk*& owner) {
    if (text.size() > kPackLimit || closed_) return nullptr;
    if (static_cast<std::size_t>(end_ - next_) < text.size()) {
      retire();
      void* memory = ::operator new(sizeof(TextChunk) + kChunkBytes);
      chunk_ = new (memory) TextChunk(1 + kCredit);
      credit_ = kCredit;
      next_ = chunk_->bytes();
      end_ = next_ + kChunkBytes;
    }
    char* at = next_;
    std::memcpy(at, text.data(), text.size());
    next_ += text.size();
    --credit_;
    owner = chunk_;
    return at;
  }

 private:
  // Enough for every text a chunk can hold (each is longer than 14 bytes).
  static constexpr std::size_t kCredit = kChunkBytes / (kInlineTextLimit + 1) + 1;

  void retire() noexcept {
    if (chunk_ == nullptr) return;
    unref(chunk_, credit_ + 1);
    chunk_ = nullptr;
    next_ = end_ = nullptr;
  }

  TextChunk* chunk_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t credit_ = 0;
  bool closed_ = false;
};

thread_local ChunkFiller filler;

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

SorvoCell SorvoCell::heapText(std::string_view utf8) {
  SorvoCell cell;
  TextChunk* owner = nullptr;
  char* at = filler.pack(utf8, owner);
  std::uint32_t length = static_cast<std::uint32_t>(utf8.size());
  if (at == nullptr) {
    // A chunk of its own; a count too wide for the cell goes before the bytes.
    const bool huge = utf8.size() >= kHugeLength;
    const std::size_t prefix = huge ? sizeof(std::size_t) : 0;
    void* memory = ::operator new(sizeof(TextChunk) + prefix + utf8.size());
    owner = new (memory) TextChunk(1);
    at = owner->bytes() + prefix;
    if (huge) {
      const std::size_t size = utf8.size();
      std::memcpy(owner->bytes(), &size, sizeof size);
      length = kHugeLength;
    }
    std::memcpy(at, utf8.data(), utf8.size());
  }
  const auto distance = static_cast<std::uint32_t>(at - reinterpret_cast<char*>(owner));
  const char* pointer = at;
  std::memcpy(cell.bytes(), &pointer, sizeof pointer);
  std::memcpy(cell.bytes() + 8, &length, 4);
  for (int k = 0; k < 3; ++k) cell.bytes()[12 + k] = static_cast<unsigned char>(distance >> (8 * k));
  cell.setTag(static_cast<std::uint8_t>(Kind::text) | kHeapFlag);
  return cell;
}

SorvoCell SorvoCell::number(const Decimal& value) {
  SorvoCell cell;
  const SorvoUInt128 mantissa = value.mantissa();
  if (mantissa <= UINT64_MAX) {
    const auto small = static_cast<std::uint64_t>(mantissa);
    const auto exponent = static_cast<std::int16_t>(value.exponent());
    std::memcpy(cell.bytes(), &small, 8);
    std::memcpy(cell.bytes() + 8, &exponent, 2);
    cell.bytes()[10] = value.isNegative() ? 1 : 0;
    cell.setTag(static_cast<std::uint8_t>(Kind::number));
    return cell;
  }
  RefCounted* base = new NumberBlock(value);
  std::memcpy(cell.bytes(), &base, sizeof base);
  cell.setTag(static_cast<std::uint8_t>(Kind::number) | kHeapFlag);
  return cell;
}

SorvoCell SorvoCell::boolean(bool value) {
  SorvoCell cell;
  cell.bytes()[0] = value ? 1 : 0;
  cell.setTag(static_cast<std::uint8_t>(Kind::boolean));
  return cell;
}

namespace {

// The block a heap cell holds a reference to: its NumberBlock, or the
// TextChunk its text lies in.
RefCounted* heapOf(const unsigned char* bytes, std::uint8_t tag) {
  char* pointer;
  std::memcpy(&pointer, bytes, sizeof pointer);
  if ((tag & kKindMask) == static_cast<std::uint8_t>(SorvoCell::Kind::text)) {
    const std::uint32_t distance = bytes[12] | (std::uint32_t{bytes[13]} << 8) | (std::uint32_t{bytes[14]} << 16);
    pointer -= distance;
  }
  return reinterpret_cast<RefCounted*>(pointer);
}

const NumberBlock* numberOf(const unsigned char* bytes) {
  const NumberBlock* block;
  std::memcpy(&block, bytes, sizeof block);
  return block;
}

}  // namespace

void SorvoCell::retainHeap() const noexcept {
  heapOf(bytes(), tag())->refs.fetch_add(1, std::memory_order_relaxed);
}

void SorvoCell::releaseHeap() noexcept {
  RefCounted* base = heapOf(bytes(), tag());
  if (kind() == Kind::text) {
    unref(static_cast<TextChunk*>(base), 1);
  } else if (base->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    delete static_cast<NumberBlock*>(base);
  }
}

std::string_view SorvoCell::kindText() const noexcept { return kKindTexts[tag() & kKindMask]; }

std::string_view SorvoCell::hugeTextValue() const noexcept {
  const char* pointer;
  std::memcpy(&pointer, bytes(), sizeof pointer);
  std::size_t size;
  std::memcpy(&size, pointer - sizeof size, sizeof size);
  return {pointer, size};
}

bool SorvoCell::booleanValue() const noexcept { return bytes()[0] != 0; }

std::optional<Decimal> SorvoCell::numeric() const noexcept {
  if (kind() != Kind::number) return std::nullopt;
  if (tag() & kHeapFlag) return numberOf(bytes())->value;
  std::uint64_t mantissa;
  std::int16_t exponent;
  std::memcpy(&mantissa, bytes(), 8);
  std::memcpy(&exponent, bytes() + 8, 2);
  return Decimal::fromParts(bytes()[10] != 0, mantissa, exponent);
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
      if ((a.tag() & kHeapFlag) != (b.tag() & kHeapFlag)) return false;  // one form per value
      if (a.tag() & kHeapFlag) {
        return numberOf(a.bytes())->value == numberOf(b.bytes())->value;
      }
      return std::memcmp(a.bytes(), b.bytes(), 11) == 0;
    case SorvoCell::Kind::boolean: return a.booleanValue() == b.booleanValue();
    case SorvoCell::Kind::null: return true;
  }
  return false;
}

std::size_t SorvoCell::hash() const noexcept {
  // Each kind starts from its own constant, so kinds with alike payloads
  // (0, false, "", null) spread apart; callers avalanche the result.
  constexpr std::uint64_t kSeeds[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                                       0x082EFA98EC4E6C89ull};
  const std::uint64_t seed = kSeeds[tag() & kKindMask];
  switch (kind()) {
    case Kind::text: {
      if (!(tag() & kHeapFlag)) {
        // An inline text is its bytes zero-padded in two words: ASCII, and
        // so already NFC, hashes them directly, as SorvoText::hash would.
        const std::uint64_t low = words_[0], high = words_[1] & 0x0000FFFFFFFFFFFFull;
        if (((low | high) & 0x8080808080808080ull) == 0)
          return static_cast<std::size_t>(seed ^ SorvoTextHash::hashWords(low, high, (words_[1] >> 48) & 0xFF));
      }
      return static_cast<std::size_t>(seed ^ SorvoText::hash(textValue()));
    }
    case Kind::number: {
      // The fields of the compact decimal, read from either form.
      SorvoUInt128 m;
      std::int64_t exponent;
      bool negative;
      if (tag() & kHeapFlag) {
        const Decimal& d = numberOf(bytes())->value;
        m = d.mantissa();
        exponent = d.exponent();
        negative = d.isNegative();
      } else {
        std::uint64_t small;
        std::int16_t e;
        std::memcpy(&small, bytes(), 8);
        std::memcpy(&e, bytes() + 8, 2);
        m = small;
        exponent = e;
        negative = bytes()[10] != 0;
      }
      const std::uint64_t rest = static_cast<std::uint64_t>(m >> 64) * 0x9E3779B97F4A7C15ull ^
                                 (static_cast<std::uint64_t>(exponent) << 1) ^ (negative ? 1u : 0u);
      return mix(seed, static_cast<std::uint64_t>(m) ^ mix(rest, seed));
    }
    case Kind::boolean: return static_cast<std::size_t>(seed + (booleanValue() ? 1 : 0));
    case Kind::null: return static_cast<std::size_t>(seed);
  }
  return static_cast<std::size_t>(seed);
}
