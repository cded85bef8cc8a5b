#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sorvo/decimal.h"

// The one JSON writer of the project. `pretty` reproduces the sorted-key,
// pretty-printed layout of the library and result files: one member or
// element per line, two-space indent, "key" : value, "," at line ends, no
// trailing newline, an empty array or object as "[" LF LF indent "]".
// `compact` is the same without any whitespace and empties as [] and {}.
// Keys are sorted by their UTF-8 bytes; "/" is escaped as "\/"; other
// non-ASCII text is written raw.
namespace SorvoJSON {

enum class Layout { pretty, compact };

class Value;
using Array = std::vector<Value>;
// Members in any order; the writer sorts them.
using Object = std::vector<std::pair<std::string, Value>>;

class Value {
 public:
  Value() = default;  // null
  static Value null() { return Value(); }
  static Value boolean(bool b) { return Value(Storage(std::in_place_index<1>, b)); }
  static Value integer(std::int64_t i) { return Value(Storage(std::in_place_index<2>, i)); }
  // A date or other double: shortest round-trip text, no trailing ".0".
  static Value real(double d) { return Value(Storage(std::in_place_index<3>, d)); }
  // A JSON number carrying the decimal's canonical text.
  static Value decimal(const Decimal& d) { return Value(Storage(std::in_place_index<4>, Number{d.toString()})); }
  static Value string(std::string s) { return Value(Storage(std::in_place_index<5>, std::move(s))); }
  static Value array(Array a) { return Value(Storage(std::in_place_index<6>, std::move(a))); }
  static Value object(Object o) { return Value(Storage(std::in_place_index<7>, std::move(o))); }

  struct Number {
    std::string text;
  };
  using Storage = std::variant<std::monostate, bool, std::int64_t, double, Number, std::string, Array, Object>;
  const Storage& storage() const { return storage_; }

 private:
  explicit Value(Storage s) : storage_(std::move(s)) {}
  Storage storage_;
};

// Throws SorvoSystemError when the value holds a non-finite real.
std::string write(const Value& value, Layout layout);

// Building blocks for writers that stream (the result encoder).
void appendString(std::string& out, std::string_view utf8);  // quoted and escaped
// Throws SorvoSystemError for NaN and infinities, which JSON cannot spell.
void appendReal(std::string& out, double value);

}  // namespace SorvoJSON
