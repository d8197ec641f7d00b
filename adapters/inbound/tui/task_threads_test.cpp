#include "adapters/inbound/tui/task_threads.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orvane::tui {
namespace {

using namespace std::chrono_literals;

TEST(TaskThreads, FinishedThreadsAreJoinedAndTheEndStopsTheRest) {
  std::atomic<int> stopped = 0;
  // Waits until it is told to stop, as a call to a server that never answers does.
  auto waiting = [&](std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait(lock, stop, [] { return false; });
    ++stopped;
  };
  {
    TaskThreads tasks;
    // One thread is stopped on its own; the other waits for the group's end.
    std::stop_source first = tasks.start(waiting);
    tasks.start(waiting);
    first.request_stop();
    for (const auto deadline = std::chrono::steady_clock::now() + 5s;
         stopped == 0 && std::chrono::steady_clock::now() < deadline;)
      std::this_thread::sleep_for(10ms);
    EXPECT_EQ(stopped, 1);
    // Short tasks do not pile up: each start joins those that have ended.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    int started = 0;
    do {
      tasks.start([](std::stop_token) {});
      ++started;
      std::this_thread::sleep_for(10ms);
    } while ((started < 5 || tasks.unjoined() > 2) && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(tasks.unjoined(), 2u);
    EXPECT_EQ(stopped, 1);
  }
  EXPECT_EQ(stopped, 2);
}

}  // namespace
}  // namespace orvane::tui
