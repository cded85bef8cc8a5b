#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "sorvo/table.h"

namespace {

// Rows made on one thread and dropped on another, some only after the
// thread that made them has ended, keep their cells intact to the end; a
// row past the largest carved size works like any other.
TEST(RowMemoryTest, RowsOutliveTheThreadThatMadeThemAndMoveBetweenThreads) {
  std::vector<SorvoRow> rows;
  std::thread maker([&] {
    for (int i = 0; i < 20'000; ++i) {
      SorvoRow row;
      for (int c = 0; c < 1 + i % 40; ++c) row.push_back(SorvoCell::text("cell " + std::to_string(i)));
      rows.push_back(std::move(row));
    }
    rows.emplace_back(2000, SorvoCell::boolean(true));  // 32,000 bytes: not carved
  });
  maker.join();

  std::vector<std::thread> droppers;
  for (int t = 0; t < 4; ++t)
    droppers.emplace_back([&, t] {
      for (std::size_t i = static_cast<std::size_t>(t); i + 1 < rows.size(); i += 4) {
        ASSERT_EQ(rows[i].size(), 1 + i % 40);
        EXPECT_EQ(rows[i].back().textValue(), "cell " + std::to_string(i));
        SorvoRow().swap(rows[i]);
      }
    });
  for (auto& thread : droppers) thread.join();
  EXPECT_EQ(rows.back().size(), 2000u);
  EXPECT_TRUE(rows.back().front().booleanValue());
}

TEST(RowMemoryTest, BlocksAreAlignedAndDoNotOverlap) {
  std::vector<void*> blocks;
  for (std::size_t bytes = 1; bytes < 20'000; bytes = bytes * 3 / 2 + 1) {
    void* block = SorvoRowMemory::allocate(bytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << bytes;
    std::memset(block, static_cast<int>(bytes & 0xFF), bytes);
    blocks.push_back(block);
  }
  std::size_t i = 0;
  for (std::size_t bytes = 1; bytes < 20'000; bytes = bytes * 3 / 2 + 1, ++i) {
    const auto* p = static_cast<const unsigned char*>(blocks[i]);
    EXPECT_EQ(p[0], bytes & 0xFF);
    EXPECT_EQ(p[bytes - 1], bytes & 0xFF);
    SorvoRowMemory::release(blocks[i], bytes);
  }
}

}  // namespace
