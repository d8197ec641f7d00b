/*
 * Runs the blocking pool and the runtime's threads. Submitted tasks go into one queue guarded by a
 * mutex; submit starts threads as they are needed, and each thread loops in work, taking the front
 * task and running it without the lock. The destructor empties the queue under the lock and joins
 * the threads before the dropped tasks are destroyed.
 */
#include "adapters/inbound/http-server/runtime.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/common/json_writer.hpp"

namespace orvane::http {

std::string task_panicked_text(std::uint64_t id, const std::string* message) {
  if (message == nullptr) return fmt::format("task {} panicked", id);
  return fmt::format("task {} panicked with message {}", id, json::quote(*message));
}

std::string task_cancelled_text(std::uint64_t id) { return fmt::format("task {} was cancelled", id); }

// A maximum of 0 is raised to 1, so that at least one thread can be started.
BlockingPool::BlockingPool(std::size_t max_threads) : max_threads_(std::max<std::size_t>(max_threads, 1)) {}

BlockingPool::~BlockingPool() {
  decltype(queue_) dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // After the swap a worker that wakes sees stopping_ and takes nothing; tasks already running
    // still finish before join returns.
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
  // `dropped` goes here, after the threads: its tasks report themselves cancelled.
}

void BlockingPool::submit(std::move_only_function<void(std::uint64_t)> task) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;  // dropped at once: the task reports itself cancelled
  queue_.emplace_back(next_id_++, std::move(task));
  // Every queued task should find a thread of its own: a file read must not wait behind a
  // synthesis.
  if (queue_.size() > idle_ && threads_.size() < max_threads_) threads_.emplace_back([this] { work(); });
  wake_.notify_one();
}

std::size_t BlockingPool::thread_count() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

void BlockingPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    // stopping_ is checked before the queue, so no task is taken once the pool is going.
    if (stopping_) return;
    auto [id, task] = std::move(queue_.front());
    queue_.pop_front();
    // The lock is released while the task runs, so submit and the other workers are not held up.
    lock.unlock();
    task(id);
    lock.lock();
  }
}

Runtime::Runtime(std::size_t io_threads, std::size_t blocking_threads)
    : io_(), guard_(asio::make_work_guard(io_)), pool_(blocking_threads) {
  // hardware_concurrency may report 0; taking the maximum with 1 keeps at least one I/O thread.
  if (io_threads == 0) io_threads = std::max(1u, std::thread::hardware_concurrency());
  for (std::size_t i = 0; i < io_threads; ++i) threads_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() {
  // Releasing the guard lets run return once idle, and stop ends it at once even with handlers
  // still queued.
  guard_.reset();
  io_.stop();
  for (auto& thread : threads_) thread.join();
}

}  // namespace orvane::http
