#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include "cell_bits.h"
#include "row_blocks.h"
#include "table_text.h"
#include "sorvo/json_writer.h"
#include "work_pool.h"
#include "sorvo/table.h"

// The result files, spelt row by row (a large table in blocks of rows, see
// table_text.h) and stopped soon after they pass the byte budget, so a
// table whose result would be refused never costs much more than the limit.

namespace {

// A CSV field needs quotes when it holds a comma, LF, CR or a double quote.
// These are ASCII, and in UTF-8 an ASCII byte is always its own scalar, so a
// byte scan finds them also where a combining mark follows.
// Eight bytes at a time: a zero byte in word ^ stop marks a match; the
// borrow trick can only mark falsely above a true match, so "any mark"
// is exact.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;
inline std::uint64_t matches(std::uint64_t word, char stop) {
  const std::uint64_t v = word ^ (kOnes * static_cast<unsigned char>(stop));
  return (v - kOnes) & ~v & kHighs;
}

bool isSpecial(char c) { return c == ',' || c == '\n' || c == '\r' || c == '"'; }

bool needsQuotes(std::string_view field) {
  const char* p = field.data();
  std::size_t n = field.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (matches(word, ',') | matches(word, '\n') | matches(word, '\r') | matches(word, '"')) return true;
  }
  for (; n > 0; ++p, --n)
    if (isSpecial(*p)) return true;
  return false;
}

void appendCSVField(std::string& out, std::string_view field) {
  if (!needsQuotes(field)) {
    out += field;
    return;
  }
  out += '"';
  std::size_t start = 0;
  for (std::size_t quote = field.find('"'); quote != std::string_view::npos; quote = field.find('"', start)) {
    out.append(field, start, quote + 1 - start);
    out += '"';
    start = quote + 1;
  }
  out.append(field, start);
  out += '"';
}

void appendCSVCell(std::string& out, const SorvoCell& cell) {
  // Only text can hold the four special characters; the display text of
  // numbers and booleans never needs quotes.
  if (cell.isText()) {
    appendCSVField(out, cell.textValue());
  } else {
    cell.appendDisplay(out);
  }
}

// An inline text cell none of whose bytes needs quotes, and its length;
// false for every other cell. Its bytes lie in the cell's two words, zero
// padded, with the length and the tag in the top two bytes, so one word
// test each finds a special character (a false mark of the test lies only
// above a true one, and bytes past the length are masked off).
bool plainInlineText(const SorvoCellBits::Bits& bits, std::size_t& length) {
  if (static_cast<std::uint8_t>(bits.words[1] >> 56) != static_cast<std::uint8_t>(SorvoCell::Kind::text)) return false;
  length = static_cast<std::size_t>((bits.words[1] >> 48) & 0xFF);
  const auto special = [](std::uint64_t word) {
    return matches(word, ',') | matches(word, '\n') | matches(word, '\r') | matches(word, '"');
  };
  const std::uint64_t lowMask = length >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
  const std::uint64_t highMask = length <= 8 ? 0 : (std::uint64_t{1} << (8 * (length - 8))) - 1;
  return ((special(bits.words[0]) & lowMask) | (special(bits.words[1]) & highMask)) == 0;
}

constexpr std::size_t kNumberRoom = 64;

// The display text of an inline number written at `at` (kNumberRoom bytes
// of room), as Decimal::appendTo spells it; false for every other cell and
// for zero or an exponent far from the point, which go the common way.
bool inlineNumberText(const SorvoCellBits::Bits& bits, char* at, std::size_t& length) {
  SorvoCellBits::CompactNumber number;
  if (!SorvoCellBits::inlineNumber(bits, number) || number.mantissa == 0 || number.exponent < -40 ||
      number.exponent > 20)
    return false;
  char digits[20];
  const auto n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, number.mantissa).ptr - digits);
  char* to = at;
  if (number.negative) *to++ = '-';
  if (number.exponent >= 0) {
    to = std::copy(digits, digits + n, to);
    to = std::fill_n(to, number.exponent, '0');
  } else if (const int fraction = -number.exponent; fraction < n) {
    to = std::copy(digits, digits + n - fraction, to);
    *to++ = '.';
    to = std::copy(digits + n - fraction, digits + n, to);
  } else {
    *to++ = '0';
    *to++ = '.';
    to = std::fill_n(to, fraction - n, '0');
    to = std::copy(digits, digits + n, to);
  }
  length = static_cast<std::size_t>(to - at);
  return true;
}

