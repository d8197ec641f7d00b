/*
 * Checks run_blocking through a real Runtime: results come back, exceptions become task texts, a
 * blocked task leaves room for the next, and tasks still queued when a pool is destroyed resolve
 * as cancelled. Coroutines are spawned with use_future or detached, so the test thread can wait
 * for or inspect each outcome.
 */
#include "adapters/inbound/http-server/runtime.hpp"

#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <stdexcept>
#include <thread>

#include <boost/asio/detached.hpp>
#include <boost/asio/use_future.hpp>

#include <boost/asio/co_spawn.hpp>

namespace orvane::http {
namespace {

// Spawns `work` on the runtime's io_context and blocks on the future; an exception escaping the
// coroutine is rethrown by get.
template <class T>
T run_on(Runtime& runtime, asio::awaitable<T> work) {
  return asio::co_spawn(runtime.io(), std::move(work), asio::use_future).get();
}

TEST(Runtime, BlockingTasksGiveTheirResultOrTheTaskTextOfTheirFailure) {
  Runtime runtime(2, 4);
  EXPECT_EQ(run_on(runtime, run_blocking(runtime.pool(), [] { return 42; })), 42);
  auto thrown = run_on(runtime, run_blocking(runtime.pool(), []() -> int { throw std::runtime_error("boom \"x\""); }));
  ASSERT_FALSE(thrown);
  // The message is quoted as JSON, so its inner quotes appear escaped in the task text.
  EXPECT_TRUE(std::regex_match(thrown.error(), std::regex(R"(task [0-9]+ panicked with message "boom \\"x\\"")")))
      << thrown.error();
  auto opaque = run_on(runtime, run_blocking(runtime.pool(), []() -> int { throw 7; }));
  ASSERT_FALSE(opaque);
  // A thrown value that is not a std::exception leaves no message, only the task number.
  EXPECT_TRUE(std::regex_match(opaque.error(), std::regex("task [0-9]+ panicked"))) << opaque.error();
}

TEST(Runtime, ABlockedTaskDoesNotHoldBackTheNext) {
  // The blocked task holds the first pool thread; when the second is submitted the queue holds one
  // task and no thread is idle, so submit starts another.
  Runtime runtime(1, 8);
  std::promise<void> release;
  auto blocked = asio::co_spawn(runtime.io(), run_blocking(runtime.pool(), [gate = release.get_future().share()] {
                                  gate.wait();
                                  return 1;
                                }),
                                asio::use_future);
  // Answered while the first task still waits.
  EXPECT_EQ(run_on(runtime, run_blocking(runtime.pool(), [] { return 2; })), 2);
  release.set_value();
  EXPECT_EQ(blocked.get(), 1);
}

TEST(Runtime, TasksDroppedUnrunReportThemselvesCancelled) {
  // With one thread at most, the first task takes it and the second can only wait in the queue.
  auto pool = std::make_unique<BlockingPool>(1);
  asio::io_context io;
  std::promise<void> release;
  std::optional<TaskOutcome<int>> second;
  asio::co_spawn(io, run_blocking(*pool, [gate = release.get_future().share()] {
                   gate.wait();
                   return 1;
                 }),
                 asio::detached);
  asio::co_spawn(io, [&]() -> asio::awaitable<void> { second = co_await run_blocking(*pool, [] { return 2; }); },
                 asio::detached);
  // poll runs both coroutines up to their submits without blocking the test thread.
  io.poll();
  std::thread stopper([&] { pool.reset(); });
  // The pool drops its queue as soon as it starts going; the first task ends only then.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The gate opens only after the sleep, giving the destructor time to drop the queued task while
  // the first still holds the only thread.
  release.set_value();
  stopper.join();
  // restart is needed because the context stopped when poll ran out of ready handlers; run then
  // delivers the posted completions.
  io.restart();
  io.run();
  ASSERT_TRUE(second.has_value());
  ASSERT_FALSE(*second);
  EXPECT_TRUE(std::regex_match(second->error(), std::regex("task [0-9]+ was cancelled"))) << second->error();
}

}  // namespace
}  // namespace orvane::http
