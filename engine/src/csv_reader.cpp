// The delimited-text reader. The quoting rule works on user-perceived
// characters (extended grapheme clusters), but only a separator, a double
// quote, CR and LF can change the state, and each of them is ASCII. Which
// clusters can such a character belong to?
//
//  - TAB, CR and LF are controls: a break always falls before and after them,
//    except inside the pair CR LF, which is one character.
//  - Any other ASCII character is joined to its left neighbour only by
//    "Prepend ×" and to its right neighbour only by "× Extend", "× ZWJ" or
//    "× SpacingMark". Every other joining rule (Hangul syllables, regional
//    indicator pairs, emoji ZWJ sequences, Indic conjuncts) involves only
//    non-ASCII code points on both sides.
//
// So the scan walks bytes, and asks for the grapheme break property only of
// the one non-ASCII code point next to an ASCII character it cares about.
// Non-ASCII runs are always ordinary text; they are segmented only to count
// characters for the cancellation checks. A run's boundaries do not depend on
// the text around it, because the ASCII character before it stops every rule
// that looks back (emoji sequences and regional-indicator pairs).
//
// The reference scanner (csv_reference_scanner.cpp) applies the rule to a
// full ICU segmentation; the tests and the fuzz target hold the two equal.

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "csv_scan.h"
#include "sorvo/error.h"
#include "work_pool.h"

namespace SorvoCSV {
namespace {

bool isControl(unsigned char b) { return b < 0x20 || b == 0x7F; }

char32_t decodeAt(const unsigned char* s, std::size_t p, std::size_t& length) {
  const unsigned char b = s[p];
  if (b < 0xE0) {
    length = 2;
    return static_cast<char32_t>(((b & 0x1Fu) << 6) | (s[p + 1] & 0x3Fu));
  }
  if (b < 0xF0) {
    length = 3;
    return static_cast<char32_t>(((b & 0x0Fu) << 12) | ((s[p + 1] & 0x3Fu) << 6) | (s[p + 2] & 0x3Fu));
  }
  length = 4;
  return static_cast<char32_t>(((b & 0x07u) << 18) | ((s[p + 1] & 0x3Fu) << 12) | ((s[p + 2] & 0x3Fu) << 6) |
                               (s[p + 3] & 0x3Fu));
}

// Eight bytes at a time: the high bit of every byte that is not ASCII or
// equals one of the stops. A borrow can mark a byte wrongly only above a
// byte that truly matches, so the lowest mark is always exact.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;
inline std::uint64_t matches(std::uint64_t word, std::uint64_t stop) {
  const std::uint64_t v = word ^ stop;
  return (v - kOnes) & ~v;
}

// One bit per byte of the 64 at s, in order: set where the byte is the
// separator, a double quote, CR, LF or not ASCII. `sep` must be ASCII.
inline std::uint64_t blockStops(const unsigned char* s, unsigned char sep) {
#if defined(__SSE2__)
  const __m128i seps = _mm_set1_epi8(static_cast<char>(sep));
  const __m128i quotes = _mm_set1_epi8('"');
  const __m128i crs = _mm_set1_epi8('\r');
  const __m128i lfs = _mm_set1_epi8('\n');
  std::uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, seps), _mm_cmpeq_epi8(v, quotes)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, crs), _mm_cmpeq_epi8(v, lfs)));
    // A byte's own high bit marks it as not ASCII.
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(hit, v)));
    bits |= std::uint64_t{mask} << (16 * k);
  }
  return bits;
#else
  // Exact per byte (no borrow between bytes): a byte is zero exactly when
  // adding 0x7F to its low seven bits leaves its high bit clear.
  const auto zeroBytes = [](std::uint64_t v) {
    const std::uint64_t lows = kOnes * 0x7F;
    return ~(((v & lows) + lows) | v | lows);
  };
  std::uint64_t bits = 0;
  for (int k = 0; k < 8; ++k) {
    std::uint64_t word;
    std::memcpy(&word, s + 8 * k, 8);
    const std::uint64_t hit = (word | zeroBytes(word ^ (kOnes * sep)) | zeroBytes(word ^ (kOnes * '"')) |
                               zeroBytes(word ^ (kOnes * '\r')) | zeroBytes(word ^ (kOnes * '\n'))) &
                              kHighs;
    // The eight high bits gathered into one byte, lowest byte first.
    bits |= ((hit >> 7) * 0x0102040810204080ull >> 56) << (8 * k);
  }
  return bits;
