/*
 * Hands jobs from posting threads to one worker: post() and stop() change the shared state under
 * mutex_, then wake run(), which sleeps while there is nothing to do.
 */
#include "serial_queue.h"

namespace TarvikInternal {

// thread_ is declared last, so the members run() uses exist before it starts.
SerialQueue::SerialQueue() : thread_([this] { run(); }) {}

SerialQueue::~SerialQueue() { stop(); }

bool SerialQueue::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void SerialQueue::stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
  }
  wake_.notify_one();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  // `dropped` is destroyed here, outside the lock: its captures may post.
}

void SerialQueue::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs unlocked, so a job can itself post.
    job();
  }
}

}  // namespace TarvikInternal
