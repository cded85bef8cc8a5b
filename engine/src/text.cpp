#include "sorvo/text.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/unorm2.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include "text_hash.h"
#include "text_reference.h"

namespace {

const icu::Normalizer2& nfcNormalizer() {
  static const icu::Normalizer2* instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || n == nullptr) throw std::runtime_error("ICU NFC data is unavailable");
    return n;
  }();
  return *instance;
}

const icu::Normalizer2& nfdNormalizer() {
  static const icu::Normalizer2* instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || n == nullptr) throw std::runtime_error("ICU NFD data is unavailable");
    return n;
  }();
  return *instance;
}

// Break iterators are costly to create and not thread-safe: one per thread.
icu::BreakIterator& characterIterator() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) throw std::runtime_error("ICU grapheme break data is unavailable");
    return it;
  }();
  return *iterator;
}

// Turkic locales fold dotted and dotless i apart; everywhere else the
// default full case folding applies.
std::uint32_t foldOptions() {
  static const std::uint32_t options = [] {
    const std::string_view language = icu::Locale::getDefault().getLanguage();
    return (language == "tr" || language == "az") ? std::uint32_t{U_FOLD_CASE_EXCLUDE_SPECIAL_I}
                                                  : std::uint32_t{U_FOLD_CASE_DEFAULT};
  }();
  return options;
}

// Iterators keep a reference to their text; they are parked on this one
// between uses so they never point at a released string.
void detach(icu::BreakIterator& it) {
  static const icu::UnicodeString empty;
  it.setText(empty);
}

bool isASCIIWhiteSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// Whether a code point can never change under NFC nor make a neighbour
// change: NFC quick check "yes" and canonical combining class 0. A text made
// only of such code points passes ICU's quick check, whose "yes" is exact.
// The Basic Multilingual Plane is looked up into a bit table, 64 code
// points at a time as texts first meet them: the whole plane up front cost
// over a millisecond of the first rule to hash a non-ASCII text.
bool isInertForNFC(UChar32 c) {
  return u_getCombiningClass(c) == 0 &&
         u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) == UNORM_YES;
}

bool isInertForNFCFast(UChar32 c) {
  constexpr std::size_t kChunks = 0x10000 / 64;
  // Threads that meet a chunk at once work out the same bits; a chunk's bits
  // are stored before its flag, and read after it.
  static std::atomic<std::uint64_t> bits[kChunks];
  static std::atomic<std::uint64_t> known[kChunks / 64];
  if (c >= 0x10000) return isInertForNFC(c);
  const auto chunk = static_cast<std::size_t>(c) / 64;
  const std::uint64_t flag = std::uint64_t{1} << (chunk % 64);
  if (!(known[chunk / 64].load(std::memory_order_acquire) & flag)) {
    std::uint64_t found = 0;
    for (UChar32 at = 0; at < 64; ++at)
      if (isInertForNFC(static_cast<UChar32>(chunk * 64) + at)) found |= std::uint64_t{1} << at;
    bits[chunk].store(found, std::memory_order_relaxed);
    known[chunk / 64].fetch_or(flag, std::memory_order_release);
  }
  return (bits[chunk].load(std::memory_order_relaxed) >> (c % 64)) & 1;
}

// True only for valid UTF-8 made of inert code points, which is therefore
// already NFC; false says nothing (the full rule decides).
bool isKnownNFC(std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(s, i, n, c);  // c < 0 for an ill-formed sequence
    if (c < 0 || !isInertForNFCFast(c)) return false;
  }
  return true;
}

