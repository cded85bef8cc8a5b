// The reader (number pre-scan, On-Demand walk) and the plain reference
// decoder must give the same table, or the same message; a document the
// reference finds malformed must fail in the reader too. The first line, when
// short, is the array key. The pre-scan in pieces of a few bytes must also
// match the pre-scan in one piece, and the read in parts of a few bytes the
// read in one part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json_reference_reader.h"
#include "sorvo/text.h"

namespace {

// Columns strictly ascending (so unique) and every row as wide as they are.
bool wellFormed(const SorvoJSONReference::Outcome& out) {
  for (std::size_t i = 1; i < out.columns.size(); ++i) {
    if (SorvoText::compare(out.columns[i - 1], out.columns[i]) >= 0) return false;
  }
  for (const auto& row : out.rows) {
    if (row.size() != out.columns.size()) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string_view key;
  if (const auto newline = text.find('\n'); newline != std::string_view::npos && newline < 16)
    key = text.substr(0, newline);
  const std::string_view document = key.empty() ? text : text.substr(key.size() + 1);

  if (SorvoJSONReference::prescanOutcome(document, 1 + size % 4) != SorvoJSONReference::prescanOutcome(document, 0))
    std::abort();

  const auto reader = SorvoJSONReference::readerOutcome(document, key);
  if (!wellFormed(reader)) std::abort();
  if (SorvoJSONReference::readerOutcome(document, key, 1 + size % 8) != reader) std::abort();
  const auto reference = SorvoJSONReference::read(document, key);
  if (!reference) return 0;
  if (reference->malformed) {
    if (reader.error.empty()) std::abort();
    return 0;
  }
  if (!(reader == *reference)) std::abort();
  return 0;
}