#endif
}

int icuBreakProperty(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
}

// Two-byte code points (Latin, Greek, Cyrillic, Hebrew, Arabic and their
// marks) are most of the non-ASCII text in tables, so their properties are
// read from ICU once into a table of their own.
int breakProperty(char32_t c) {
  constexpr char32_t kTwoByteEnd = 0x800;
  static const std::array<std::uint8_t, kTwoByteEnd> twoByte = [] {
    std::array<std::uint8_t, kTwoByteEnd> table{};
    for (char32_t k = 0; k < kTwoByteEnd; ++k) table[k] = static_cast<std::uint8_t>(icuBreakProperty(k));
    return table;
  }();
  static_assert(U_GCB_COUNT <= 256);
  return c < kTwoByteEnd ? twoByte[c] : icuBreakProperty(c);
}

// Whether a code point of this property joins the character before it, when
// that character is an ASCII non-control.
bool extendsPrevious(int property) {
  return property == U_GCB_EXTEND || property == U_GCB_ZWJ || property == U_GCB_SPACING_MARK;
}

class FastScanner {
 public:
  // Scans text[begin, end) into `records`; text before `begin` is only
  // looked at to tell where a character starts. A slice that does not end
  // the text must end right after a line break (see scanParallel).
  FastScanner(std::string_view text, std::size_t begin, std::size_t end, char separator, RecordBuilder& records,
              Checkpoint checkpoint, void* context)
      : s_(reinterpret_cast<const unsigned char*>(text.data())),
        readableEnd_(text.data() + text.size()),
        n_(end),
        begin_(begin),
        sep_(static_cast<unsigned char>(separator)),
        records_(records),
        checkpoint_(checkpoint),
        context_(context),
        fieldStart_(begin) {
    // A non-ASCII separator byte can never be a whole character.
    sepIsASCII_ = sep_ < 0x80;
    for (int b = 0x80; b < 0x100; ++b) unquotedStop_[b] = quotedStop_[b] = true;
    unquotedStop_['"'] = unquotedStop_['\r'] = unquotedStop_['\n'] = true;
    if (sepIsASCII_) unquotedStop_[sep_] = true;
    quotedStop_['"'] = quotedStop_['\r'] = true;
    // A non-ASCII separator is already caught by the high-bit test.
    sepWord_ = kOnes * (sepIsASCII_ ? sep_ : static_cast<unsigned char>('"'));
    // The block walk knows a separator only as a byte that is neither a
    // quote nor a line break.
    blocks_ = sepIsASCII_ && sep_ != '"' && sep_ != '\r' && sep_ != '\n';
  }

  ~FastScanner() {
    if (breaker_ != nullptr) ubrk_close(breaker_);
    if (run_ != nullptr) utext_close(run_);
  }
  FastScanner(const FastScanner&) = delete;
  FastScanner& operator=(const FastScanner&) = delete;

  // Walks every byte of the range.
  void walk() {
    std::size_t p = begin_;
    while (p < n_) {
      if (blocks_ && !inQuotes_ && !afterClose_ && !joinPrevious_ && n_ - p >= 64 && s_[p] < 0x80 &&
          s_[p] != '"') {
        p = plainBlocks(p);
        if (p >= n_) break;
      }
      const unsigned char b = s_[p];
      if (b >= 0x80) {
        p = highRun(p);
        continue;
      }
      if (joinPrevious_) {
        joinPrevious_ = false;
        if (!isControl(b)) {  // part of the cluster the Prepend began
          ++p;
          continue;
        }
      }
      p = inQuotes_ ? quotedStep(p) : unquotedStep(p);
    }
  }

