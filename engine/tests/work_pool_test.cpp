#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sorvo/error.h"
#include "sorvo/table.h"
#include "work_pool.h"

namespace {

// Tracks how many tasks run at once, across every call.
struct Gauge {
  std::atomic<int> running = 0;
  std::atomic<int> most = 0;
  void enter() {
    const int now = ++running;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
  }
  void leave() { --running; }
};

// Busy for a moment without sleeping, so that tasks overlap.
void spin() {
  volatile unsigned sink = 0;
  for (unsigned i = 0; i < 200'000; ++i) sink = sink + i;
}

// Two calls at once (as a preview and a scheduled run make them), each with
// nested calls inside its tasks, all finish; together they never run more
// tasks at once than the workers plus the two callers, and no task of a
// call is still running once the call has returned.
TEST(WorkPoolTest, CallsAtOnceShareTheWorkersAndNeverOutliveTheirCall) {
  Gauge gauge;
  std::atomic<int> done = 0;
  auto call = [&] {
    for (int round = 0; round < 20; ++round) {
      std::atomic<int> inCall = 0;
      SorvoPool::run(12, [&](std::size_t) {
        ++inCall;
        gauge.enter();
        spin();
        gauge.leave();
        SorvoPool::run(3, [&](std::size_t) { ++done; });
        --inCall;
      });
      EXPECT_EQ(inCall.load(), 0);
    }
  };
  std::thread preview(call);
  std::thread run(call);
  preview.join();
  run.join();
  EXPECT_EQ(done.load(), 2 * 20 * 12 * 3);
  EXPECT_LE(gauge.most.load(), static_cast<int>(SorvoPool::width()) + 1);
}

// A run tells its observer from the first task, so that task must run on
// the calling thread, in nested calls and with other calls under way too.
TEST(WorkPoolTest, TheFirstTaskRunsOnTheCallersThread) {
  std::atomic<bool> busy = true;
  std::thread other([&] {
    while (busy) SorvoPool::run(8, [](std::size_t) { spin(); });
  });
  for (int round = 0; round < 50; ++round) {
    const std::thread::id caller = std::this_thread::get_id();
    SorvoPool::run(4, [&](std::size_t task) {
      if (task == 0) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
      }
      const std::thread::id inner = std::this_thread::get_id();
      SorvoPool::run(3, [&](std::size_t nested) {
        if (nested == 0) {
          EXPECT_EQ(std::this_thread::get_id(), inner);
        }
      });
    });
  }
  busy = false;
  other.join();
}

TEST(WorkPoolTest, TheLowestFailingTaskIsRethrownAndLaterOnesMaySkip) {
  std::vector<std::atomic<int>> ran(64);
  try {
    SorvoPool::run(64, [&](std::size_t i) {
      ++ran[i];
      if (i == 5 || i == 9) throw std::runtime_error("task " + std::to_string(i));
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "task 5");
  }
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(ran[i].load(), 1) << i;
  for (auto& count : ran) EXPECT_LE(count.load(), 1);
}

// Two large reads at once on the shared pool give the table each would
// give alone, and a stop requested before a large read ends it.
TEST(WorkPoolTest, LargeReadsAtOnceAgreeAndStopWhenAsked) {
  std::string text = "id,note\n";
  for (int i = 0; i < 90'000; ++i) text += std::to_string(i) + ",\"a, \"\"quoted\"\"\nnote\"\r\n";
  ASSERT_GT(text.size(), std::size_t{2} << 20);
  const SorvoTable alone = SorvoTable::csv(text, ',', 200'000);
  ASSERT_EQ(alone.rows.size(), 90'000u);
  EXPECT_EQ(alone.rows[89'999][1].textValue(), "a, \"quoted\"\nnote");
  SorvoTable first, second;
  std::thread a([&] { first = SorvoTable::csv(text, ',', 200'000); });
  std::thread b([&] { second = SorvoTable::csv(text, ',', 200'000); });
  a.join();
  b.join();
  EXPECT_TRUE(first == alone);
  EXPECT_TRUE(second == alone);

  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(SorvoTable::csv(text, ',', 200'000, stop.get_token()), SorvoCancelled);
}

}  // namespace
