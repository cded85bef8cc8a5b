#pragma once

// Strict decoding helpers over simdjson's DOM, shared by the decoders of
// rules, pipelines and the library. Every failure throws SorvoSystemError
// with a sentence naming the member, standing in for the platform decoder's
// own error. A member that is present but null counts as absent only where
// the caller asks for an optional member.

#include <simdjson.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sorvo/error.h"
#include "sorvo/uuid.h"

namespace SorvoJSONDecode {

using simdjson::dom::element;
using simdjson::dom::object;

[[noreturn]] inline void fail(std::string_view key, std::string_view problem) {
  throw SorvoSystemError("The data couldn’t be read because the member ‘" + std::string(key) + "’ " +
                         std::string(problem) + ".");
}

inline object asObject(element e, std::string_view key) {
  object o;
  if (e.get_object().get(o) != simdjson::SUCCESS) fail(key, "is not an object");
  return o;
}

inline element member(object o, std::string_view key) {
  element e;
  if (o.at_key(key).get(e) != simdjson::SUCCESS) fail(key, "is missing");
  return e;
}

// Missing or null: nullopt.
inline std::optional<element> optionalMember(object o, std::string_view key) {
  element e;
  if (o.at_key(key).get(e) != simdjson::SUCCESS || e.is_null()) return std::nullopt;
  return e;
}

inline std::string string(element e, std::string_view key) {
  std::string_view s;
  if (e.get_string().get(s) != simdjson::SUCCESS) fail(key, "is not a string");
  return std::string(s);
}

inline bool boolean(element e, std::string_view key) {
  bool b = false;
  if (e.get_bool().get(b) != simdjson::SUCCESS) fail(key, "is not a Boolean");
  return b;
}

inline double real(element e, std::string_view key) {
  double d = 0;
  if (e.get_double().get(d) != simdjson::SUCCESS) fail(key, "is not a number");
  return d;
}

// An integral JSON number (a double with no fraction is accepted, as the
// platform decoder does). One outside the 64-bit range is refused; the range
// test comes before the conversion, which would be undefined past it.
inline std::int64_t integer(element e, std::string_view key) {
  std::int64_t i = 0;
  if (e.get_int64().get(i) == simdjson::SUCCESS) return i;
  double d = 0;
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (e.get_double().get(d) == simdjson::SUCCESS && d >= -kLimit && d < kLimit && d == std::trunc(d))
    return static_cast<std::int64_t>(d);
  fail(key, "is not an integer");
}

inline std::vector<std::string> strings(element e, std::string_view key) {
  simdjson::dom::array a;
  if (e.get_array().get(a) != simdjson::SUCCESS) fail(key, "is not an array");
  std::vector<std::string> out;
  for (element item : a) out.push_back(string(item, key));
  return out;
}

inline SorvoUUID uuid(element e, std::string_view key) {
  auto parsed = SorvoUUID::parse(string(e, key));
  if (!parsed) fail(key, "is not a valid UUID");
  return *parsed;
}

}  // namespace SorvoJSONDecode