  // The end of the text: an open quote fails, a last line without a line
  // break still ends its record.
  void finishText() {
    if (quoteOpen_) throw SorvoError(std::string(Messages::unclosed));
    if (started_ || afterClose_ || records_.recordHasFields()) {
      endField(n_);
      records_.endRecord();
    }
  }

  // Whether the walk stopped where a record begins, with every flag clear.
  bool atRecordStart() const {
    return !inQuotes_ && !quoteOpen_ && !started_ && !closed_ && !afterClose_ && !joinPrevious_ &&
           !records_.recordHasFields();
  }

 private:
  // The character starting with the ASCII byte at p is that byte alone
  // unless the next code point extends it.
  bool extendedByNext(std::size_t p) const {
    if (p + 1 >= n_ || s_[p + 1] < 0x80 || isControl(s_[p])) return false;
    std::size_t length = 0;
    return extendsPrevious(breakProperty(decodeAt(s_, p + 1, length)));
  }

  // Examine the next `count` characters: run the checkpoints due before them.
  void examine(std::size_t count) {
    const std::size_t end = index_ + count;
    while (nextCheck_ < end) {
      checkpoint_(context_, nextCheck_);
      nextCheck_ += kCheckInterval;
    }
    index_ = end;
  }
  // Pass over one character without examining it (the second of a doubled quote).
  void skipOne() {
    ++index_;
    if (nextCheck_ < index_) nextCheck_ += kCheckInterval;
  }

  void ordinaryUnquoted() {
    if (afterClose_) throw SorvoError(std::string(Messages::malformed));
    started_ = true;
  }

  std::size_t quotedStep(std::size_t p) {
    const unsigned char b = s_[p];
    if (b == '"' && !extendedByNext(p)) {
      examine(1);
      if (p + 1 < n_ && s_[p + 1] == '"' && !extendedByNext(p + 1)) {
        skipOne();
        unescape(p);
        return p + 2;
      }
      inQuotes_ = quoteOpen_ = false;
      afterClose_ = closed_ = true;
      contentEnd_ = p;
      return p + 1;
    }
    if (b == '\r' && p + 1 < n_ && s_[p + 1] == '\n') {
      examine(1);
      return p + 2;
    }
    std::size_t q = p + 1;
    for (;;) {
      if (q + 8 > n_) {
        while (q < n_ && !quotedStop_[s_[q]]) ++q;
        break;
      }
      std::uint64_t word;
      std::memcpy(&word, s_ + q, 8);
      const std::uint64_t hit = (word | matches(word, kOnes * '"') | matches(word, kOnes * '\r')) & kHighs;
      if (hit != 0) {
        q += static_cast<std::size_t>(std::countr_zero(hit)) / 8;
        break;
      }
      q += 8;
    }
    examine(q - p);
    return q;
  }

  std::size_t unquotedStep(std::size_t p) {
    const unsigned char b = s_[p];
    if (b == '\r' && p + 1 < n_ && s_[p + 1] == '\n') {
      examine(1);
      lineBreak(p);
      return p + 2;
    }
    if (unquotedStop_[b] && !extendedByNext(p)) {
      examine(1);
      if (sepIsASCII_ && b == sep_) {
        endField(p);
      } else if (b == '\n' || b == '\r') {
        lineBreak(p);
      } else {  // a double quote
        if (started_ || closed_) throw SorvoError(std::string(Messages::malformed));
        inQuotes_ = quoteOpen_ = started_ = true;
        afterClose_ = closed_ = false;
        contentStart_ = p + 1;
      }
      return p + 1;
    }
    // Ordinary text: the first character may be an error after a closing
    // quote; the rest of the run changes nothing.
    if (afterClose_) {
      examine(1);
      ordinaryUnquoted();
    }
    std::size_t q = p + 1;
    for (;;) {
      if (q + 8 > n_) {
        while (q < n_ && !unquotedStop_[s_[q]]) ++q;
        break;
      }
      std::uint64_t word;
      std::memcpy(&word, s_ + q, 8);
      const std::uint64_t hit = (word | matches(word, sepWord_) | matches(word, kOnes * '"') |
                                 matches(word, kOnes * '\r') | matches(word, kOnes * '\n')) &
                                kHighs;
      if (hit != 0) {
        q += static_cast<std::size_t>(std::countr_zero(hit)) / 8;
        break;
      }
      q += 8;
    }
    examine(q - p);
    started_ = true;
    return q;
  }

