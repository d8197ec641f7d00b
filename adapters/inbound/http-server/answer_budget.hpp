#pragma once
// The memory of answers waiting for their clients: the bytes of every whole synthesis answer
// and of every stream's queued lines, counted from when they are made until the client has
// taken them, across all connections and under one bound. Without it, clients that ask and
// never read make the server hold their answers until each one's write bound ends, and the
// faster the model, the more pile up. An answer that would pass the bound waits for room;
// to make it, the server closes the connections whose clients have taken nothing for
// longest, once they have taken nothing for the stall age, which is the write bound. A client
// that keeps taking its answer is never closed for this: at low rates its acknowledgements
// come in steps (its system reopens its window only once its receive buffer has room for a
// large piece again), so a shorter quiet is no proof that it stopped. A synthesis looks for
// room before it takes the engine, so that no wait here holds up another request.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

namespace orvane::http {

// Bytes the socket holds that its peer has not acknowledged yet; -1 when unknown. They go
// down only as the client's side takes them.
int unacknowledged_bytes(int socket);

// The receive buffer a client's system has by default (Linux's, 128 KiB). Measured on
// loopback, a reader at 4 KB/s saw its window reopen only once it had emptied most of it,
// after 30 s and more, whatever the server's segment size: acknowledgements show no finer
// progress, so a client that takes less than this in a write bound cannot be told from one
// that stopped.
inline constexpr std::size_t default_client_receive_buffer = 128 << 10;

// Logs that the connection on `socket` is closed because its client took nothing for
// `bound`, with the slowest reading that the bound lets pass with a default receive buffer.
void log_stalled_client(int socket, std::chrono::milliseconds bound);

// Those who wait for something that comes now and then, in arrival order: each takes a place
// once and keeps it across its waits, and only the first place in line may take what comes.
// Its owner's lock guards it.
class WaitingLine {
 public:
  std::uint64_t take_place() { return next_place_++; }
  // Joins the line, if not in it yet; true when `place` is the first in line.
  bool first(std::uint64_t place) {
    waiting_.insert(place);
    return *waiting_.begin() == place;
  }
  void leave(std::uint64_t place) { waiting_.erase(place); }

 private:
  std::uint64_t next_place_ = 0;
  std::set<std::uint64_t> waiting_;
};

class AnswerShare;

class AnswerBudget {
 public:
  AnswerBudget(std::size_t bound, std::chrono::milliseconds stall_age);
  AnswerBudget(const AnswerBudget&) = delete;
  AnswerBudget& operator=(const AnswerBudget&) = delete;

  // True while what is held is under the bound; else false, after closing stalled connections
  // to make room. Asked before an answer is made, whose size is not known yet: so an answer
  // passes the bound by at most the one being made.
  bool has_room();
  // The syntheses that wait for room get it in arrival order: each takes a place in line
  // once, and keeps it across its waits (it may find the room gone once it has the engine).
  std::uint64_t take_place();
  // While `place` waits, room is for the first place in line only.
  bool has_room(std::uint64_t place);
  void stop_waiting(std::uint64_t place);
  // How long a caller that found no room should wait before it asks again: the stalled
  // connections closed meanwhile are looked at again after this.
  std::chrono::milliseconds look_again() const;

 private:
  friend class AnswerShare;
  using Clock = std::chrono::steady_clock;
  // Closes, the longest stalled first, connections whose answers have made no progress for
  // the stall age, until those being closed hold `excess` bytes or none is left. Looks at
  // the sockets at most twice every `look_again`, however many wait.
  void close_stalled(std::size_t excess, Clock::time_point now);

  std::mutex mutex_;
  std::condition_variable room_;
  std::size_t bound_;
  std::chrono::milliseconds stall_age_;
  std::size_t held_ = 0;
  std::vector<AnswerShare*> shares_;
  Clock::time_point last_look_{};
  WaitingLine line_;
};

// The part of the budget one answer holds, and the connection that sends it. Every call may
// come from any thread.
class AnswerShare {
 public:
  explicit AnswerShare(AnswerBudget& budget);
  ~AnswerShare();  // gives back what it still holds
  AnswerShare(const AnswerShare&) = delete;
  AnswerShare& operator=(const AnswerShare&) = delete;

  enum class Take { taken, full, closed };
  // Holds `bytes` more when the bound is not passed (an answer larger than the whole bound
  // passes once nothing else is held); else closes stalled connections to make room and
  // holds nothing more.
  Take try_take(std::size_t bytes);
  // Holds `bytes` more, waiting while the bound would be passed: full once `deadline` has
  // passed without room, closed once the share is closed, holding nothing more either way.
  Take take(std::size_t bytes, std::chrono::steady_clock::time_point deadline);
  // Holds `bytes` more at once, bound or not: the answer of a synthesis that found room
  // before it began.
  void hold(std::size_t bytes);
  void give_back(std::size_t bytes);
  // From now on every take fails, and a take waiting for room gives up.
  void close();

  // The client took part of the answer.
  void note_progress();
  // The connection's writer cuts it off, its client having taken nothing for the writer's
  // bound: true unless the budget has shut it down to make room already (and logged that),
  // so that a connection is logged once whichever comes first. Its bytes go with it.
  bool cut_off();

  // While it lives, the answer is sent on `socket`, which the budget may shut down to make
  // room. It must go before the socket is closed: the budget would otherwise read, or shut
  // down, whatever connection the next accept gives the same descriptor number. The server
  // makes sure of it: it writes answers on the socket itself, never through a timer that
  // closes it, and closes it only once the answer is written or given up.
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
  // Under the budget's lock.
  Take take_locked(std::size_t bytes);
  void hold_locked(std::size_t bytes);
  // Under the budget's lock: a client whose socket's queue of unacknowledged bytes changed
  // since it was last looked at has taken some, however slowly its writes come back.
  void look_for_progress(AnswerBudget::Clock::time_point now);

  AnswerBudget& budget_;
  std::size_t bytes_ = 0;
  int socket_ = -1;
  bool closed_ = false;
  bool shut_down_ = false;  // by the budget to make room, or cut off by its writer
  AnswerBudget::Clock::time_point stalled_since_;
  int unacknowledged_ = -1;  // bytes in the socket's send queue when last looked at
};

}  // namespace orvane::http
