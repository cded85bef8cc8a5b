// The byte scanner and the full-segmentation scanner must give the same
// table, or the same message, and run the same cancellation checks; the
// sliced reader, cut into slices of a few bytes so that every text is
// sliced, must give the same table or message too. The first byte picks the
// separator and the slice size.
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
  const std::size_t sliceBytes = 1 + (data[0] >> 1) % 32;
  auto sliced = SorvoCSV::scanOutcome(SorvoCSV::Scanner::parallel, text, separator, 1000, sliceBytes);
  sliced.checkpoints = fast.checkpoints;  // run on several threads in no fixed order
  if (!(sliced == fast)) std::abort();
  return 0;
}