  // Unquoted text, 64 bytes at a time, from p where no flag is pending.
  // Separators, LF and CR (CR LF as one) end fields and records right
  // here. Between them lies ordinary text: ASCII bytes, each a character of
  // its own, and runs of code points whose break property is Other, each
  // of which is one character whatever is around it (highRun counts them
  // the same way). So characters are counted without segmenting, and the
  // checkpoints fall where the byte walk puts them. A double quote, any
  // other non-ASCII run and the tail shorter than a block hand over to the
  // byte walk. Returns where the byte walk goes on.
  std::size_t plainBlocks(std::size_t p) {
    std::size_t examined = p;  // bytes before this are examined
    std::size_t block = p;
    for (; block + 64 <= n_; block += 64) {
      for (std::uint64_t stops = blockStops(s_ + block, sep_); stops != 0; stops &= stops - 1) {
        const std::size_t q = block + static_cast<unsigned>(std::countr_zero(stops));
        if (q < examined) continue;  // the LF of a CR LF, or inside a run taken whole
        const unsigned char b = s_[q];
        if (b == sep_) {
          // A mark after the separator makes it text: the byte walk judges.
          if (q + 1 < n_ && s_[q + 1] >= 0x80 && extendedByNext(q)) return handOver(q, examined);
          examine(q + 1 - examined);
          plainField(q);
          examined = q + 1;
        } else if (b == '\n' || b == '\r') {
          examine(q + 1 - examined);
          plainField(q);
          examined = q + 1;
          if (b == '\r' && q + 1 < n_ && s_[q + 1] == '\n') examined = fieldStart_ = q + 2;
          records_.endRecord();
        } else if (b >= 0x80) {
          std::size_t r = q, codePoints = 0;
          while (r < n_ && s_[r] >= 0x80) {
            std::size_t length = 0;
            if (breakProperty(decodeAt(s_, r, length)) != U_GCB_OTHER) return handOver(q, examined);
            r += length;
            ++codePoints;
          }
          examine(q - examined + codePoints);
          examined = r;
          started_ = true;
        } else {
          return handOver(q, examined);
        }
      }
    }
    return handOver(std::max(block, examined), examined);
  }

  // The byte walk takes over at q; the bytes from `examined` to q are
  // ordinary ASCII text of the current field.
  std::size_t handOver(std::size_t q, std::size_t examined) {
    if (q > examined) {
      examine(q - examined);
      started_ = true;
    }
    return q;
  }

  // An unquoted field that ends at the stop at p.
  void plainField(std::size_t p) {
    records_.field(std::string_view(reinterpret_cast<const char*>(s_ + fieldStart_), p - fieldStart_), readableEnd_);
    fieldStart_ = p + 1;
    started_ = false;
  }

  // A maximal run of non-ASCII code points at p: ordinary text throughout.
  std::size_t highRun(std::size_t p) {
    const std::size_t start = p;
    std::size_t codePoints = 0;
    bool allOther = true;
    int first = 0, last = 0;
    while (p < n_ && s_[p] >= 0x80) {
      std::size_t length = 0;
      last = breakProperty(decodeAt(s_, p, length));
      if (codePoints == 0) first = last;
      if (last != U_GCB_OTHER) allOther = false;
      ++codePoints;
      p += length;
    }
    const bool breakBefore = start == 0 || isControl(s_[start - 1]) || !extendsPrevious(first);
    std::size_t characters = breakBefore ? 1 : 0;
    // Code points of property Other never join each other.
    if (codePoints > 1) characters += allOther ? codePoints - 1 : segmentCount(start, p) - 1;
    joinPrevious_ = last == U_GCB_PREPEND;
    if (characters > 0) {
      if (!inQuotes_) {
        if (afterClose_) {
          examine(1);
          ordinaryUnquoted();
        }
        started_ = true;
      }
      examine(characters);
    }
    return p;
  }

