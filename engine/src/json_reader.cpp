// The JSON source reader. Numbers never pass through a double: the pre-scan
// checks every number token's text and makes its cell from it, the parser
// sees each number as 0, and each number cell is taken in document order.
// simdjson's DOM validates the whole document (the members an
// array key leaves out included) with nesting capped at 512, so `[[[[…`
// fails like any other malformed document, and the walks below, bounded by
// that cap, cannot exhaust the stack.

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json_source_scan.h"
#include "sorvo/error.h"
#include "sorvo/table.h"
#include "sorvo/text.h"

namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

constexpr std::size_t kMaxDepth = 512;

[[noreturn]] void notFlatRecords() {
  throw SorvoError("Use a JSON array of flat records. Nested objects/arrays need to be flattened at the source.");
}

bool isNumber(element_type t) {
  return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
}

std::size_t countNumbers(element e) {
  switch (e.type()) {
    case element_type::ARRAY: {
      std::size_t count = 0;
      const array items = e.get_array().value_unsafe();
      for (element child : items) count += countNumbers(child);
      return count;
    }
    case element_type::OBJECT: {
      std::size_t count = 0;
      const object fields = e.get_object().value_unsafe();
      for (auto field : fields) count += countNumbers(field.value);
      return count;
    }
    default:
      return isNumber(e.type()) ? 1 : 0;
  }
}

// Member names in first-seen spelling, identified by canonical equivalence
// (the records are maps keyed by text). Records usually repeat their member
// names in the same order, so each position remembers its last name.
class ColumnNames {
 public:
  std::uint32_t id(std::size_t position, std::string_view key) {
    if (position < recent_.size() && recent_[position].first == key) return recent_[position].second;
    std::string canonical = SorvoText::nfc(key);
    auto [it, inserted] = ids_.try_emplace(std::move(canonical), static_cast<std::uint32_t>(names_.size()));
    if (inserted) names_.emplace_back(key);
    if (position >= recent_.size()) recent_.resize(position + 1);
    recent_[position] = {key, it->second};
    return it->second;
  }
  std::vector<std::string>& names() { return names_; }

 private:
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::uint32_t> ids_;
  std::vector<std::pair<std::string_view, std::uint32_t>> recent_;
};

SorvoCell cellOf(element value, std::vector<SorvoCell>& numbers, std::size_t& numberIndex) {
  switch (value.type()) {
    case element_type::NULL_VALUE:
      return SorvoCell::null();
    case element_type::BOOL:
      return SorvoCell::boolean(value.get_bool().value_unsafe());
    case element_type::STRING:
      return SorvoCell::text(value.get_string().value_unsafe());
    default:  // a number: the pre-scan made its cell from its text, in the same order
      return std::move(numbers[numberIndex++]);
  }
}

// simdjson refuses integers beyond 64 bits, which the strict test accepts
// up to 32 digits. The decoder never needs a number's value (every cell is
// taken from its token's text), so the document is copied with each token
// written over by "0" and spaces, in one pass in document order. In a
// well-formed document the tokens are exactly its numbers; a token outside
// the JSON grammar means the document is malformed.
simdjson::padded_string withNumbersBlanked(std::string_view data, const SorvoJSONSource::Numbers& numbers) {
  if (!numbers.allJSON) notFlatRecords();
  simdjson::padded_string document(data.size());
  char* bytes = document.data();
  if (bytes == nullptr) throw std::bad_alloc();
  std::size_t copied = 0;
  for (const auto& token : numbers.tokens) {
    std::memcpy(bytes + copied, data.data() + copied, token.offset - copied);
    bytes[token.offset] = '0';
    std::memset(bytes + token.offset + 1, ' ', token.length - 1);
    copied = token.offset + token.length;
  }
  std::memcpy(bytes + copied, data.data() + copied, data.size() - copied);
  return document;
}

}  // namespace

SorvoTable SorvoTable::json(std::string_view data, std::string_view arrayKey) {
  if (data.size() > byteLimit) throw SorvoError("The source exceeds the 20 MB run limit.");
  SorvoJSONSource::Numbers numbers = SorvoJSONSource::prescanNumbers(data);
  const simdjson::padded_string document = withNumbersBlanked(data, numbers);

  simdjson::dom::parser parser;
  if (parser.allocate(std::max<std::size_t>(data.size(), 1), kMaxDepth) != simdjson::SUCCESS)
    throw std::bad_alloc();
  element root;
  if (parser.parse(document).get(root) != simdjson::SUCCESS) notFlatRecords();

  // The records, and how many numbers come before them in the document.
  array records;
  std::size_t numberIndex = 0;
  if (arrayKey.empty()) {
    if (root.get_array().get(records) != simdjson::SUCCESS) notFlatRecords();
  } else {
    object top;
    if (root.get_object().get(top) != simdjson::SUCCESS) notFlatRecords();
    // A repeated member name: the last one counts, as in a decoded map.
    std::size_t position = 0, chosen = 0;
    bool found = false;
    for (auto field : top) {
      if (SorvoText::equal(field.key, arrayKey)) {
        chosen = position;
        found = true;
      }
      ++position;
    }
    if (!found) notFlatRecords();
    position = 0;
    for (auto field : top) {
      if (position++ == chosen) {
        if (field.value.get_array().get(records) != simdjson::SUCCESS) notFlatRecords();
        break;
      }
      numberIndex += countNumbers(field.value);
    }
  }

  // First walk: shapes, member names, counts. Past the row limit the records
  // are still checked, so a malformed one keeps its message, but nothing more
  // is kept.
  ColumnNames names;
  std::vector<std::uint32_t> memberIDs;
  std::size_t recordCount = 0;
  for (element record : records) {
    object fields;
    if (record.get_object().get(fields) != simdjson::SUCCESS) notFlatRecords();
    const bool keep = recordCount < rowLimit;
    std::size_t position = 0;
    for (auto field : fields) {
      const element_type t = field.value.type();
      if (t == element_type::ARRAY || t == element_type::OBJECT) notFlatRecords();
      if (keep) memberIDs.push_back(names.id(position++, field.key));
    }
    ++recordCount;
  }
  if (recordCount > rowLimit) throw SorvoError("The source exceeds the 100,000-row run limit.");

  std::vector<std::string>& found = names.names();
  if (found.empty()) throw SorvoError("The JSON source has no columns. Add at least one record before validating.");
  // More names than a table may hold: refuse before building rows that wide.
  if (found.size() > columnLimit) throw SorvoError("Use up to 500 uniquely named columns and 100,000 complete rows.");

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

  // Second walk: the rows, cells at their sorted columns, null where absent.
  std::vector<SorvoRow> rows;
  rows.reserve(recordCount);
  std::size_t member = 0;
  for (element record : records) {
    SorvoRow row(columns.size());
    const object fields = record.get_object().value_unsafe();
    for (auto field : fields) {
      // A repeated member name: the later value wins.
      row[columnOf[memberIDs[member++]]] = cellOf(field.value, numbers.cells, numberIndex);
    }
    rows.push_back(std::move(row));
  }
  return SorvoTable(std::move(columns), std::move(rows));
}
