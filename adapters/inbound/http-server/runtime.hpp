#pragma once
// The server's runtime: an io_context run by one thread per core for everything
// asynchronous, and a separate pool of threads for blocking work (synthesis, file reads), so
// that such work never stalls the accept loop or another connection. A task that fails by an
// exception is reported with the task texts ("task {id} panicked with message {message}").

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <utility>  // before Asio, whose awaitable.hpp uses std::exchange
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace orvane::http {

namespace asio = boost::asio;

// The text of a task that did not end normally.
std::string task_panicked_text(std::uint64_t id, const std::string* message);
std::string task_cancelled_text(std::uint64_t id);

// Threads for blocking work, started as tasks need them up to `max_threads` and kept until
// the pool goes. Tasks queued when it goes are dropped unrun.
class BlockingPool {
 public:
  explicit BlockingPool(std::size_t max_threads);
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // The task gets its number, counted from 1.
  void submit(std::move_only_function<void(std::uint64_t id)> task);
  std::size_t thread_count() const;

 private:
  void work();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::uint64_t, std::move_only_function<void(std::uint64_t)>>> queue_;
  std::vector<std::thread> threads_;
  std::size_t max_threads_;
  std::size_t idle_ = 0;
  std::uint64_t next_id_ = 1;
  bool stopping_ = false;
};

// A blocking task's result, or the text of its abnormal end.
template <class T>
using TaskOutcome = std::expected<T, std::string>;

// Runs `work` on the pool and resumes the awaiting coroutine on its own executor with the
// result. An exception thrown by `work` becomes "task {id} panicked ..."; a task dropped
// unrun "task {id} was cancelled".
template <class Work, class T = std::invoke_result_t<Work&>>
asio::awaitable<TaskOutcome<T>> run_blocking(BlockingPool& pool, Work work) {
  return asio::async_initiate<const asio::use_awaitable_t<>, void(TaskOutcome<T>)>(
      [&pool](auto initial_handler, Work work) {
        using Handler = decltype(initial_handler);
        // Completes the handler exactly once: with the outcome, or as cancelled when the task
        // is destroyed unrun.
        struct Completion {
          Handler handler;
          Work work;
          bool done = false;
          std::uint64_t id = 0;
          void complete(TaskOutcome<T> outcome) {
            done = true;
            auto executor = asio::get_associated_executor(handler);
            asio::post(executor, [h = std::move(handler), o = std::move(outcome)]() mutable { h(std::move(o)); });
          }
          ~Completion() {
            if (!done) complete(std::unexpected(task_cancelled_text(id)));
          }
        };
        std::unique_ptr<Completion> completion(new Completion{std::move(initial_handler), std::move(work)});
        pool.submit([completion = std::move(completion)](std::uint64_t id) mutable {
          completion->id = id;
          auto outcome = [&]() -> TaskOutcome<T> {
            try {
              return TaskOutcome<T>(std::in_place, completion->work());
            } catch (const std::exception& e) {
              std::string message = e.what();
              return std::unexpected(task_panicked_text(id, &message));
            } catch (...) {
              return std::unexpected(task_panicked_text(id, nullptr));
            }
          }();
          completion->complete(std::move(outcome));
        });
      },
      asio::use_awaitable, std::move(work));
}


// The io_context with its threads and the blocking pool, stopped and joined when it goes.
class Runtime {
 public:
  // `io_threads` 0 means one per core.
  explicit Runtime(std::size_t io_threads = 0, std::size_t blocking_threads = 512);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context& io() { return io_; }
  BlockingPool& pool() { return pool_; }

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  BlockingPool pool_;
  std::vector<std::thread> threads_;
};

}  // namespace orvane::http