  // Characters in [begin, end) segmented on their own.
  std::size_t segmentCount(std::size_t begin, std::size_t end) {
    UErrorCode status = U_ZERO_ERROR;
    run_ = utext_openUTF8(run_, reinterpret_cast<const char*>(s_ + begin), static_cast<int64_t>(end - begin),
                          &status);
    if (breaker_ == nullptr) breaker_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    ubrk_setUText(breaker_, run_, &status);
    if (U_FAILURE(status)) throw SorvoError("Text segmentation is not available.");
    std::size_t count = 0;
    ubrk_first(breaker_);
    while (ubrk_next(breaker_) != UBRK_DONE) ++count;
    return count;
  }

  // A doubled quote at p, p + 1 inside a quoted section stands for one quote.
  void unescape(std::size_t p) {
    if (!escaped_) {
      escaped_ = true;
      scratch_.clear();
    }
    scratch_.append(reinterpret_cast<const char*>(s_ + contentStart_), p + 1 - contentStart_);
    contentStart_ = p + 2;
  }

  void endField(std::size_t p) {
    std::string_view text;
    if (closed_) {
      text = std::string_view(reinterpret_cast<const char*>(s_ + contentStart_), contentEnd_ - contentStart_);
      if (escaped_) {
        scratch_.append(text);
        text = scratch_;
      }
    } else {
      text = std::string_view(reinterpret_cast<const char*>(s_ + fieldStart_), p - fieldStart_);
    }
    records_.field(text, escaped_ ? nullptr : readableEnd_);  // an unescaped field lies in the source
    fieldStart_ = p + 1;
    inQuotes_ = started_ = closed_ = afterClose_ = escaped_ = false;
  }

  void lineBreak(std::size_t p) {
    endField(p);
    if (s_[p] == '\r' && p + 1 < n_ && s_[p + 1] == '\n') fieldStart_ = p + 2;
    records_.endRecord();
  }

  const unsigned char* s_;
  const char* readableEnd_;  // the end of the whole text, past this slice
  std::size_t n_;
  std::size_t begin_;
  unsigned char sep_;
  bool sepIsASCII_ = true;
  std::array<bool, 256> unquotedStop_{};
  std::array<bool, 256> quotedStop_{};
  std::uint64_t sepWord_ = 0;  // the separator in every byte
  bool blocks_ = false;        // whether plainBlocks may run
  RecordBuilder& records_;
  Checkpoint checkpoint_;
  void* context_;

  std::size_t index_ = 0;      // characters examined or skipped so far
  std::size_t nextCheck_ = 0;  // next multiple of the interval not yet checked
  bool joinPrevious_ = false;  // the last code point was a Prepend

  bool inQuotes_ = false, quoteOpen_ = false, started_ = false, closed_ = false, afterClose_ = false;
  std::size_t fieldStart_;        // unquoted field: first byte
  std::size_t contentStart_ = 0;  // quoted field: first byte not yet copied
  std::size_t contentEnd_ = 0;    // quoted field: the closing quote
  bool escaped_ = false;          // scratch_ holds the field so far
  std::string scratch_;

  UText* run_ = nullptr;
  UBreakIterator* breaker_ = nullptr;
};

// About how many records text[begin, end) holds: the line breaks of its
// first 64 KiB scaled to its length, and an eighth more, so that the row
// list is sized once instead of growing through fresh copies of itself.
// Quoted line breaks only make it larger.
std::size_t expectedRecords(const unsigned char* s, std::size_t begin, std::size_t end) {
  constexpr std::size_t kSample = 64 * 1024;
  const std::size_t length = end - begin;
  const std::size_t sample = std::min(length, kSample);
  std::size_t lf = 0, cr = 0;
  for (std::size_t i = begin; i < begin + sample; ++i) {
    lf += s[i] == '\n';
    cr += s[i] == '\r';
  }
  if (sample == 0) return 0;
  const std::size_t estimate = (std::max(lf, cr) + 1) * length / sample;
  return estimate + estimate / 8 + 16;
}

