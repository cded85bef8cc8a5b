#include "json_source_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

#include "sorvo/error.h"
#include "sorvo/strict_decimal.h"
#include "work_pool.h"

namespace SorvoJSONSource {
namespace {

constexpr std::array<bool, 256> kEndsToken = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {'\t', '\n', '\r', ' ', ',', ']', '}'}) t[c] = true;
  return t;
}();

std::size_t tokenEnd(const unsigned char* s, std::size_t n, std::size_t p) {
  while (p < n && !kEndsToken[s[p]]) ++p;
  return p;
}

}  // namespace

std::size_t stringRunEnd(const unsigned char* s, std::size_t n, std::size_t p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  for (; p + 8 <= n; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, s + p, 8);
    const std::uint64_t quote = word ^ (kOnes * '"'), backslash = word ^ (kOnes * '\\');
    // A zero byte in either marks a match; the lowest flagged byte is exact.
    const std::uint64_t found = (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash)) & kHighs;
    if (found) return p + static_cast<std::size_t>(__builtin_ctzll(found) / 8);
  }
  while (p < n && s[p] != '"' && s[p] != '\\') ++p;
  return p;
}

namespace {

// The JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJSONNumber(std::string_view t) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > start;
  };
  if (i < t.size() && t[i] == '-') ++i;
  if (i < t.size() && t[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

}  // namespace

namespace {

}  // namespace

bool scanPiece(std::string_view data, std::size_t begin, std::size_t end, std::vector<SorvoCell>& cells,
               bool& allJSON) {
  const auto* s = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t p = begin;
  while (p < end) {
    const unsigned char c = s[p];
    if (c == '"') {
      ++p;
      bool closed = false;
      while (p < end) {
        p = stringRunEnd(s, end, p);
        if (p >= end) break;
        if (s[p] == '\\') {
          p += 2;
        } else {
          ++p;
          closed = true;
          break;
        }
      }
      if (!closed) return false;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t tokenStop = tokenEnd(s, data.size(), p);
      const std::string_view token = data.substr(p, tokenStop - p);
      cells.push_back(SorvoCell::number(SorvoRules::decimal(token)));
      if (!isJSONNumber(token)) allJSON = false;
      p = tokenStop;
    } else {
      ++p;
    }
  }
  return true;
}

std::vector<SorvoCell> cellsFor(std::size_t bytes) {
  std::vector<SorvoCell> cells;
  cells.reserve(bytes / 16 + 1);
  return cells;
}

namespace {

Numbers sequential(std::string_view data) {
  Numbers numbers;
  numbers.runs.push_back(cellsFor(data.size()));
  scanPiece(data, 0, data.size(), numbers.runs.back(), numbers.allJSON);
  return numbers;
}

}  // namespace

Numbers prescanNumbers(std::string_view data, std::size_t pieceBytes) {
  // A large document is scanned in pieces at once. A JSON string holds no
  // line break, so a piece begins just after one, taken to be outside a
  // string; each piece says whether it ended outside one, which confirms
  // the next piece's start. A piece whose start proves wrong (a line break
  // inside a string, which only a malformed document has) sends the whole
  // text to the one-piece scan, so the cells and the first failure are
  // always those of a scan from the start.
  if (pieceBytes == 0 || data.size() / 2 < pieceBytes) return sequential(data);
  const std::size_t wanted = std::min(4 * SorvoPool::width(), data.size() / pieceBytes);
  std::vector<std::size_t> starts = {0};
  for (std::size_t k = 1; k < wanted; ++k) {
    const std::size_t from = std::max(starts.back(), data.size() / wanted * k);
    const std::size_t lineBreak = data.find('\n', from);
    if (lineBreak == std::string_view::npos) break;
    if (lineBreak + 1 > starts.back() && lineBreak + 1 < data.size()) starts.push_back(lineBreak + 1);
  }
  if (starts.size() < 2) return sequential(data);
  starts.push_back(data.size());

  struct Piece {
    std::vector<SorvoCell> cells;
    bool allJSON = true;
    bool endedOutside = true;
    std::exception_ptr failure;
  };
  std::vector<Piece> pieces(starts.size() - 1);
  SorvoPool::run(pieces.size(), [&](std::size_t k) {
    Piece& piece = pieces[k];
    piece.cells = cellsFor(starts[k + 1] - starts[k]);
    try {
      piece.endedOutside = scanPiece(data, starts[k], starts[k + 1], piece.cells, piece.allJSON);
    } catch (const SorvoError&) {
      piece.failure = std::current_exception();  // the first one in text order is thrown below
    }
  });
  Numbers numbers;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    Piece& piece = pieces[k];
    if (k > 0 && !pieces[k - 1].endedOutside) return sequential(data);
    if (piece.failure) std::rethrow_exception(piece.failure);
    numbers.allJSON = numbers.allJSON && piece.allJSON;
    numbers.runs.push_back(std::move(piece.cells));
  }
  return numbers;
}

}  // namespace SorvoJSONSource
