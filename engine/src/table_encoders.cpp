#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "row_blocks.h"
#include "sorvo/json_writer.h"
#include "work_pool.h"
#include "sorvo/table.h"

// The result files. Both grow one string row by row and stop as soon as it
// passes the byte budget, so a table whose result would be refused never
// costs more than one row past the limit.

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

void appendCSVRow(std::string& out, const SorvoRow& row) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (c) out += ',';
    appendCSVCell(out, row[c]);
  }
  out += "\r\n";
}

// The text of a large table, measured and then written in blocks of rows on
// the work pool, each block straight into its place after `head`: rows are
// spelt by appendRow(text, r) into a scratch text each time, so a block
// needs no buffer of its own. Nothing when the table is small, there is no
// second thread, or the text would pass the budget (the caller then spells
// it row by row and stops soon after the budget).
template <typename AppendRow>
std::optional<std::string> inBlocks(const std::string& head, std::size_t tail, std::size_t rowCount,
                                    std::size_t byteBudget, AppendRow&& appendRow) {
  const std::size_t blocks = (rowCount + SorvoRowBlocks::kBlockRows - 1) / SorvoRowBlocks::kBlockRows;
  if (blocks < 2 || SorvoPool::width() < 2) return std::nullopt;
  const auto each = [&](std::size_t b, auto&& take) {
    std::string scratch;
    const std::size_t end = std::min(rowCount, (b + 1) * SorvoRowBlocks::kBlockRows);
    for (std::size_t r = b * SorvoRowBlocks::kBlockRows; r < end; ++r) {
      scratch.clear();
      appendRow(scratch, r);
      take(scratch);
    }
  };
  std::vector<std::size_t> offsets(blocks + 1, 0);
  SorvoPool::run(blocks, [&](std::size_t b) {
    std::size_t size = 0;
    each(b, [&](const std::string& text) { size += text.size(); });
    offsets[b + 1] = size;
  });
  offsets[0] = head.size();
  for (std::size_t b = 0; b < blocks; ++b) offsets[b + 1] += offsets[b];
  if (offsets[blocks] + tail > byteBudget) return std::nullopt;
  std::string out = head;
  out.resize(offsets[blocks]);
  SorvoPool::run(blocks, [&](std::size_t b) {
    char* at = out.data() + offsets[b];
    each(b, [&](const std::string& text) { at = std::copy(text.begin(), text.end(), at); });
  });
  return out;
}

}  // namespace

std::string SorvoTable::csvData(std::size_t byteBudget) const {
  std::string out;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c) out += ',';
    appendCSVField(out, columns[c]);
  }
  out += "\r\n";
  if (auto whole = inBlocks(out, 0, rows.size(), byteBudget,
                            [&](std::string& text, std::size_t r) { appendCSVRow(text, rows[r]); }))
    return std::move(*whole);
  out.reserve(std::min<std::size_t>(byteBudget, 64 + rows.size() * (columns.size() * 8 + 2)));
  for (const auto& row : rows) {
    if (out.size() > byteBudget) break;
    appendCSVRow(out, row);
  }
  return out;
}

std::string SorvoTable::jsonData(std::size_t byteBudget) const {
  // Members in the order of their names' UTF-8 bytes, worked out once, each
  // with its indented key already written.
  std::vector<std::size_t> order(columns.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return columns[a] < columns[b]; });
  std::vector<std::string> keys;
  keys.reserve(order.size());
  std::size_t keyBytes = 0;
  for (const std::size_t c : order) {
    std::string key = "    ";
    SorvoJSON::appendString(key, columns[c]);
    key += " : ";
    keyBytes += key.size();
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
  if (auto whole = inBlocks("[\n", 1, rows.size(), byteBudget, appendRow)) {
    *whole += ']';
    return std::move(*whole);
  }
  std::string out;
  out.reserve(std::min<std::size_t>(byteBudget, 64 + rows.size() * (keyBytes + columns.size() * 10 + 10)));
  out += "[\n";
  if (rows.empty()) out += '\n';
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (out.size() > byteBudget) return out;
    appendRow(out, r);
  }
  out += ']';
  return out;
}
