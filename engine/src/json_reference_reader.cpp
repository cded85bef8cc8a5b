/*
 * Parses a JSON text into a tree by strict recursive descent, applies the table rules to that
 * tree, and boils the table or the SorvoError message down to an Outcome of plain strings. read
 * drives this path: size check, Parser, then tableOf inside catching. Both readerOutcome overloads
 * send the real reader's result through the same catching and outcomeOf, so the two sides are
 * spelled alike. The order of the checks in tableOf decides which message a document gets when it
 * breaks several rules. prescanOutcome does the same kind of flattening for the number pre-scan
 * alone.
 */
#include "json_reference_reader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "json_reader.h"
#include "json_source_scan.h"
#include "sorvo/cell.h"
#include "sorvo/error.h"
#include "sorvo/strict_decimal.h"
#include "sorvo/table.h"
#include "sorvo/text.h"

namespace SorvoJSONReference {
namespace {

// The outermost container has depth 1, so 256 nested arrays still parse and the 257th gives
// unsure. This also bounds the recursion of the parser and of checkNumbers.
constexpr int kMaxDepth = 256;

// `type` says which of the other fields count. Equal member names stay as separate entries in
// document order, which lets tableOf pick the last one.
struct Value {
  enum class Type { null, boolean, number, string, array, object } type = Type::null;
  bool flag = false;
  std::string text;  // a string's decoded bytes, or a number's token text
  std::vector<Value> items;    // an array's values, or an object's member values
  std::vector<std::string> keys;  // an object's member names, one per item
};

// read turns malformed into an Outcome with that flag set, and unsure into no Outcome at all.
enum class Verdict { valid, malformed, unsure };

// Good for one document, since p_ only moves forward and is never reset. A method that returns
// true leaves p_ just past what it read; one that returns false has set the verdict through fail,
// except digits, which leaves that to its caller.
class Parser {
 public:
  explicit Parser(std::string_view data) : s_(data) {}

  Verdict document(Value& root) {
    // Tested before the encoding, so a text with this mark is unsure even if bad bytes follow.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") return Verdict::unsure;
    // With the whole text checked here, string can copy bytes from 0x80 up without looking at
    // them.
    if (!SorvoText::isValidUTF8(s_)) return Verdict::malformed;
    skipSpace();
    if (!value(root, 0)) return verdict_;
    skipSpace();
    // Anything after the root value, such as the 2 in "1 2", makes the text malformed.
    return p_ == s_.size() ? Verdict::valid : Verdict::malformed;
  }

