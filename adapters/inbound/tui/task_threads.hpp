#pragma once
// The short-lived threads of the terminal UI (remote jobs, their forwarders, hub calls). Each
// gets the group's stop token; threads that have finished are joined when the next one
// starts, and the group's end asks every thread still running to stop and waits for all of
// them, so none outlives the application. The bodies see the stop through their HTTP calls,
// which end at once when it is asked for.

#include <atomic>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace orvane::tui {

class TaskThreads {
 public:
  TaskThreads() = default;
  TaskThreads(const TaskThreads&) = delete;
  TaskThreads& operator=(const TaskThreads&) = delete;
  ~TaskThreads() { stop_and_join(); }

  // Runs `body(stop_token)` on a thread of its own. Throws std::system_error when no thread
  // can be started.
  template <class Body>
  void start(Body body) {
    join_finished();
    tasks_.reserve(tasks_.size() + 1);  // so that keeping the started thread cannot fail
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([body = std::move(body), stop = stop_.get_token(), finished]() mutable {
      body(stop);
      finished->store(true);
    });
    tasks_.push_back(Task{std::move(thread), std::move(finished)});
  }

  // Asks every thread to stop and waits for all of them.
  void stop_and_join() {
    stop_.request_stop();
    for (Task& task : tasks_) task.thread.join();
    tasks_.clear();
  }

  // Threads started and not yet joined.
  std::size_t unjoined() const { return tasks_.size(); }

 private:
  struct Task {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  void join_finished() {
    std::erase_if(tasks_, [](Task& task) {
      if (!task.finished->load()) return false;
      task.thread.join();
      return true;
    });
  }

  std::stop_source stop_;
  std::vector<Task> tasks_;
};

}  // namespace orvane::tui