// Valid UTF-8 that is already NFC needs no copy; anything else is normalised
// into `buffer`. Invalid UTF-8 stays as it is, so it compares by bytes.
std::string_view nfcView(std::string_view text, std::string& buffer) {
  if (isKnownNFC(text) || !SorvoText::isValidUTF8(text)) return text;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2& n = nfcNormalizer();
  const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
  if (n.isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return text;
  buffer.clear();
  buffer.reserve(text.size() + text.size() / 4);
  status = U_ZERO_ERROR;
  icu::StringByteSink<std::string> sink(&buffer);
  n.normalizeUTF8(0, piece, sink, nullptr, status);
  if (U_FAILURE(status)) return text;
  return buffer;
}

int compareBytes(std::string_view a, std::string_view b) {
  const int c = a.compare(b);  // char_traits<char> compares as unsigned bytes
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool isGraphemeBoundaryASCII(std::string_view text, std::size_t at) {
  return at == 0 || at >= text.size() || !(text[at - 1] == '\r' && text[at] == '\n');
}

unsigned char foldASCII(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Per grapheme cluster: NFD(fold(NFD(cluster))), the caseless canonical key,
// concatenated; `boundaries` receives the key offsets where clusters end.
icu::UnicodeString caselessKeys(std::string_view text, std::vector<std::int32_t>* boundaries) {
  const icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString keys;
  if (boundaries) boundaries->assign(1, 0);
  if (source.isEmpty()) return keys;
  icu::BreakIterator& it = characterIterator();
  it.setText(source);
  const icu::Normalizer2& nfd = nfdNormalizer();
  const std::uint32_t options = foldOptions();
  std::int32_t start = it.first();
  for (std::int32_t end = it.next(); end != icu::BreakIterator::DONE; start = end, end = it.next()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString key = nfd.normalize(source.tempSubStringBetween(start, end), status);
    key.foldCase(options);
    key = nfd.normalize(key, status);
    if (U_FAILURE(status)) key = source.tempSubStringBetween(start, end);
    keys.append(key);
    if (boundaries) boundaries->push_back(keys.length());
  }
  detach(it);
  return keys;
}

// Byte offsets of grapheme-cluster ends, calling `visit(end)` until it
// returns false.
template <typename Visit>
void forEachGraphemeEnd(std::string_view text, Visit visit) {
  if (text.empty()) return;
  UErrorCode status = U_ZERO_ERROR;
  UText ut = UTEXT_INITIALIZER;
  utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status)) throw std::runtime_error("ICU could not open the text");
  icu::BreakIterator& it = characterIterator();
  it.setText(&ut, status);
  if (U_SUCCESS(status)) {
    it.first();
    for (std::int32_t end = it.next(); end != icu::BreakIterator::DONE; end = it.next()) {
      if (!visit(static_cast<std::size_t>(end))) break;
    }
  }
  detach(it);
  utext_close(&ut);
}

}  // namespace