 private:
  // Returns false so that callers can pass it straight on. They stop at once, so the first
  // failure's verdict is the one that stands.
  bool fail(Verdict v = Verdict::malformed) {
    verdict_ = v;
    return false;
  }
  void skipSpace() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
  }
  // Does not look at what follows the word: in "truex" the x is left for the caller, which finds
  // no comma, bracket or end there and fails.
  bool literal(std::string_view word) {
    if (s_.substr(p_, word.size()) != word) return fail();
    p_ += word.size();
    return true;
  }
  // Expects blanks to be skipped already. `depth` counts the containers open around this value. A
  // byte that starts nothing else goes to number, which rejects it unless it is "-" or a digit.
  bool value(Value& out, int depth) {
    if (p_ >= s_.size()) return fail();
    switch (s_[p_]) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"':
        out.type = Value::Type::string;
        return string(out.text);
      case 't':
        out.type = Value::Type::boolean;
        out.flag = true;
        return literal("true");
      case 'f':
        out.type = Value::Type::boolean;
        return literal("false");
      case 'n':
        out.type = Value::Type::null;
        return literal("null");
      default:
        out.type = Value::Type::number;
        return number(out.text);
    }
  }
  // Needs at least one digit, which is what rejects "1." and "1e".
  bool digits() {
    const std::size_t start = p_;
    while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') ++p_;
    return p_ > start;
  }
  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number(std::string& text) {
    const std::size_t start = p_;
    if (p_ < s_.size() && s_[p_] == '-') ++p_;
    // A leading zero ends the integer part. For "01" the token is "0" and the 1 stays unread,
    // which the caller then refuses.
    if (p_ < s_.size() && s_[p_] == '0') {
      ++p_;
    } else if (!digits()) {
      return fail();
    }
    if (p_ < s_.size() && s_[p_] == '.') {
      ++p_;
      if (!digits()) return fail();
    }
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
      ++p_;
      if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
      if (!digits()) return fail();
    }
    // The spelling is kept, not a double, so the decimal test later sees the digits exactly as
    // written.
    text.assign(s_.substr(start, p_ - start));
    return true;
  }
  bool hex4(std::uint32_t& unit) {
    if (p_ + 4 > s_.size()) return fail();
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[p_++];
      unit <<= 4;
      if (c >= '0' && c <= '9') unit |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') unit |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') unit |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return fail();
    }
    return true;
  }
  // For example 0x20AC takes the three-byte branch and gives E2 82 AC. Surrogates do not get here,
  // because string has paired or refused them.
  static void appendUTF8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  bool string(std::string& out) {
    ++p_;  // the opening quote
    for (;;) {
      if (p_ >= s_.size()) return fail();
      // Unsigned, because a signed char from 0x80 up would be negative and fail the control byte
      // test below.
      const auto c = static_cast<unsigned char>(s_[p_++]);
      if (c == '"') return true;
      if (c < 0x20) return fail();
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (p_ >= s_.size()) return fail();
      switch (s_[p_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t unit = 0;
          if (!hex4(unit)) return false;
          // A low surrogate with no high one before it.
          if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(Verdict::unsure);
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low = 0;
            // Also taken when the text ends here, so an unclosed string can be unsure too.
            if (s_.substr(p_, 2) != "\\u") return fail(Verdict::unsure);
            p_ += 2;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail(Verdict::unsure);
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUTF8(out, unit);
          break;
        }
        default:
          return fail();
      }
    }
  }
  bool array(Value& out, int depth) {
    if (depth > kMaxDepth) return fail(Verdict::unsure);
    out.type = Value::Type::array;
    ++p_;
    skipSpace();
    // The only place where "]" may come without a value before it. In "[1,]" the loop asks value
    // for another item, and "]" fails there.
    if (p_ < s_.size() && s_[p_] == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      skipSpace();
      // The reference stays valid during the call, since the recursion adds to the new item's own
      // vectors and not to this one.
      if (!value(out.items.emplace_back(), depth)) return false;
      skipSpace();
      if (p_ >= s_.size()) return fail();
      if (s_[p_] == ']') {
        ++p_;
        return true;
      }
      if (s_[p_++] != ',') return fail();
    }
  }
  bool object(Value& out, int depth) {
    if (depth > kMaxDepth) return fail(Verdict::unsure);
    out.type = Value::Type::object;
    ++p_;
    skipSpace();
    if (p_ < s_.size() && s_[p_] == '}') {
      ++p_;
      return true;
    }
    for (;;) {
      skipSpace();
      // string steps over its first byte unchecked, so the quote has to be confirmed here.
      if (p_ >= s_.size() || s_[p_] != '"') return fail();
      if (!string(out.keys.emplace_back())) return false;
      skipSpace();
      if (p_ >= s_.size() || s_[p_++] != ':') return fail();
      skipSpace();
      // One item follows each key, keeping the two vectors in step. A failure can leave a key
      // without its item, but read then drops the whole tree.
      if (!value(out.items.emplace_back(), depth)) return false;
      skipSpace();
      if (p_ >= s_.size()) return fail();
      if (s_[p_] == '}') {
        ++p_;
        return true;
      }
      if (s_[p_++] != ',') return fail();
    }
  }

  // A view only: the caller's bytes must outlive the parser. The tree holds copies and does not
  // need them.
  std::string_view s_;
  std::size_t p_ = 0;
  Verdict verdict_ = Verdict::malformed;
};

[[noreturn]] void notFlatRecords() {
  throw SorvoError("Use a JSON array of flat records. Nested objects/arrays need to be flattened at the source.");
}

// Every number of the document, in document order, through the strict
// decimal test: its first failure is the read's message.
void checkNumbers(const Value& v) {
  switch (v.type) {
    case Value::Type::number:
      SorvoRules::decimal(v.text);
      break;
    case Value::Type::array:
    case Value::Type::object:
      for (const auto& item : v.items) checkNumbers(item);
      break;
    default:
      break;
  }
}

// The default case is for numbers alone, since tableOf has turned away nested values before it
// builds rows.
SorvoCell cellOf(const Value& v) {
  switch (v.type) {
    case Value::Type::null: return SorvoCell::null();
    case Value::Type::boolean: return SorvoCell::boolean(v.flag);
    case Value::Type::string: return SorvoCell::text(v.text);
    default: return SorvoCell::number(SorvoRules::decimal(v.text));
  }
}

