// The JSON source reader. Numbers never pass through a double: the pre-scan
// checks every number token's text and makes its cell from it, and the walk
// below takes each number cell in document order without parsing the token.
//
// The walk uses simdjson's On-Demand parser, which keeps no tape: a 20 MB
// document costs its structural index and the table, not a tree as large as
// the text besides. On-Demand checks only what is asked for, so the walk
// asks for everything: every value of the document is visited and checked
// (the members an array key leaves out included), with no value nested in
// more than 511 containers, so `[[[[…` fails like any other malformed
// document and the recursion cannot exhaust the stack. Any malformed text
// fails with the one message; the limits and the emptiness of the records
// are judged only once the whole document has been found well-formed.
//
// A large array of records is read in parts at once (readInParts below);
// whatever is not plainly well-formed there is read again in one part,
// which alone decides every failure but the pre-scan's.

#include "json_reader.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json_source_scan.h"
#include "sorvo/error.h"
#include "sorvo/table.h"
#include "sorvo/text.h"
#include "work_pool.h"

namespace {

namespace ondemand = simdjson::ondemand;
using SorvoJSONSource::cellsFor;
using SorvoJSONSource::Numbers;
using SorvoJSONSource::prescanNumbers;
using SorvoJSONSource::readPadding;
using SorvoJSONSource::scanPiece;

static_assert(SorvoJSONSource::readPadding >= simdjson::SIMDJSON_PADDING);

// The most containers a value may sit in (a depth below counts them). An
// empty container holds no value, so it may itself sit at this depth.
constexpr std::size_t kMaxDepth = 511;

[[noreturn]] void notFlatRecords() {
  throw SorvoError("Use a JSON array of flat records. Nested objects/arrays need to be flattened at the source.");
}

bool startsNumber(char c) { return c == '-' || (c >= '0' && c <= '9'); }

// Whether a backslash is among the `n` bytes at `p`, eight at a time.
// REQUIRES: 7 bytes past them may be read (the text is padded).
bool hasBackslash(const char* p, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  for (std::size_t i = 0; i < n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    const std::uint64_t x = word ^ (kOnes * '\\');
    // A zero byte marks a backslash; a byte can be flagged wrongly only
    // above a true one, so dropping the bytes past `n` keeps it exact.
    std::uint64_t found = (x - kOnes) & ~x & kHighs;
    if (n - i < 8) found &= (std::uint64_t{1} << (8 * (n - i))) - 1;
    if (found) return true;
  }
  return false;
}

// Member names in first-seen spelling, identified by canonical equivalence
// (the records are maps keyed by text). Records usually repeat their member
// names in the same order, so each position remembers its last name.
class ColumnNames {
 public:
  // The id of the name at `position` when its raw text (from just past its
  // opening quote, in a text ending at `end`) repeats the last name seen
  // there and that name had no escapes: then the raw bytes are the name
  // exactly, up to its closing quote, and need no decoding.
  std::optional<std::uint32_t> repeated(std::size_t position, const char* raw, const char* end) const {
    if (position >= recent_.size() || !recent_[position].plain) return std::nullopt;
    const std::string_view last = recent_[position].name;
    if (static_cast<std::size_t>(end - raw) <= last.size() || raw[last.size()] != '"' ||
        std::memcmp(raw, last.data(), last.size()) != 0)
      return std::nullopt;
    return recent_[position].id;
  }
  // `plain`: the name was taken as it stands in the text, having no escapes.
  std::uint32_t id(std::size_t position, std::string_view key, bool plain) {
    if (position < recent_.size() && recent_[position].name == key) return recent_[position].id;
    std::string canonical = SorvoText::nfc(key);
    auto [it, inserted] = ids_.try_emplace(std::move(canonical), static_cast<std::uint32_t>(names_.size()));
    if (inserted) names_.emplace_back(key);
    if (position >= recent_.size()) recent_.resize(position + 1);
    recent_[position] = {key, it->second, plain};
    return it->second;
  }
  std::size_t size() const { return names_.size(); }
  std::vector<std::string>& names() { return names_; }
  // Once the walk is over: the names remembered by position may point into
  // a parser that is gone.
  void forgetRecent() { recent_ = {}; }

