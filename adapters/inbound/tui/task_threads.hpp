#pragma once
// The short-lived threads of the terminal UI (remote jobs, their forwarders, hub calls). Each
// gets a stop token of its own, which the one who started it may use to stop that thread
// alone; threads that have finished are joined when the next one starts, and the group's end
// asks every thread still running to stop and waits for all of them, so none outlives the
// application. The bodies see the stop through their HTTP calls, which end at once when it
// is asked for.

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

  // Runs `body(stop_token)` on a thread of its own; gives back what stops that thread. Throws
  // std::system_error when no thread can be started.
  template <class Body>
  std::stop_source start(Body body) {
    join_finished();
    tasks_.reserve(tasks_.size() + 1);  // so that keeping the started thread cannot fail
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::stop_source stop;
    std::thread thread([body = std::move(body), token = stop.get_token(), finished]() mutable {
      body(token);
      finished->store(true);
    });
    tasks_.push_back(Task{std::move(thread), stop, std::move(finished)});
    return stop;
  }

  // Asks every thread to stop and waits for all of them.
  void stop_and_join() {
    for (Task& task : tasks_) task.stop.request_stop();
    for (Task& task : tasks_) task.thread.join();
    tasks_.clear();
  }

  // Threads started and not yet joined.
  std::size_t unjoined() const { return tasks_.size(); }

 private:
  struct Task {
    std::thread thread;
    std::stop_source stop;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  void join_finished() {
    std::erase_if(tasks_, [](Task& task) {
      if (!task.finished->load()) return false;
      task.thread.join();
      return true;
    });
  }

  std::vector<Task> tasks_;
};

}  // namespace orvane::tui