SorvoTable tableOf(const Value& root, std::string_view arrayKey) {
  // Comes before the shape tests and covers the whole tree, so a bad number outside the chosen
  // array still wins over the flat records message.
  checkNumbers(root);
  const Value* records = nullptr;
  if (arrayKey.empty()) {
    records = &root;
  } else {
    if (root.type != Value::Type::object) notFlatRecords();
    for (std::size_t m = 0; m < root.keys.size(); ++m) {  // the last equal name counts
      if (SorvoText::equal(root.keys[m], arrayKey)) records = &root.items[m];
    }
    if (records == nullptr) notFlatRecords();
  }
  if (records->type != Value::Type::array) notFlatRecords();

  std::vector<std::string> names;  // first spelling seen
  for (const auto& record : records->items) {
    if (record.type != Value::Type::object) notFlatRecords();
    for (std::size_t m = 0; m < record.keys.size(); ++m) {
      const Value& value = record.items[m];
      const std::string& name = record.keys[m];
      // Looks at every member, so a nested value is refused even if a later member of the same
      // name would replace it.
      if (value.type == Value::Type::array || value.type == Value::Type::object) notFlatRecords();
      if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SorvoText::equal(n, name); }))
        names.push_back(name);
    }
  }
  // Tested after the loop, so a nested value in any record is reported before too many rows are.
  if (records->items.size() > SorvoTable::rowLimit) throw SorvoError("The source exceeds the 100,000-row run limit.");
  // Both [] and [{}] end here.
  if (names.empty()) throw SorvoError("The JSON source has no columns. Add at least one record before validating.");
  if (names.size() > SorvoTable::columnLimit)
    throw SorvoError("Use up to 500 uniquely named columns and 100,000 complete rows.");
  // Columns come out in text order, not document order.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return SorvoText::compare(a, b) < 0; });

  std::vector<SorvoRow> rows;
  for (const auto& record : records->items) {
    SorvoRow row(names.size());
    for (std::size_t m = 0; m < record.keys.size(); ++m) {
      for (std::size_t c = 0; c < names.size(); ++c) {
        // Members are applied in order, so a later equal name overwrites: {"a":1,"a":2} leaves 2.
        // A column the record lacks keeps the cell it was created with.
        if (SorvoText::equal(names[c], record.keys[m])) row[c] = cellOf(record.items[m]);
      }
    }
    rows.push_back(std::move(row));
  }
  return SorvoTable(std::move(names), std::move(rows));
}

// The leading letter keeps kinds apart that display alike: the text true becomes "ttrue", the
// boolean "btrue".
Outcome outcomeOf(const SorvoTable& table) {
  Outcome out;
  out.columns = table.columns;
  for (const SorvoRow& row : table.rows) {
    auto& cells = out.rows.emplace_back();
    for (const SorvoCell& cell : row) {
      switch (cell.kind()) {
        case SorvoCell::Kind::text: cells.push_back("t" + std::string(cell.textValue())); break;
        case SorvoCell::Kind::number: cells.push_back("n" + cell.display()); break;
        case SorvoCell::Kind::boolean: cells.push_back("b" + cell.display()); break;
        case SorvoCell::Kind::null: cells.push_back("0"); break;
      }
    }
  }
  return out;
}

// Catches SorvoError alone; other exceptions reach the caller.
template <class Read>
Outcome catching(Read read) {
  try {
    return outcomeOf(read());
  } catch (const SorvoError& e) {
    Outcome out;
    out.error = e.message();
    return out;
  }
}

}  // namespace

std::optional<Outcome> read(std::string_view data, std::string_view arrayKey) {
  // Goes first, so an oversized text gets this message whatever it holds. Exactly byteLimit bytes
  // still pass.
  if (data.size() > SorvoTable::byteLimit) {
    Outcome out;
    out.error = "The source exceeds the 20 MB run limit.";
    return out;
  }
  auto root = std::make_unique<Value>();
  switch (Parser(data).document(*root)) {
    case Verdict::unsure:
      return std::nullopt;
    case Verdict::malformed: {
      Outcome out;
      out.malformed = true;
      return out;
    }
    case Verdict::valid:
      break;
  }
  return catching([&] { return tableOf(*root, arrayKey); });
}

// `malformed` stays false here even for a text that is not JSON; such a failure shows only as a
// message in `error`.
Outcome readerOutcome(std::string_view data, std::string_view arrayKey) {
  return catching([&] { return SorvoTable::json(data, arrayKey); });
}

Outcome readerOutcome(std::string_view data, std::string_view arrayKey, std::size_t partBytes) {
  // Exactly as large as the read may use, so a read past it is caught.
  std::unique_ptr<char[]> buffer(new char[data.size() + SorvoJSONSource::readPadding]());
  // The buffer was created zeroed, so the padding after the copied bytes is zero, as readPadded's
  // callers keep it.
  std::copy(data.begin(), data.end(), buffer.get());
  Outcome out = catching([&] { return SorvoJSONSource::readPadded(buffer.get(), data.size(), arrayKey, partBytes); });
  // The bytes written for a read in parts are put back.
  if (!std::equal(data.begin(), data.end(), buffer.get())) out.error = "(the text was left changed)";
  return out;
}

// Runs are joined with no sign of where one ended, so "[1, 2]" gives "json: 1 2" for any piece
// size.
std::string prescanOutcome(std::string_view text, std::size_t pieceBytes) {
  try {
    const SorvoJSONSource::Numbers numbers = SorvoJSONSource::prescanNumbers(text, pieceBytes);
    std::string out = numbers.allJSON ? "json:" : "not json:";
    for (const auto& run : numbers.runs) {
      for (const SorvoCell& cell : run) out += " " + cell.display();
    }
    return out;
  } catch (const SorvoError& e) {
    return "error: " + e.message();
  }
}

}  // namespace SorvoJSONReference