 private:
  struct Recent {
    // Into the document or the parser's string buffer, both of which
    // outlive the walk.
    std::string_view name;
    std::uint32_t id = 0;
    bool plain = false;
  };
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::uint32_t> ids_;
  std::vector<Recent> recent_;
};

// One candidate array of records: its rows with cells at first-seen column
// ids (a row is as wide as the names seen by its end), and whether every
// record was a flat object.
struct Records {
  ColumnNames names;
  std::vector<SorvoRow> rows;
  std::size_t count = 0;
  bool flat = true;
  bool tooWide = false;  // more names than a table may hold: rows are no longer kept
};

// Visits a document in order. Every check returns false once the text is
// found malformed, and the caller gives up.
class Walk {
 public:
  Walk(std::string_view data, std::vector<std::vector<SorvoCell>>& numbers) : data_(data), numbers_(numbers) {}

  // Checks one value of any shape, whole, and moves past it.
  bool skip(ondemand::value& value, std::size_t depth) {
    const std::string_view token = value.raw_json_token();
    if (token.empty() || depth > kMaxDepth) return false;
    switch (token[0]) {
      case '[': {
        ondemand::array items;
        if (value.get_array().get(items) != simdjson::SUCCESS) return false;
        for (auto item : items) {
          ondemand::value child;
          if (std::move(item).get(child) != simdjson::SUCCESS || !skip(child, depth + 1)) return false;
        }
        return true;
      }
      case '{': {
        ondemand::object fields;
        if (value.get_object().get(fields) != simdjson::SUCCESS) return false;
        for (auto member : fields) {
          ondemand::field field;
          std::string_view name;
          bool plain = false;
          if (std::move(member).get(field) != simdjson::SUCCESS || !key(field, name, plain) ||
              !skip(field.value(), depth + 1))
            return false;
        }
        return true;
      }
      default:
        return scalar(value, token, nullptr);
    }
  }

  // Reads an array of records into `out`, checking it whole; what is not an
  // array of flat records clears `out.flat` and is still checked.
  bool records(ondemand::value& value, std::size_t depth, Records& out) {
    const std::string_view token = value.raw_json_token();
    if (token.empty() || token[0] != '[') {
      out.flat = false;
      return skip(value, depth);
    }
    ondemand::array items;
    return value.get_array().get(items) == simdjson::SUCCESS && records(items, depth, out);
  }
  bool records(ondemand::array& items, std::size_t depth, Records& out) {
    for (auto item : items) {
      ondemand::value record;
      if (std::move(item).get(record) != simdjson::SUCCESS || !this->record(record, depth + 1, out)) return false;
    }
    return true;
  }

  // A member's name, its escapes decoded; `plain` when it had none.
  bool key(ondemand::field& field, std::string_view& name, bool& plain) {
    const std::size_t start = static_cast<std::size_t>(field.key().raw() - data_.data());
    const std::size_t end = runEnd(start);
    plain = end < data_.size() && data_[end] == '"';
    if (plain) {
      name = data_.substr(start, end - start);
      return true;
    }
    return field.unescaped_key().get(name) == simdjson::SUCCESS;
  }

  // Whether every number token became a cell of the walk, as it must in a
  // well-formed document.
  bool allNumbersTaken() {
    skipEmptyRuns();
    return run_ == numbers_.size();
  }

  // Reads one record into `out`, as `records` does each of an array's.
  bool record(ondemand::value& value, std::size_t depth, Records& out) {
    const std::string_view token = value.raw_json_token();
    if (token.empty() || token[0] != '{') {
      out.flat = false;
      return skip(value, depth);
    }
    ondemand::object fields;
    if (value.get_object().get(fields) != simdjson::SUCCESS) return false;
    // Past the row limit the records are still checked, so a malformed one
    // keeps its message, but nothing more is kept.
    bool keep = out.flat && !out.tooWide && out.count < SorvoTable::rowLimit;
    SorvoRow row;
    if (keep) row.resize(out.names.size());
    std::size_t position = 0;
    const char* end = data_.data() + data_.size();
    for (auto member : fields) {
      ondemand::field field;
      if (std::move(member).get(field) != simdjson::SUCCESS) return false;
      std::optional<std::uint32_t> id;
      if (keep) id = out.names.repeated(position, field.key().raw(), end);
      std::string_view name;
      bool plain = false;
      if (!id && !key(field, name, plain)) return false;
      ondemand::value& child = field.value();
      const std::string_view childToken = child.raw_json_token();
      if (!childToken.empty() && (childToken[0] == '[' || childToken[0] == '{')) {
        out.flat = false;
        keep = false;
        if (!skip(child, depth + 1)) return false;
        continue;
      }
      SorvoCell cell;
      if (!scalar(child, childToken, keep ? &cell : nullptr)) return false;
      if (!keep) continue;
      if (!id) id = out.names.id(position, name, plain);
      ++position;
      if (out.names.size() > SorvoTable::columnLimit) {
        // The read fails whatever follows: keep checking, stop keeping.
        out.tooWide = true;
        keep = false;
        out.rows = {};
        continue;
      }
      if (*id >= row.size()) row.resize(*id + 1);
      row[*id] = std::move(cell);  // a repeated member name: the later value wins
    }
    if (keep) out.rows.push_back(std::move(row));
    ++out.count;
    return true;
  }