void checkStop(void* context, std::size_t) {
  sorvo_check_cancel(*static_cast<const std::stop_token*>(context));  // checkpoint: every 4,096 characters
}

}  // namespace

SorvoTable scanFast(std::string_view text, char separator, std::size_t rowLimit, Checkpoint checkpoint,
                    void* context) {
  RecordBuilder records(rowLimit);
  records.expectRows(expectedRecords(reinterpret_cast<const unsigned char*>(text.data()), 0, text.size()));
  FastScanner scanner(text, 0, text.size(), separator, records, checkpoint, context);
  scanner.walk();
  scanner.finishText();
  return records.finish();
}

namespace {

// Whether the byte at q, a double quote, is a character of its own (and so
// can open or close a quoted section): it is not when the code point after
// it extends it, or when the code point before it is a Prepend, exactly as
// the byte scanner decides.
bool standsAlone(const unsigned char* s, std::size_t n, std::size_t q) {
  std::size_t length = 0;
  if (q + 1 < n && s[q + 1] >= 0x80 && extendsPrevious(breakProperty(decodeAt(s, q + 1, length)))) return false;
  if (q > 0 && s[q - 1] >= 0x80) {
    std::size_t start = q - 1;
    while (start > 0 && (s[start] & 0xC0) == 0x80) --start;
    if (breakProperty(decodeAt(s, start, length)) == U_GCB_PREPEND) return false;
  }
  return true;
}

// Whether text[begin, end) holds an odd number of quotes that stand alone.
bool oddQuotes(const unsigned char* s, std::size_t n, std::size_t begin, std::size_t end) {
  bool odd = false;
  for (std::size_t q = begin; q < end; ++q) {
    const void* hit = std::memchr(s + q, '"', end - q);
    if (hit == nullptr) break;
    q = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - s);
    if (standsAlone(s, n, q)) odd = !odd;
  }
  return odd;
}

// Just past the first line break at or after `from` that lies outside
// quotes, counting quotes from `inQuotes` at `from`; a CR LF pair is never
// split. n when there is none.
std::size_t recordBreakAfter(const unsigned char* s, std::size_t n, std::size_t from, bool inQuotes) {
  for (std::size_t q = from; q < n; ++q) {
    const unsigned char b = s[q];
    if (b == '"') {
      if (standsAlone(s, n, q)) inQuotes = !inQuotes;
    } else if ((b == '\n' || b == '\r') && !inQuotes) {
      if (b == '\r' && q + 1 < n && s[q + 1] == '\n') return q + 2;
      return q + 1;
    }
  }
  return n;
}

// Bytes below which one thread reads faster than several start.
constexpr std::size_t kParallelBytes = 1 << 20;
constexpr std::size_t kSliceBytes = 256 * 1024;

}  // namespace

