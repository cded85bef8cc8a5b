#include "utf8_check.h"

#include <simdjson.h>

#include <atomic>
#include <cstddef>
#include <vector>

#include "work_pool.h"

namespace SorvoUTF8 {
namespace {

constexpr std::size_t kSliceBytes = std::size_t{1} << 20;

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

bool valid(std::string_view text) {
  const std::size_t slices = text.size() / kSliceBytes;
  if (slices < 2 || SorvoPool::width() < 2) return simdjson::validate_utf8(text.data(), text.size());
  // A cut moves past the continuation bytes of the character it falls in,
  // at most three. Four in a row are invalid, and a slice that starts with
  // the fourth finds that.
  std::vector<std::size_t> cuts(slices + 1);
  cuts[0] = 0;
  cuts[slices] = text.size();
  for (std::size_t k = 1; k < slices; ++k) {
    std::size_t at = k * kSliceBytes;
    for (int step = 0; step < 3 && at < text.size() && isContinuation(text[at]); ++step) ++at;
    cuts[k] = at;
  }
  std::atomic<bool> ok{true};
  SorvoPool::run(slices, [&](std::size_t k) {
    if (!ok.load(std::memory_order_relaxed)) return;
    if (!simdjson::validate_utf8(text.data() + cuts[k], cuts[k + 1] - cuts[k]))
      ok.store(false, std::memory_order_relaxed);
  });
  return ok.load();
}

}  // namespace SorvoUTF8