 private:
  // Checks a scalar and moves past it, with its cell in `*cell` if asked.
  bool scalar(ondemand::value& value, std::string_view token, SorvoCell* cell) {
    if (token.empty()) return false;
    switch (token[0]) {
      case '"': {
        std::string_view text;
        if (!string(value, token, text)) return false;
        if (cell) *cell = SorvoCell::text(text);
        return true;
      }
      case 't':
      case 'f': {
        bool flag = false;
        if (value.get_bool().get(flag) != simdjson::SUCCESS) return false;
        if (cell) *cell = SorvoCell::boolean(flag);
        return true;
      }
      case 'n': {
        bool isNull = false;
        return value.is_null().get(isNull) == simdjson::SUCCESS && isNull;  // *cell stays null
      }
      default:
        // The pre-scan checked the token against the JSON number grammar
        // and made its cell; the parser need not read it, and skips it.
        skipEmptyRuns();
        if (!startsNumber(token[0]) || run_ == numbers_.size()) return false;
        if (cell) *cell = std::move(numbers_[run_][next_]);
        ++next_;
        return true;
    }
  }

  // A string without escapes is its bytes as they stand (the parser has
  // checked its UTF-8 and control characters); only one with escapes is
  // decoded, into the parser's string buffer. The token runs from the
  // opening quote up to the next structural character, so the closing quote
  // is its last byte but for blanks.
  bool string(ondemand::value& value, std::string_view token, std::string_view& text) {
    std::size_t n = token.size();
    while (n > 1 && (token[n - 1] == ' ' || token[n - 1] == '\n' || token[n - 1] == '\r' || token[n - 1] == '\t')) --n;
    if (n >= 2 && token[n - 1] == '"' && !hasBackslash(token.data() + 1, n - 2)) {
      ondemand::raw_json_string raw;
      if (value.get_raw_json_string().get(raw) != simdjson::SUCCESS) return false;
      text = token.substr(1, n - 2);
      return true;
    }
    return value.get_string().get(text) == simdjson::SUCCESS;
  }

  std::size_t runEnd(std::size_t start) const {
    return SorvoJSONSource::stringRunEnd(reinterpret_cast<const unsigned char*>(data_.data()), data_.size(), start);
  }

  void skipEmptyRuns() {
    while (run_ < numbers_.size() && next_ == numbers_[run_].size()) {
      ++run_;
      next_ = 0;
    }
  }

  std::string_view data_;
  std::vector<std::vector<SorvoCell>>& numbers_;
  std::size_t run_ = 0, next_ = 0;  // the next number cell
};

// The table of the records, read in one part or in consecutive parts of the
// array: columns in sorted order, null where a record lacks one.
SorvoTable tableOf(std::vector<Records>& parts) {
  std::size_t count = 0;
  bool tooWide = false;
  for (const Records& part : parts) {
    count += part.count;
    tooWide = tooWide || part.tooWide;
  }
  if (count > SorvoTable::rowLimit) throw SorvoError("The source exceeds the 100,000-row run limit.");

  // Each part's names in first-seen order, identified across parts as
  // within one; the first spelling seen is kept.
  std::vector<std::string> found;
  std::unordered_map<std::string, std::uint32_t> ids;
  std::vector<std::vector<std::uint32_t>> idsOf(parts.size());
  for (std::size_t p = 0; p < parts.size(); ++p) {
    for (std::string& name : parts[p].names.names()) {
      auto [it, inserted] = ids.try_emplace(SorvoText::nfc(name), static_cast<std::uint32_t>(found.size()));
      if (inserted) found.push_back(std::move(name));
      idsOf[p].push_back(it->second);
    }
  }
  if (found.empty()) throw SorvoError("The JSON source has no columns. Add at least one record before validating.");
  if (tooWide || found.size() > SorvoTable::columnLimit)
    throw SorvoError("Use up to 500 uniquely named columns and 100,000 complete rows.");

  std::vector<std::uint32_t> order(found.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return SorvoText::compare(found[a], found[b]) < 0; });
  std::vector<std::uint32_t> columnOf(found.size());
  std::vector<std::string> columns;
  columns.reserve(found.size());
  for (std::size_t c = 0; c < order.size(); ++c) {
    columnOf[order[c]] = static_cast<std::uint32_t>(c);
    columns.push_back(std::move(found[order[c]]));
  }

