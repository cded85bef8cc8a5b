// Any input gives a table or a SorvoError; nothing else escapes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sorvo/error.h"
#include "sorvo/table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first line, when short, is the array key.
  std::string_view key;
  if (const auto newline = text.find('\n'); newline != std::string_view::npos && newline < 16)
    key = text.substr(0, newline);
  try {
    SorvoTable::json(key.empty() ? text : text.substr(key.size() + 1), key);
  } catch (const SorvoError&) {
  }
  return 0;
}
