#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Small JSON text helpers for the telemetry bodies and the settings file.
namespace TarvikJSON {

// True when `text` is well-formed UTF-8 (no surrogates, no overlong forms).
bool isValidUTF8(std::string_view text);
// UTF-16 code units of valid UTF-8 text.
std::size_t utf16Length(std::string_view text);
// Strips white space and line breaks (Unicode Z categories, U+0009...U+000D,
// U+0085) from both ends of valid UTF-8 text.
std::string_view trimWhitespace(std::string_view text);

// Appends `text` as a quoted JSON string: \" \\ \/ \b \f \n \r \t, other
// control bytes as \u00xx, everything else raw. `text` must be valid UTF-8.
void appendString(std::string& out, std::string_view text);

// A compact JSON object: members as (key, already encoded JSON value),
// written with keys sorted by their bytes.
class Object {
 public:
  Object& string(std::string key, std::string_view value);
  Object& boolean(std::string key, bool value);
  Object& raw(std::string key, std::string json);
  // Nothing when a key or text value is not valid UTF-8.
  std::optional<std::string> encode() const;

 private:
  std::vector<std::pair<std::string, std::string>> members_;
  bool invalid_ = false;
};

}  // namespace TarvikJSON
