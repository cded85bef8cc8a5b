#pragma once

#include <cstdint>
#include <string>

// A byte count the way file sizes are shown: decimal units (1 KB = 1,000
// bytes), "Zero KB", "1 byte", "512 bytes", whole kilobytes ("24 KB"), one
// fraction digit for megabytes ("1.5 MB") and two from gigabytes on
// ("2.35 GB"), trailing fraction zeros dropped. Negative counts get a minus.
std::string sorvoFileByteCount(std::int64_t bytes);