  // Each row from its part's first-seen ids to sorted columns, in place, a
  // part on each task.
  SorvoPool::run(parts.size(), [&](std::size_t p) {
    std::vector<std::uint32_t> target(idsOf[p].size());
    bool inPlace = true;
    for (std::size_t id = 0; id < target.size(); ++id) {
      target[id] = columnOf[idsOf[p][id]];
      inPlace = inPlace && target[id] == id;
    }
    std::vector<SorvoCell> scratch(columns.size());
    for (SorvoRow& row : parts[p].rows) {
      if (!inPlace) {
        for (std::size_t id = 0; id < row.size(); ++id) scratch[target[id]] = std::move(row[id]);
        row.resize(columns.size());
        std::move(scratch.begin(), scratch.end(), row.begin());
      } else {
        row.resize(columns.size());
      }
    }
  });
  std::vector<SorvoRow> rows;
  if (parts.size() == 1) {
    rows = std::move(parts[0].rows);
  } else {
    rows.reserve(count);
    for (Records& part : parts) std::move(part.rows.begin(), part.rows.end(), std::back_inserter(rows));
  }
  return SorvoTable(std::move(columns), std::move(rows));
}

// The read in one part, on the caller's thread but for the pre-scan.
SorvoTable readWhole(std::string_view data, std::string_view arrayKey) {
  // The number pre-scan and the parser's structural index are two passes
  // over the text that need nothing of each other, so they run at once; the
  // pre-scan's failure still comes first.
  Numbers numbers;
  ondemand::parser parser;
  ondemand::document document;
  simdjson::error_code opened = simdjson::UNINITIALIZED;
  SorvoPool::run(2, [&](std::size_t task) {
    if (task == 0) {
      numbers = prescanNumbers(data);
    } else {
      opened = parser.iterate(data.data(), data.size(), data.size() + readPadding).get(document);
    }
  });
  if (!numbers.allJSON) notFlatRecords();
  if (opened == simdjson::MEMALLOC) throw std::bad_alloc();
  if (opened != simdjson::SUCCESS) notFlatRecords();

  Walk walk(data, numbers.runs);
  std::vector<Records> parts(1);
  Records& chosen = parts[0];
  if (arrayKey.empty()) {
    ondemand::array records;
    if (document.get_array().get(records) != simdjson::SUCCESS || !walk.records(records, 0, chosen))
      notFlatRecords();
  } else {
    ondemand::object top;
    if (document.get_object().get(top) != simdjson::SUCCESS) notFlatRecords();
    // A repeated member name: the last one counts, as in a decoded map.
    bool found = false;
    for (auto member : top) {
      ondemand::field field;
      std::string_view name;
      bool plain = false;
      if (std::move(member).get(field) != simdjson::SUCCESS || !walk.key(field, name, plain)) notFlatRecords();
      if (SorvoText::equal(name, arrayKey)) {
        Records candidate;
        if (!walk.records(field.value(), 1, candidate)) notFlatRecords();
        chosen = std::move(candidate);
        found = true;
      } else if (!walk.skip(field.value(), 1)) {
        notFlatRecords();
      }
    }
    if (!found) chosen.flat = false;
  }
  // Nothing may follow the top value: only there does the parser tell that
  // it has no place left.
  const bool atEnd = document.current_location().error() == simdjson::OUT_OF_BOUNDS;
  if (!atEnd || !walk.allNumbersTaken() || !chosen.flat) notFlatRecords();
  return tableOf(parts);
}

// Bytes written into the text for a read in parts, put back on every exit.
class Rewrites {
 public:
  explicit Rewrites(char* data) : data_(data) {}
  Rewrites(const Rewrites&) = delete;
  Rewrites& operator=(const Rewrites&) = delete;
  ~Rewrites() { restore(); }
  void write(std::size_t at, char byte) {
    saved_.emplace_back(at, data_[at]);
    data_[at] = byte;
  }
  void restore() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) data_[it->first] = it->second;
    saved_.clear();
  }

 private:
  char* data_;
  std::vector<std::pair<std::size_t, char>> saved_;
};