// A row is spelt into a buffer on the stack and added to the output once:
// the output's own append, called for every field, cost more than spelling
// most of them. Inline texts and numbers are spelt straight from the cell's
// bytes; every other cell the common way, into the output itself.
void appendCSVRow(std::string& out, const SorvoRow& row) {
  constexpr std::size_t kRoom = 512;
  char buffer[kRoom];
  std::size_t used = 0;
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (used + 1 + kNumberRoom > kRoom) {
      out.append(buffer, used);
      used = 0;
    }
    if (c) buffer[used++] = ',';
    const SorvoCellBits::Bits bits = SorvoCellBits::of(row[c]);
    std::size_t length = 0;
    if (plainInlineText(bits, length)) {
      std::memcpy(buffer + used, bits.words, sizeof bits.words);  // the padding past it is overwritten next
      used += length;
    } else if (inlineNumberText(bits, buffer + used, length)) {
      used += length;
    } else {
      out.append(buffer, used);
      used = 0;
      appendCSVCell(out, row[c]);
    }
  }
  if (used + 2 > kRoom) {
    out.append(buffer, used);
    used = 0;
  }
  buffer[used++] = '\r';
  buffer[used++] = '\n';
  out.append(buffer, used);
}

// Room for `rows` rows as one measured row of `rowBytes` says, with a
// margin, and never more than `limit` or 64 MiB past which a text just
// grows: a first row far longer than the rest (one long text) would
// otherwise ask for more memory than there is. Room reserved but never
// written costs no memory.
std::size_t roomFor(std::size_t rowBytes, std::size_t rows, std::size_t limit) {
  constexpr std::size_t kMostRoom = std::size_t{64} << 20;
  limit = std::min(limit, kMostRoom);
  if (rows != 0 && rowBytes > limit / rows) return limit;
  return std::min(limit, rowBytes * rows / 4 * 5 + 64);
}

// The text in pieces: `head`, then appendRow(text, r) for every row, then
// `tail`. A large table is spelt in blocks of rows on the work pool, each
// block into its own piece (the first starts with the head, the last ends
// with the tail). Every block stops once the bytes spelt so far, which
// blocks add up every 256 rows, pass the budget: the total then passes it
// too, so a stop never cuts short a text within the budget.
template <typename AppendRow>
std::vector<std::string> inPieces(bool inBlocks, std::string head, std::string_view tail, std::size_t rowCount,
                                  std::size_t byteBudget, AppendRow&& appendRow) {
  const std::size_t blocks = SorvoRowBlocks::blockCount(rowCount);
  if (!inBlocks || blocks < 2) {
    // Moved into place: a braced list would copy the text.
    std::vector<std::string> one(1);
    std::string& out = one.front();
    out = std::move(head);
    for (std::size_t r = 0; r < rowCount; ++r) {
      if (out.size() > byteBudget) return one;
      appendRow(out, r);
      if (r == 0) out.reserve(roomFor(out.size(), rowCount, byteBudget) + tail.size());
    }
    out += tail;
    return one;
  }
  constexpr std::size_t kCountEvery = 256;
  std::atomic<std::size_t> spelt{head.size()};
  std::vector<std::string> pieces(blocks);
  pieces.front() = std::move(head);
  SorvoPool::run(blocks, [&](std::size_t b) {
    std::string& out = pieces[b];
    const std::size_t begin = b * SorvoRowBlocks::kBlockRows;
    const std::size_t end = std::min(rowCount, begin + SorvoRowBlocks::kBlockRows);
    // Room for the block as its first row measures it.
    const std::size_t first = out.size();
    appendRow(out, begin);
    out.reserve(first + roomFor(out.size() - first, end - begin, byteBudget));
    std::size_t counted = 0;
    for (std::size_t r = begin + 1; r < end; ++r) {
      if ((r - begin) % kCountEvery == 0) {
        if (spelt.fetch_add(out.size() - counted, std::memory_order_relaxed) + out.size() - counted > byteBudget)
          return;
        counted = out.size();
      }
      appendRow(out, r);
    }
  });
  pieces.back() += tail;
  return pieces;
}

