#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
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

// Large tables are released on the work pool, and the regions they empty
// are handed back and carved again: tables made afterwards, on this thread
// and on another one, hold exactly their own cells, also after one is moved
// over another.
TEST(RowMemoryTest, RegionsOfReleasedTablesAreCarvedAgainIntact) {
  constexpr std::size_t kRows = 40'000;
  const auto makeTable = [](std::size_t rows, int tag) {
    std::vector<SorvoRow> made(rows);
    for (std::size_t r = 0; r < rows; ++r)
      for (int c = 0; c < 10; ++c) made[r].push_back(SorvoCell::text("t" + std::to_string(tag) + "r" + std::to_string(r)));
    return SorvoTable({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, std::move(made));
  };
  const auto holds = [](const SorvoTable& table, int tag) {
    for (std::size_t r = 0; r < table.rows.size(); ++r)
      for (const SorvoCell& cell : table.rows[r])
        if (cell.textValue() != "t" + std::to_string(tag) + "r" + std::to_string(r)) return false;
    return true;
  };
  for (int round = 0; round < 3; ++round) {
    SorvoTable here = makeTable(kRows, 1);
    SorvoTable there;
    std::thread([&] { there = makeTable(kRows, 2); }).join();
    ASSERT_TRUE(holds(here, 1));
    ASSERT_TRUE(holds(there, 2));
    here = makeTable(kRows, 3);  // the old rows go as the new ones arrive
    there = SorvoTable();
    ASSERT_TRUE(holds(here, 3));
    EXPECT_TRUE(there.rows.empty());
  }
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

// A region whose blocks have all been let go of while its thread still
// carves from it is carved again from its start, its pages already in
// place; one live block keeps it going on past the blocks carved so far.
// Carving it again and again (far more blocks than a region holds at once)
// keeps every block intact.
TEST(RowMemoryTest, AnEmptiedRegionIsCarvedAgainFromItsStart) {
  std::thread([] {
    void* first = SorvoRowMemory::allocate(64);
    SorvoRowMemory::release(first, 64);
    void* again = SorvoRowMemory::allocate(64);
    if (SorvoRowMemory::kCarved) {
      EXPECT_EQ(again, first);
    }
    void* kept = SorvoRowMemory::allocate(64);
    SorvoRowMemory::release(again, 64);
    void* after = SorvoRowMemory::allocate(64);
    if (SorvoRowMemory::kCarved) {
      EXPECT_GT(after, kept);
    }
    SorvoRowMemory::release(after, 64);
    SorvoRowMemory::release(kept, 64);

    for (int i = 0; i < 400'000; ++i) {
      auto* block = static_cast<unsigned char*>(SorvoRowMemory::allocate(16));
      block[0] = block[15] = static_cast<unsigned char>(i);
      SorvoRowMemory::release(block, 16);
    }
    std::vector<unsigned char*> live;
    for (int i = 0; i < 1'000; ++i) {
      live.push_back(static_cast<unsigned char*>(SorvoRowMemory::allocate(256)));
      std::memset(live.back(), i & 0xFF, 256);
    }
    for (int i = 0; i < 1'000; ++i) {
      ASSERT_EQ(live[static_cast<std::size_t>(i)][0], i & 0xFF);
      ASSERT_EQ(live[static_cast<std::size_t>(i)][255], i & 0xFF);
      SorvoRowMemory::release(live[static_cast<std::size_t>(i)], 256);
    }
  }).join();
}

// After startNewRegions every thread carves from a region that holds no
// earlier block, on ordinary pages or huge ones alike, and goes on carving
// from it; the blocks carved before stay intact and go back as before.
TEST(RowMemoryTest, NewRegionsHoldNoEarlierBlock) {
  const auto regionOf = [](const void* block) {
    return reinterpret_cast<std::uintptr_t>(block) & ~((std::uintptr_t{2} << 20) - 1);
  };
  for (const bool ordinaryPages : {false, true}) {
    std::thread([&] {
      if (ordinaryPages) SorvoRowMemory::useOrdinaryPagesOnThisThread();
      auto* before = static_cast<unsigned char*>(SorvoRowMemory::allocate(64));
      std::memset(before, 0x5A, 64);
      SorvoRowMemory::startNewRegions();
      void* first = SorvoRowMemory::allocate(64);
      void* second = SorvoRowMemory::allocate(64);
      if (SorvoRowMemory::kCarved) {
        EXPECT_NE(regionOf(first), regionOf(before));
        EXPECT_EQ(regionOf(second), regionOf(first));
      }
      EXPECT_EQ(before[0], 0x5A);
      EXPECT_EQ(before[63], 0x5A);
      SorvoRowMemory::release(before, 64);
      SorvoRowMemory::release(first, 64);
      SorvoRowMemory::release(second, 64);
    }).join();
  }
}

}  // namespace