// Where the array may be cut at or after `from`: a comma with "}" just
// before it, so that, outside a string, it ends a record. After the comma
// either a blank follows, which the cut turns into "[", or the next record's
// "{" at once; the cut then needs a second comma, the one after that record,
// to become "[", and the record between the two is read on its own.
struct Cut {
  std::size_t comma = 0;
  std::size_t next = 0;  // the second comma, or 0 when a blank follows the first
};

bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::optional<Cut> cutFrom(std::string_view text, std::size_t from) {
  const auto separates = [&](std::size_t comma) { return comma >= 1 && text[comma - 1] == '}'; };
  for (std::size_t comma = text.find(',', from); comma != std::string_view::npos; comma = text.find(',', comma + 1)) {
    if (!separates(comma) || comma + 2 >= text.size()) continue;
    if (isBlank(text[comma + 1])) return Cut{comma, 0};
    if (text[comma + 1] != '{') continue;
    for (std::size_t next = text.find(',', comma + 2); next != std::string_view::npos; next = text.find(',', next + 1))
      if (separates(next) && next + 1 < text.size()) return Cut{comma, next};
    return std::nullopt;
  }
  return std::nullopt;
}

// A large array of records read in parts at once. The array is cut at
// commas after a "}" (see cutFrom): the comma becomes "]" and the byte after
// it "[", so each part is an array of its own, or, where the next record
// follows at once, that record is a document of its own, and the comma
// after it becomes the "[" of the rest. In a well-formed array of flat
// records every such comma separates two records, and the parts are
// well-formed arrays of flat records exactly when the whole is. Each part is
// pre-scanned, indexed and walked on its own thread; a part's pre-scan
// begins outside a string, which the part before confirms (as in the pieces
// of a pre-scan), and a record read on its own parses only if the comma
// after it is outside a string too. Nothing but a verified pre-scan failure
// is reported from here: anything else not plainly well-formed (a part that
// fails, is empty or not flat, a start not confirmed) gives nullopt, and the
// bytes put back, the read in one part decides, so every answer is that
// read's. On one thread the parts pay too: each reuses the memory of the
// one before.
std::optional<SorvoTable> readInParts(char* data, std::size_t size, std::size_t partBytes) {
  const std::size_t width = SorvoPool::width();
  if (partBytes == 0 || size / 2 < partBytes) return std::nullopt;
  const std::size_t wanted = std::min(8 * width, size / partBytes);
  const std::string_view text(data, size);
  // Part k runs from begins[k]; its array starts at arrays[k], after the
  // record read on its own when there is one.
  std::vector<std::size_t> begins = {0}, arrays = {0};
  Rewrites rewrites(data);
  for (std::size_t k = 1; k < wanted; ++k) {
    const std::size_t from = std::max(arrays.back() + 1, size / wanted * k);
    const std::optional<Cut> cut = cutFrom(text, from);
    if (!cut) break;
    rewrites.write(cut->comma, ']');
    begins.push_back(cut->comma + 1);
    if (cut->next == 0) {
      rewrites.write(cut->comma + 1, '[');
      arrays.push_back(cut->comma + 1);
    } else {
      rewrites.write(cut->next, '[');
      arrays.push_back(cut->next);
    }
  }
  if (begins.size() < 2) return std::nullopt;
  begins.push_back(size);

  struct Part {
    bool allJSON = true;
    bool endedOutside = true;
    std::exception_ptr failure;
    Records records;
    bool wellFormed = false;
  };
  std::vector<Part> parts(begins.size() - 1);
  SorvoPool::run(parts.size(), [&](std::size_t k) {
    Part& part = parts[k];
    const std::size_t begin = begins[k], array = arrays[k], end = begins[k + 1];
    // The cells and the parser end with the task, so the next part on this
    // thread reuses their memory instead of touching fresh pages.
    std::vector<std::vector<SorvoCell>> numbers(1, cellsFor(end - begin));
    try {
      part.endedOutside = scanPiece(text, begin, end, numbers[0], part.allJSON);
    } catch (const SorvoError&) {
      part.failure = std::current_exception();
      return;
    }
    if (!part.allJSON) return;
    // The bytes past a document are the next one's or the text's spare ones.
    ondemand::parser parser;
    ondemand::document document;
    Walk walk(text.substr(begin, end - begin), numbers);
    if (array > begin) {
      if (parser.iterate(data + begin, array - begin, end - begin + readPadding).get(document) != simdjson::SUCCESS)
        return;
      ondemand::value record;
      if (document.get_value().get(record) != simdjson::SUCCESS || !walk.record(record, 1, part.records) ||
          document.current_location().error() != simdjson::OUT_OF_BOUNDS)
        return;
      part.records.names.forgetRecent();  // the parser is about to be reused
    }
    if (parser.iterate(data + array, end - array, end - array + readPadding).get(document) != simdjson::SUCCESS) return;
    ondemand::array records;
    const std::size_t before = part.records.count;
    if (document.get_array().get(records) != simdjson::SUCCESS || !walk.records(records, 0, part.records)) return;
    // An empty array is what a cut at a comma before "]" leaves.
    part.wellFormed = document.current_location().error() == simdjson::OUT_OF_BOUNDS && walk.allNumbersTaken() &&
                      part.records.flat && part.records.count > before;
    part.records.names.forgetRecent();  // they may point into the parser
  });

  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0 && !parts[k - 1].endedOutside) return std::nullopt;
    if (parts[k].failure) std::rethrow_exception(parts[k].failure);  // the first failure in the text
  }
  std::vector<Records> records;
  for (Part& part : parts) {
    if (!part.allJSON || !part.wellFormed) return std::nullopt;
    records.push_back(std::move(part.records));
  }
  return tableOf(records);
}

