#include "sorvo/detail/row_memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace SorvoRowMemory {
namespace {

constexpr bool kPlain = !kCarved;  // the sanitizer checks every block on its own

constexpr std::size_t kRegionBytes = std::size_t{2} << 20;
constexpr std::size_t kLargest = 16 * 1024;  // larger blocks come from operator new
constexpr std::size_t kHeader = 64;          // the count, on a cache line of its own
// More blocks than a region can hold, paid in advance so that carving a
// block needs no atomic operation; the unused rest is returned on retiring.
constexpr std::size_t kCredit = kRegionBytes / 16;

// The head of a region: one reference per block not yet released, plus one
// (and the unused credit) while a thread still carves from it.
struct Region {
  std::atomic<std::size_t> live;
  bool hugePages;  // how it was mapped, for its reuse
};

// Raised by startNewRegions; a carver whose region is from an older one
// moves on to a new region.
std::atomic<std::uint64_t> generation{0};

std::mutex& coldLock() {
  static std::mutex lock;
  return lock;
}

// Emptied regions: their pages handed back to the kernel, the address range
// kept for a later region of the same page kind. Keeping a few faulted in
// for reuse saved no measurable time and held their memory between runs.
std::vector<void*>& cold(bool hugePages) {
  // Never destroyed: threads may release after exit begins.
  static auto* huge = new std::vector<void*>();
  static auto* ordinary = new std::vector<void*>();
  return hugePages ? *huge : *ordinary;
}

void* mapRegion(bool hugePages) {
  {
    std::lock_guard guard(coldLock());
    if (std::vector<void*>& list = cold(hugePages); !list.empty()) {
      void* region = list.back();
      list.pop_back();
      return region;
    }
  }
  // Twice the size, then the unaligned ends cut off, for a region that
  // starts on a huge-page boundary.
  void* raw = ::mmap(nullptr, 2 * kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kRegionBytes - 1) & ~(kRegionBytes - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t tail = aligned + kRegionBytes;
  if (const std::uintptr_t end = start + 2 * kRegionBytes; end > tail) ::munmap(reinterpret_cast<void*>(tail), end - tail);
  if (hugePages) ::madvise(reinterpret_cast<void*>(aligned), kRegionBytes, MADV_HUGEPAGE);  // a hint only
  return reinterpret_cast<void*>(aligned);
}

void unmapRegion(void* region, bool hugePages) noexcept {
  // Handing the pages back leaves the mapping in place: unmapping takes the
  // process's memory map for writing, so regions emptied on several threads
  // at once (a large table released on the work pool) queued behind each
  // other and behind every other thread's page faults.
  if (::madvise(region, kRegionBytes, MADV_DONTNEED) == 0) {
    std::lock_guard guard(coldLock());
    try {
      cold(hugePages).push_back(region);
      return;
    } catch (...) {
    }
  }
  ::munmap(region, kRegionBytes);
}

void unref(Region* region, std::size_t count) noexcept {
  if (region->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
    const bool hugePages = region->hugePages;
    region->~Region();
    unmapRegion(region, hugePages);
  }
}

// The region one thread carves from.
class Carver {
 public:
  // A huge page is faulted in whole, so a region only partly carved still
  // costs its full 2 MiB; threads that carve a little each (the pool's
  // workers, each reading a slice) use ordinary pages instead.
  bool hugePages = true;

  void* carve(std::size_t bytes) {
    if (const std::uint64_t now = generation.load(std::memory_order_relaxed); now != generation_) {
      generation_ = now;
      retire();
      // A huge page is resident whole, and a thread's share of a new table
      // built on the pool is small: its first region uses ordinary pages.
      ordinaryNext_ = true;
    }
    // Every block carved so far let go of (a table released since): the
    // region starts again from its beginning, whose pages are already
    // faulted in, instead of staying with the process half used while the
    // next table takes fresh pages after it.
    if (region_ != nullptr) {
      char* const first = reinterpret_cast<char*>(region_) + kHeader;
      if (next_ != first && region_->live.load(std::memory_order_acquire) == 1 + credit_) {
        // Its credit is topped up again, for the blocks it can hold anew.
        region_->live.fetch_add(kCredit - credit_, std::memory_order_relaxed);
        credit_ = kCredit;
        next_ = first;
      }
    }
    if (static_cast<std::size_t>(end_ - next_) < bytes) {
      retire();
      const bool huge = hugePages && !ordinaryNext_;
      ordinaryNext_ = false;
      char* base = static_cast<char*>(mapRegion(huge));
      region_ = new (base) Region{{1 + kCredit}, huge};
      credit_ = kCredit;
      next_ = base + kHeader;
      end_ = base + kRegionBytes;
    }
    void* block = next_;
    next_ += bytes;
    --credit_;
    return block;
  }

  void retire() noexcept {
    if (region_ == nullptr) return;
    unref(region_, 1 + credit_);
    region_ = nullptr;
    next_ = end_ = nullptr;
  }

 private:
  std::uint64_t generation_ = 0;
  bool ordinaryNext_ = false;
  Region* region_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t credit_ = 0;
};

// Each thread's own, retired when the thread ends. Blocks wanted on a
// thread after its carver is gone (from other thread-exit work) come from
// one shared carver under a lock.
struct ThreadCarver {
  Carver carver;
  bool gone = false;
  ~ThreadCarver() {
    carver.retire();
    gone = true;
  }
};
thread_local ThreadCarver own;

void* carveShared(std::size_t bytes) {
  static std::mutex lock;
  static auto* shared = new Carver();  // never destroyed, like the cold lists
  std::lock_guard guard(lock);
  return shared->carve(bytes);
}

}  // namespace

void useOrdinaryPagesOnThisThread() noexcept { own.carver.hugePages = false; }

void startNewRegions() noexcept { generation.fetch_add(1, std::memory_order_relaxed); }

void* allocate(std::size_t bytes) {
  if (kPlain || bytes > kLargest) return ::operator new(bytes);
  bytes = bytes == 0 ? 16 : (bytes + 15) & ~std::size_t{15};
  if (own.gone) return carveShared(bytes);
  return own.carver.carve(bytes);
}

void release(void* block, std::size_t bytes) noexcept {
  if (kPlain || bytes > kLargest) {
    ::operator delete(block);
    return;
  }
  const auto region = reinterpret_cast<std::uintptr_t>(block) & ~(kRegionBytes - 1);
  unref(reinterpret_cast<Region*>(region), 1);
}

}  // namespace SorvoRowMemory
