// Any input either parses as a strict decimal or is refused with SorvoError;
// an accepted value's canonical text reads back to the same value (through
// the plain parser: canonical text may hold more than 32 digits).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sorvo/error.h"
#include "sorvo/strict_decimal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Decimal value;
  try {
    value = SorvoRules::decimal(text);
  } catch (const SorvoError&) {
    return 0;
  }
  const std::string canonical = value.toString();
  const auto reparsed = Decimal::parse(canonical);
  if (!reparsed || *reparsed != value || (*reparsed <=> value) != 0) std::abort();
  if (reparsed->hash() != value.hash()) std::abort();

  // The sum with zero and with the negation are exact.
  Decimal sum;
  if (Decimal::add(value, Decimal(), sum) != Decimal::Status::ok || sum != value) std::abort();
  const auto negated = Decimal::parse(value.isNegative() ? canonical.substr(1) : "-" + canonical);
  if (!negated || Decimal::add(value, *negated, sum) != Decimal::Status::ok || !sum.isZero()) std::abort();
  return 0;
}
