/*
 * Turns a Value tree into JSON text by appending to a single string. write starts writeValue at
 * level 0, which picks the form by the variant's index and recurses through writeArray and
 * writeObject, passing the layout and the nesting level down. Object members are sorted by name on
 * the way out, so their stored order does not show unless names are equal. A real that is not
 * finite throws out of write, and the text built so far is lost.
 */
#include "sorvo/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "sorvo/error.h"

namespace SorvoJSON {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes that appendString must escape: control bytes, '"', '\\' and '/'.
constexpr bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c == '/'; }

void appendIndent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

// Declared ahead because it and the two container writers call each other.
void writeValue(std::string& out, const Value& value, Layout layout, int level);

// `level` is that of the line holding the opening bracket, which the caller has already indented;
// items go one level deeper and the closing bracket returns to `level`.
void writeArray(std::string& out, const Array& array, Layout layout, int level) {
  if (layout == Layout::compact) {
    out += '[';
    for (std::size_t i = 0; i < array.size(); ++i) {
      if (i) out += ',';
      writeValue(out, array[i], layout, level + 1);
    }
    out += ']';
    return;
  }
  out += "[\n";
  // An empty array in this layout spans three lines: the bracket, a blank line, and the indented
  // closing bracket. Empty objects do the same.
  if (array.empty()) out += '\n';
  for (std::size_t i = 0; i < array.size(); ++i) {
    appendIndent(out, level + 1);
    writeValue(out, array[i], layout, level + 1);
    out += (i + 1 < array.size()) ? ",\n" : "\n";
  }
  appendIndent(out, level);
  out += ']';
}

void writeObject(std::string& out, const Object& object, Layout layout, int level) {
  // Sorts pointers, so the const object stays as it is and no member is copied. Byte order puts
  // "B" before "a".
  std::vector<const Object::value_type*> members;
  members.reserve(object.size());
  for (const auto& member : object) members.push_back(&member);
  // std::string compares as unsigned bytes, which is UTF-8 byte order.
  std::stable_sort(members.begin(), members.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  if (layout == Layout::compact) {
    out += '{';
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i) out += ',';
      appendString(out, members[i]->first);
      out += ':';
      writeValue(out, members[i]->second, layout, level + 1);
    }
    out += '}';
    return;
  }
  out += "{\n";
  if (members.empty()) out += '\n';
  for (std::size_t i = 0; i < members.size(); ++i) {
    appendIndent(out, level + 1);
    appendString(out, members[i]->first);
    out += " : ";
    writeValue(out, members[i]->second, layout, level + 1);
    out += (i + 1 < members.size()) ? ",\n" : "\n";
  }
  appendIndent(out, level);
  out += '}';
}

void writeValue(std::string& out, const Value& value, Layout layout, int level) {
  const Value::Storage& s = value.storage();
  // The numbers are positions in Value::Storage, so reordering its alternatives means changing the
  // cases with them. An index without a case would append nothing.
  switch (s.index()) {
    case 0:
      out += "null";
      break;
    case 1:
      out += std::get<1>(s) ? "true" : "false";
      break;
    case 2: {
      // A 64-bit integer needs at most 20 characters. to_chars writes no terminator, so the end
      // comes from result.ptr.
      char buffer[24];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::get<2>(s));
      out.append(buffer, result.ptr);
      break;
    }
    case 3:
      appendReal(out, std::get<3>(s));
      break;
    case 4:
      // Goes out exactly as stored, with no quoting or escaping.
      out += std::get<4>(s).text;
      break;
    case 5:
      appendString(out, std::get<5>(s));
      break;
    case 6:
      writeArray(out, std::get<6>(s), layout, level);
      break;
    case 7:
      writeObject(out, std::get<7>(s), layout, level);
      break;
  }
}

}  // namespace

std::string write(const Value& value, Layout layout) {
  std::string out;
  writeValue(out, value, layout, 0);
  return out;
}

// Copies each stretch of plain bytes in one append and escapes the byte that ended it, so a/b
// becomes "a\/b". Bytes from 0x80 up pass through unchanged.
void appendString(std::string& out, std::string_view utf8) {
  out += '"';
  const char* p = utf8.data();
  const char* const end = p + utf8.size();
  while (p < end) {
    const char* run = p;
    while (p < end && !needsEscape(static_cast<unsigned char>(*p))) ++p;
    out.append(run, p);
    // A text that ends in plain bytes leaves here; the next line would otherwise read past its
    // end.
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p++);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out += '"';
}

void appendReal(std::string& out, double value) {
  if (!std::isfinite(value)) {
    // JSON has no spelling for these; writing one would make the file unreadable.
    throw SorvoSystemError("The data couldn’t be written because a number is not finite.");
  }
  // Shortest text that reads back as the same double, without a ".0" on
  // integral values. Dates (seconds since 2001) sit well inside the plain
  // range, so they keep positional digits ("745000000", not "7.45e+08") as
  // the files have always held them; only extreme magnitudes use exponents.
  char buffer[400];
  const double magnitude = std::fabs(value);
  // Zero is named apart because it lies below the lower bound. 1e-6 is still written as 0.000001,
  // while 1e16 falls outside and becomes 1e+16. The bounds also keep fixed digits far shorter than
  // the buffer.
  const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e16);
  const auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                            : std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace SorvoJSON
