// The byte scanner and the full-segmentation scanner must give the same
// table, or the same message, and run the same cancellation checks. The first
// byte picks the separator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "csv_outcome.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = (data[0] & 1) ? '\t' : ',';
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto fast = SorvoCSV::scanOutcome(SorvoCSV::Scanner::fast, text, separator, 1000);
  const auto reference = SorvoCSV::scanOutcome(SorvoCSV::Scanner::reference, text, separator, 1000);
  if (!(fast == reference)) std::abort();
  return 0;
}