SorvoTable scanParallel(std::string_view text, char separator, std::size_t rowLimit, Checkpoint checkpoint,
                        void* context, std::size_t sliceBytes, bool* readAgain) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  if (readAgain != nullptr) *readAgain = false;
  const auto sequential = [&] {
    if (readAgain != nullptr) *readAgain = true;
    return scanFast(text, separator, rowLimit, checkpoint, context);
  };

  // The header record is a slice of its own, so every later slice knows
  // how wide its rows must be.
  const std::size_t headerEnd = recordBreakAfter(s, n, 0, false);
  if (headerEnd >= n) return scanFast(text, separator, rowLimit, checkpoint, context);
  const std::size_t rest = n - headerEnd;
  const std::size_t pieces = std::max<std::size_t>(1, std::min(rest / std::max<std::size_t>(sliceBytes, 1),
                                                              std::size_t{4096}));
  if (pieces < 2) return scanFast(text, separator, rowLimit, checkpoint, context);

  // Where each piece would start were every quote before it well placed:
  // the parity of the quotes before it says whether it starts inside a
  // quoted section, and the slice starts after the first line break
  // outside one. Misplaced quotes only make a slice end somewhere else than
  // at a record's end, which its scan notices.
  std::vector<std::size_t> raw(pieces + 1);
  for (std::size_t k = 0; k <= pieces; ++k) raw[k] = headerEnd + rest / pieces * k;
  raw[pieces] = n;
  std::vector<char> odd(pieces, 0);
  SorvoPool::run(pieces, [&](std::size_t k) { odd[k] = oddQuotes(s, n, raw[k], raw[k + 1]); });
  std::vector<std::size_t> cuts{0, headerEnd};
  bool inQuotes = false;
  for (std::size_t k = 1; k < pieces; ++k) {
    inQuotes = inQuotes != (odd[k - 1] != 0);
    const std::size_t cut = recordBreakAfter(s, n, raw[k], inQuotes);
    if (cut > cuts.back() && cut < n) cuts.push_back(cut);
  }
  cuts.push_back(n);
  const std::size_t slices = cuts.size() - 1;

  // Each slice is scanned as if a record began there; only the last one
  // ends the text. Any slice that fails, or stops inside a record, means the
  // text holds something the sequential scan must judge: it alone knows
  // which failure comes first.
  std::vector<RecordBuilder> records;
  records.reserve(slices);
  records.emplace_back(rowLimit);
  enum class Outcome : char { clean, redo };
  std::vector<Outcome> outcomes(slices, Outcome::clean);
  std::size_t width = 0;
  try {
    FastScanner header(text, 0, headerEnd, separator, records[0], checkpoint, context);
    header.walk();
    if (!header.atRecordStart() || records[0].recordCount() != 1 || !records[0].keepsRows()) return sequential();
    width = records[0].columnCount();
  } catch (const SorvoError&) {
    return sequential();
  }
  for (std::size_t k = 1; k < slices; ++k) records.emplace_back(rowLimit, width);
  std::vector<std::exception_ptr> cancelled(slices);
  SorvoPool::run(slices - 1, [&](std::size_t task) {
    const std::size_t k = task + 1;
    try {
      records[k].expectRows(expectedRecords(s, cuts[k], cuts[k + 1]));
      FastScanner scanner(text, cuts[k], cuts[k + 1], separator, records[k], checkpoint, context);
      scanner.walk();
      if (k + 1 == slices)
        scanner.finishText();
      else if (!scanner.atRecordStart())
        outcomes[k] = Outcome::redo;
    } catch (const SorvoError&) {
      outcomes[k] = Outcome::redo;
    } catch (const SorvoCancelled&) {
      cancelled[k] = std::current_exception();
    }
  });
  for (const auto& stop : cancelled)
    if (stop) std::rethrow_exception(stop);
  std::size_t total = 0;
  for (std::size_t k = 1; k < slices; ++k) {
    if (outcomes[k] == Outcome::redo || !records[k].keepsRows()) return sequential();
    total += records[k].rowCount();
  }
  if (total > rowLimit) return sequential();

  std::vector<SorvoRow> rows;
  rows.reserve(total);
  for (std::size_t k = 1; k < slices; ++k) {
    std::vector<SorvoRow> part = records[k].takeRows();
    std::move(part.begin(), part.end(), std::back_inserter(rows));
  }
  return SorvoTable(records[0].takeHeader(), std::move(rows));
}

SorvoTable scanAuto(std::string_view text, char separator, std::size_t rowLimit, Checkpoint checkpoint,
                    void* context) {
  const std::size_t threads = SorvoPool::width();
  if (threads < 2 || text.size() < kParallelBytes) return scanFast(text, separator, rowLimit, checkpoint, context);
  // Two slices a thread even out slices of unlike cost.
  const std::size_t slice = std::max(kSliceBytes, text.size() / (2 * threads));
  return scanParallel(text, separator, rowLimit, checkpoint, context, slice);
}

}  // namespace SorvoCSV

SorvoTable SorvoTable::csv(std::string_view data, char separator, std::size_t limit, std::stop_token stop) {
  const std::string_view text = SorvoCSV::decodedText(data);
  return SorvoCSV::scanAuto(text, separator, limit, SorvoCSV::checkStop, &stop);
}
