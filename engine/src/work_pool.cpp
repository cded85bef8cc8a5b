#include "work_pool.h"

#include "sorvo/detail/row_memory.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace SorvoPool {
namespace {

// One call's tasks. Every field is guarded by the pool's mutex; the call's
// own stack holds the job, and a worker touches it only under that mutex
// and only until `finished` reaches `begun`, which the caller waits for.
struct Job {
  const std::function<void(std::size_t)>* task = nullptr;
  std::size_t count = 0;
  std::size_t next = 0;      // first task not yet begun
  std::size_t begun = 0;     // tasks handed out
  std::size_t finished = 0;  // tasks that ended, with or without exception
  std::exception_ptr error;
  std::size_t errorIndex = 0;
  std::condition_variable done;
};

std::size_t processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::size_t n = 0;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<std::size_t>(CPU_COUNT(&set));
  if (n == 0) n = std::thread::hardware_concurrency();
  return std::max<std::size_t>(n, 1);
}

std::size_t configuredWidth() {
  std::size_t n = processors();
  if (const char* text = std::getenv("SORVO_THREADS")) {
    char* end = nullptr;
    const unsigned long asked = std::strtoul(text, &end, 10);
    if (end != text && *end == '\0' && asked > 0) n = std::min<std::size_t>(n, asked);
  }
  // Up to twelve threads a 20 MB source still gains (a tenth of a preview
  // or a run on a 15-core machine, against eight); past that it gained no
  // more, while every thread adds its own partly filled memory and the risk
  // of waiting on one that a busy machine has put aside.
  return std::min<std::size_t>(n, 12);
}

class Pool {
 public:
  explicit Pool(std::size_t workers) {
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i)
      threads_.emplace_back([this] {
        SorvoRowMemory::useOrdinaryPagesOnThisThread();
        work();
      });
    // The pool lives until the process ends; its threads wait on a
    // condition and hold nothing that an exit must release.
    for (auto& thread : threads_) thread.detach();
  }

  std::size_t workers() const { return threads_.size(); }

  void run(std::size_t count, const std::function<void(std::size_t)>& task) {
    Job job;
    job.task = &task;
    job.count = count;
    std::unique_lock lock(mutex_);
    open_.push_back(&job);
    const std::size_t wanted = std::min(count - 1, threads_.size());
    for (std::size_t i = 0; i < wanted; ++i) wake_.notify_one();
    // The caller works through its own job only, so a nested call never
    // picks up unrelated work and its stack stays shallow.
    while (job.next < job.count) runOne(job, lock);
    job.done.wait(lock, [&] { return job.finished == job.begun; });
    lock.unlock();
    if (job.error) std::rethrow_exception(job.error);
  }

 private:
  // Takes the next task of `job` and runs it with the lock released.
  void runOne(Job& job, std::unique_lock<std::mutex>& lock) {
    const std::size_t index = job.next++;
    ++job.begun;
    if (job.next == job.count) open_.remove(&job);
    lock.unlock();
    std::exception_ptr error;
    try {
      (*job.task)(index);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error) {
      if (!job.error || index < job.errorIndex) {
        job.error = error;
        job.errorIndex = index;
      }
      if (job.next < job.count) {  // skip what has not begun
        job.next = job.count;
        open_.remove(&job);
      }
    }
    if (++job.finished == job.begun && job.next == job.count) job.done.notify_all();
  }

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !open_.empty(); });
      runOne(*open_.front(), lock);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::list<Job*> open_;  // jobs with tasks not yet begun, oldest first
  std::vector<std::thread> threads_;
};

Pool& pool() {
  // Never destroyed: detached workers may still be waiting at exit.
  static Pool* const instance = new Pool(configuredWidth() - 1);
  return *instance;
}

}  // namespace

std::size_t width() { return pool().workers() + 1; }

void run(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  if (count == 1 || pool().workers() == 0) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  pool().run(count, task);
}

}  // namespace SorvoPool
