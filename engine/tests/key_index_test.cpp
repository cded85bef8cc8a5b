#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "key_index.h"

namespace {

// Keys of every kind of hash, sized up front or grown from empty, each find
// the first value stored for an equal key: keys whose search starts at the
// last slot and wraps to the first, keys sharing one tag, and keys whose
// tags differ while their hashes agree in the low bits.
TEST(KeyIndexTest, EveryKeyFindsTheFirstValueStoredForIt) {
  for (const std::size_t reserved : {std::size_t{0}, std::size_t{7}, std::size_t{100}, std::size_t{1000},
                                     std::size_t{100'000}}) {
    SCOPED_TRACE(reserved);
    SorvoKeys::FirstIndex index;
    if (reserved > 0) index.reserve(reserved);
    std::mt19937_64 random(reserved + 1);
    std::vector<std::uint64_t> keyOf;                       // value → its key
    std::unordered_map<std::uint64_t, std::uint32_t> first;  // key → first value
    // A few hundred keys of the crowded kinds; a crowd of thousands would
    // only make the test slow.
    const auto hashOf = [](std::uint64_t key) -> std::uint64_t {
      if (key < 400 && key % 4 == 0) return 0xFFFF'FFFFu - (key / 4 % 8);  // searches start at the last slots
      if (key < 400 && key % 4 == 1) return 0x1234'5678u;                   // one tag for many keys
      return key * 0x9E37'79B9'7F4A'7C15ull;
    };
    const std::size_t count = reserved == 0 ? 5000 : reserved;
    for (std::size_t i = 0; i < 2 * count; ++i) {
      const std::uint64_t key = random() % count;  // about half the keys repeat
      const auto value = static_cast<std::uint32_t>(keyOf.size());
      const auto [found, inserted] =
          index.findOrInsert(hashOf(key), value, [&](std::uint32_t stored) { return keyOf[stored] == key; });
      const auto known = first.find(key);
      if (known == first.end()) {
        ASSERT_TRUE(inserted) << key;
        ASSERT_EQ(found, value);
        first.emplace(key, value);
      } else {
        ASSERT_FALSE(inserted) << key;
        ASSERT_EQ(found, known->second);
      }
      keyOf.push_back(key);
    }
  }
}

}  // namespace