namespace SorvoTextReference {

std::string nfc(std::string_view text) {
  if (!SorvoText::isValidUTF8(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  const icu::UnicodeString normal = nfcNormalizer().normalize(source, status);
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  normal.toUTF8String(out);
  return out;
}

bool equal(std::string_view a, std::string_view b) { return nfc(a) == nfc(b); }

int compare(std::string_view a, std::string_view b) { return compareBytes(nfc(a), nfc(b)); }

std::string_view trim(std::string_view text) {
  const char* s = text.data();
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t begin = 0;
  while (begin < length) {
    std::int32_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, length, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    begin = next;
  }
  std::int32_t end = length;
  while (end > begin) {
    std::int32_t previous = end;
    UChar32 c;
    U8_PREV(s, begin, previous, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::size_t graphemeCount(std::string_view text) {
  std::size_t count = 0;
  forEachGraphemeEnd(text, [&](std::size_t) {
    ++count;
    return true;
  });
  return count;
}

std::string_view graphemePrefix(std::string_view text, std::size_t count) {
  if (count == 0) return text.substr(0, 0);
  std::size_t taken = 0;
  std::size_t cut = text.size();
  forEachGraphemeEnd(text, [&](std::size_t end) {
    if (++taken < count) return true;
    cut = end;
    return false;
  });
  return text.substr(0, cut);
}

bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return false;
  const icu::UnicodeString key = caselessKeys(needle, nullptr);
  if (key.isEmpty()) return false;
  std::vector<std::int32_t> boundaries;
  const icu::UnicodeString keys = caselessKeys(haystack, &boundaries);
  for (const std::int32_t start : boundaries) {
    const std::int32_t end = start + key.length();
    if (end > keys.length()) break;
    if (keys.compare(start, key.length(), key) == 0 &&
        std::binary_search(boundaries.begin(), boundaries.end(), end)) {
      return true;
    }
  }
  return false;
}

}  // namespace SorvoTextReference

namespace SorvoText {

bool isASCII(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ULL) return false;
  }
  for (; n > 0; ++p, --n) {
    if (static_cast<unsigned char>(*p) & 0x80) return false;
  }
  return true;
}

bool isValidUTF8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) low = 0xA0;   // no overlong forms
      if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) low = 0x90;   // no overlong forms
      if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    if (n - i <= extra) return false;
    if (s[i + 1] < low || s[i + 1] > high) return false;
    for (std::size_t k = 2; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

std::string nfc(std::string_view text) {
  std::string buffer;
  const std::string_view view = nfcView(text, buffer);
  if (view.data() == buffer.data()) return buffer;
  return std::string(view);
}

bool equal(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (isASCII(a) && isASCII(b)) return false;
  std::string bufferA, bufferB;
  return nfcView(a, bufferA) == nfcView(b, bufferB);
}

std::size_t hash(std::string_view text) {
  if (isKnownNFC(text)) return SorvoTextHash::hashBytes(text);  // already NFC, or ASCII
  std::string buffer;
  return SorvoTextHash::hashBytes(nfcView(text, buffer));
}

int compare(std::string_view a, std::string_view b) {
  if (isASCII(a) && isASCII(b)) return compareBytes(a, b);
  std::string bufferA, bufferB;
  return compareBytes(nfcView(a, bufferA), nfcView(b, bufferB));
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && isASCIIWhiteSpace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && isASCIIWhiteSpace(static_cast<unsigned char>(text[end - 1]))) --end;
  const std::string_view rest = text.substr(begin, end - begin);
  if (rest.empty() || (static_cast<unsigned char>(rest.front()) < 0x80 && static_cast<unsigned char>(rest.back()) < 0x80)) {
    return rest;
  }
  return SorvoTextReference::trim(rest);
}

std::size_t graphemeCount(std::string_view text) {
  if (!isASCII(text)) return SorvoTextReference::graphemeCount(text);
  std::size_t count = text.size();
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\n' && text[i - 1] == '\r') --count;  // CR LF is one cluster
  }
  return count;
}

std::string_view graphemePrefix(std::string_view text, std::size_t count) {
  if (!isASCII(text)) return SorvoTextReference::graphemePrefix(text, count);
  std::size_t at = 0;
  for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) {
    at += (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ? 2 : 1;
  }
  return text.substr(0, at);
}

bool localizedCaseInsensitiveContains(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return false;
  if (foldOptions() != U_FOLD_CASE_DEFAULT || !isASCII(haystack) || !isASCII(needle)) {
    return SorvoTextReference::localizedCaseInsensitiveContains(haystack, needle);
  }
  // ASCII folds A–Z to a–z only, and every byte starts a cluster except the
  // LF of a CR LF pair.
  const std::size_t n = haystack.size(), m = needle.size();
  if (m > n) return false;
  const unsigned char first = foldASCII(static_cast<unsigned char>(needle[0]));
  for (std::size_t start = 0; start + m <= n; ++start) {
    if (foldASCII(static_cast<unsigned char>(haystack[start])) != first) continue;
    std::size_t k = 1;
    while (k < m && foldASCII(static_cast<unsigned char>(haystack[start + k])) ==
                        foldASCII(static_cast<unsigned char>(needle[k]))) {
      ++k;
    }
    if (k == m && isGraphemeBoundaryASCII(haystack, start) && isGraphemeBoundaryASCII(haystack, start + m)) {
      return true;
    }
  }
  return false;
}

}  // namespace SorvoText
