#pragma once

#include <string_view>

// Build numbers as the feed and the build table carry them: one or more
// parts of decimal digits joined by single dots ("45", "1.10.2").
namespace BuildVersion {

bool isValid(std::string_view version);
// Negative, zero or positive as `a` is below, equal to or above `b`,
// comparing part by part as numbers of any length ("1.10" is above
// "1.9"); a missing part counts as zero, so "2" equals "2.0". Both must
// be valid.
int compare(std::string_view a, std::string_view b);

}  // namespace BuildVersion