// Where the array is in a document that is an object of one member, named
// `arrayKey` byte for byte without escapes, whose value is the array:
// {"key":[...]} with blanks anywhere between. The array's end is taken to
// be the last "]"; a read in parts of that span confirms it (a "]" closing
// something else leaves the text after the array unread, which fails the
// last part). Anything else gives nullopt.
std::optional<std::string_view> soleMemberArray(std::string_view text, std::string_view arrayKey) {
  if (arrayKey.empty() || !SorvoText::isValidUTF8(arrayKey)) return std::nullopt;
  for (const char c : arrayKey)
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  std::size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < text.size() && isBlank(text[at])) ++at;
  };
  const auto take = [&](std::string_view expected) {
    skipBlanks();
    if (text.substr(at, expected.size()) != expected) return false;
    at += expected.size();
    return true;
  };
  // The name's bytes as they stand, blanks in it included.
  const std::string name = "\"" + std::string(arrayKey) + "\"";
  if (!take("{") || !take(name) || !take(":")) return std::nullopt;
  skipBlanks();
  const std::size_t begin = at;
  std::size_t end = text.size();
  while (end > begin && isBlank(text[end - 1])) --end;
  if (end == begin || text[end - 1] != '}') return std::nullopt;
  --end;
  while (end > begin && isBlank(text[end - 1])) --end;
  if (end <= begin + 1 || text[begin] != '[' || text[end - 1] != ']') return std::nullopt;
  return text.substr(begin, end - begin);
}

}  // namespace

namespace SorvoJSONSource {

SorvoTable readPadded(char* data, std::size_t size, std::string_view arrayKey, std::size_t partBytes) {
  if (size > SorvoTable::byteLimit) throw SorvoError("The source exceeds the 20 MB run limit.");
  if (arrayKey.empty()) {
    if (std::optional<SorvoTable> table = readInParts(data, size, partBytes)) return std::move(*table);
  } else if (const auto array = soleMemberArray({data, size}, arrayKey)) {
    // What surrounds the array holds no number and no other member, so the
    // array read alone answers as the whole document would.
    char* begin = data + (array->data() - data);
    if (std::optional<SorvoTable> table = readInParts(begin, array->size(), partBytes)) return std::move(*table);
  }
  return readWhole({data, size}, arrayKey);
}

}  // namespace SorvoJSONSource

SorvoTable SorvoTable::json(std::string_view data, std::string_view arrayKey) {
  if (data.size() > byteLimit) throw SorvoError("The source exceeds the 20 MB run limit.");
  // A copy with the parser's spare bytes after the text.
  simdjson::padded_string padded(data);
  if (padded.data() == nullptr) throw std::bad_alloc();
  return SorvoJSONSource::readPadded(padded.data(), padded.size(), arrayKey);
}