std::vector<std::string> csvPieces(const SorvoTable& table, std::size_t byteBudget, bool inBlocks) {
  std::string head;
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    if (c) head += ',';
    appendCSVField(head, table.columns[c]);
  }
  head += "\r\n";
  return inPieces(inBlocks, std::move(head), "", table.rows.size(), byteBudget,
                  [&](std::string& text, std::size_t r) { appendCSVRow(text, table.rows[r]); });
}

std::vector<std::string> jsonPieces(const SorvoTable& table, std::size_t byteBudget, bool inBlocks) {
  const auto& columns = table.columns;
  const auto& rows = table.rows;
  // Members in the order of their names' UTF-8 bytes, worked out once, each
  // with its indented key already written.
  std::vector<std::size_t> order(columns.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return columns[a] < columns[b]; });
  std::vector<std::string> keys;
  keys.reserve(order.size());
  for (const std::size_t c : order) {
    std::string key = "    ";
    SorvoJSON::appendString(key, columns[c]);
    key += " : ";
    keys.push_back(std::move(key));
  }

  const auto appendRow = [&](std::string& out, std::size_t r) {
    const SorvoRow& row = rows[r];
    out += "  {\n";
    if (order.empty()) out += '\n';
    for (std::size_t k = 0; k < order.size(); ++k) {
      out += keys[k];
      row[order[k]].appendJSON(out);
      out += (k + 1 < order.size()) ? ",\n" : "\n";
    }
    out += (r + 1 < rows.size()) ? "  },\n" : "  }\n";
  };
  return inPieces(inBlocks, rows.empty() ? "[\n\n" : "[\n", "]", rows.size(), byteBudget, appendRow);
}

// One text: a text past the budget is spelt again row by row, so that it
// is the whole text's start, ending at most a row past the budget.
std::string joined(std::vector<std::string> pieces, std::size_t byteBudget,
                   std::vector<std::string> (*spell)(const SorvoTable&, std::size_t, bool), const SorvoTable& table) {
  if (pieces.size() > 1 && SorvoTableText::size(pieces) > byteBudget) pieces = spell(table, byteBudget, false);
  if (pieces.size() == 1) return std::move(pieces.front());
  std::string out;
  out.reserve(SorvoTableText::size(pieces));
  for (const auto& piece : pieces) out += piece;
  return out;
}

}  // namespace

namespace SorvoTableText {

std::size_t size(const std::vector<std::string>& pieces) {
  std::size_t total = 0;
  for (const auto& piece : pieces) total += piece.size();
  return total;
}

std::vector<std::string> csv(const SorvoTable& table, std::size_t byteBudget) {
  return csvPieces(table, byteBudget, true);
}

std::vector<std::string> json(const SorvoTable& table, std::size_t byteBudget) {
  return jsonPieces(table, byteBudget, true);
}

}  // namespace SorvoTableText

std::string SorvoTable::csvData(std::size_t byteBudget) const {
  return joined(csvPieces(*this, byteBudget, true), byteBudget, csvPieces, *this);
}

std::string SorvoTable::jsonData(std::size_t byteBudget) const {
  return joined(jsonPieces(*this, byteBudget, true), byteBudget, jsonPieces, *this);
}
