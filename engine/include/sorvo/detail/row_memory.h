#pragma once

// Where rows of cells live. A table of 100,000 rows is 100,000 small blocks,
// and a fresh process pays a page fault for every 4 KiB they cover, which
// costs more than reading the source. So rows come from 2 MiB regions that
// the kernel may back with huge pages: each thread carves its blocks one
// after another from a region of its own, and a region's memory goes back
// to the kernel once every block carved from it is released (on whichever
// thread), its address range kept for later regions. Blocks above 16 KiB,
// such as whole columns, come from operator new as usual.
//
// A region is only returned whole, so one long-kept row keeps its region's
// 2 MiB; tables are made and dropped as a whole, which is what this suits.

#include <cstddef>
#include <new>

namespace SorvoRowMemory {

// Whether blocks are carved from regions: under the address sanitizer each
// comes from operator new, so that it is checked on its own.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kCarved = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kCarved = false;
#else
inline constexpr bool kCarved = true;
#endif
#else
inline constexpr bool kCarved = true;
#endif

// At least `bytes` bytes, aligned to 16. Throws std::bad_alloc.
void* allocate(std::size_t bytes);
// REQUIRES: `block` came from allocate(bytes) with the same `bytes`.
void release(void* block, std::size_t bytes) noexcept;
// Regions made for this thread from now on use ordinary pages; the work
// pool's threads call it.
void useOrdinaryPagesOnThisThread() noexcept;
// Every thread carves its next block from a region of its own that holds no
// block carved before this call. A table built to replace one that is then
// released calls it first, so that the old table's regions empty whole and
// go back, instead of each staying with the process for the new rows carved
// after the old ones.
void startNewRegions() noexcept;

}  // namespace SorvoRowMemory

template <typename T>
struct SorvoRowAllocator {
  using value_type = T;
  static_assert(alignof(T) <= 16);

  SorvoRowAllocator() noexcept = default;
  template <typename U>
  SorvoRowAllocator(const SorvoRowAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(SorvoRowMemory::allocate(n * sizeof(T)));
  }
  void deallocate(T* block, std::size_t n) noexcept { SorvoRowMemory::release(block, n * sizeof(T)); }

  friend bool operator==(const SorvoRowAllocator&, const SorvoRowAllocator&) noexcept { return true; }
};
