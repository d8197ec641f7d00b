#pragma once
// The memory of answers waiting for their clients: the bytes of every whole synthesis answer
// and of every stream's queued lines, counted from when they are made until the client has
// taken them, across all connections and under one bound. Without it, clients that ask and
// never read make the server hold their answers until each one's write bound ends, and the
// faster the model, the more pile up. An answer that would pass the bound waits for room;
// to make it, the server closes the connections whose answers have made no progress for
// longest, once they have made none for the stall age. A client that takes its answer, however
// slowly, is never closed for this.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace orvane::http {

class AnswerShare;

class AnswerBudget {
 public:
  AnswerBudget(std::size_t bound, std::chrono::milliseconds stall_age);
  AnswerBudget(const AnswerBudget&) = delete;
  AnswerBudget& operator=(const AnswerBudget&) = delete;

 private:
  friend class AnswerShare;
  using Clock = std::chrono::steady_clock;
  // Closes, the longest stalled first, connections whose answers have made no progress for
  // the stall age, until those being closed hold `excess` bytes or none is left.
  void close_stalled(std::size_t excess, Clock::time_point now);

  std::mutex mutex_;
  std::condition_variable room_;
  std::size_t bound_;
  std::chrono::milliseconds stall_age_;
  std::size_t held_ = 0;
  std::vector<AnswerShare*> shares_;
};

// The part of the budget one answer holds, and the connection that sends it. Every call may
// come from any thread.
class AnswerShare {
 public:
  explicit AnswerShare(AnswerBudget& budget);
  ~AnswerShare();  // gives back what it still holds
  AnswerShare(const AnswerShare&) = delete;
  AnswerShare& operator=(const AnswerShare&) = delete;

  // Holds `bytes` more, waiting while the bound would be passed (an answer larger than the
  // whole bound passes once nothing else is held). False, holding nothing more, once the
  // share is closed.
  bool take(std::size_t bytes);
  void give_back(std::size_t bytes);
  // From now on every take fails, and a take waiting for room gives up.
  void close();

  // The client took part of the answer.
  void note_progress();

  // While it lives, the answer is sent on `socket`, which the budget may shut down to make
  // room. It must go before the socket is closed.
  class Sending {
   public:
    Sending(AnswerShare& share, int socket);
    ~Sending();
    Sending(const Sending&) = delete;
    Sending& operator=(const Sending&) = delete;

   private:
    AnswerShare& share_;
  };

 private:
  friend class AnswerBudget;
  // Under the budget's lock: a client whose socket's queue of unacknowledged bytes changed
  // since it was last looked at has taken some, however slowly its writes come back.
  void look_for_progress(AnswerBudget::Clock::time_point now);

  AnswerBudget& budget_;
  std::size_t bytes_ = 0;
  int socket_ = -1;
  bool closed_ = false;
  bool shut_down_ = false;  // by the budget, to make room
  AnswerBudget::Clock::time_point stalled_since_;
  int unacknowledged_ = -1;  // bytes in the socket's send queue when last looked at
};

}  // namespace orvane::http
