#pragma once
// The server's one shared state: the loaded engine behind the engine lock, the model's facts
// kept from loading, and the settings every handler reads. The engine lock is waited for
// asynchronously, in arrival order, so a waiting request ties up no thread; whoever holds it
// runs the engine on the blocking pool. A holder that leaves by an exception poisons the lock
// for good, and every later holder sees it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <utility>  // before Asio, whose awaitable.hpp uses std::exchange
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "adapters/inbound/http-server/answer_budget.hpp"
#include "adapters/inbound/http-server/runtime.hpp"
#include "adapters/outbound/ort/model_session.hpp"

namespace orvane::http {

class EngineLock;

// The lock held: released when the lease goes. A lease destroyed while an exception unwinds
// from the code that took it over (by moving it into a local) poisons the lock.
class EngineLease {
 public:
  EngineLease(EngineLease&& other) noexcept;
  EngineLease& operator=(EngineLease&&) = delete;
  EngineLease(const EngineLease&) = delete;
  ~EngineLease();

  // True once an earlier holder failed while holding the lock.
  bool poisoned() const;
  ort::Engine& engine() const;
  // Lets the lock go while `wait` runs, on a thread that may block: a stream that waits for
  // its client, or for room in the answer budget, holds up no other synthesis. When `wait`
  // answers true the lock is taken again, behind those who asked meanwhile, and the answer is
  // whether it was not poisoned meanwhile. When it answers false the holder is done with the
  // engine: the lock is not taken again, the lease no longer holds it, and the answer is false.
  bool release_while(const std::function<bool()>& wait);

 private:
  friend class EngineLock;
  explicit EngineLease(EngineLock* lock);
  EngineLock* lock_;
  bool held_ = true;
  int exceptions_at_hold_;
};

class EngineLock {
 public:
  explicit EngineLock(ort::Engine engine);
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;

  // Resumes the caller once it holds the lock; callers are served in arrival order.
  boost::asio::awaitable<EngineLease> acquire();
  // True while nobody holds the lock.
  bool free();
  // True once a holder failed while holding it; read without waiting for the holder.
  bool poisoned();

 private:
  friend class EngineLease;
  void release(bool poison);
  // Blocks the calling thread until it holds the lock, in arrival order.
  void take_blocking();

  std::mutex mutex_;
  bool held_ = false;
  bool poisoned_ = false;
  std::deque<std::move_only_function<void()>> waiters_;
  ort::Engine engine_;
};

// How long a client may take: for a whole request once its first byte came, between
// requests on a kept-alive connection, and for an answer being written to make progress (the
// client acknowledges bytes: however slowly it reads, it keeps its answer; once it stops, it
// is cut off after the bound); how long a streamed synthesis waits for room in its full
// channel while the client takes nothing (letting the engine go meanwhile), after which the
// stream ends with the stall line; how long a stream's connection waits for its client to
// take something, longer than that, so that a client that pauses past the line bound still
// gets the lines made, the stall line and the body's end when it reads again, while one that
// never does is let go; and how long, and how much of, the rest of a refused request is read
// and dropped before its connection closes. Answers waiting for their clients hold at most
// the answer budget together; to make room, the connections whose clients have taken nothing
// for the write bound are closed (see AnswerBudget). At most `streams_at_once` streams are
// under way at once (see StreamSlots). A synthesis, whole or streamed, that finds no room,
// or a stream that finds no slot, within `answer_room_wait` is answered 503, and a stream
// line that finds no room ends its stream.
struct ServerLimits {
  std::chrono::milliseconds request_timeout{30'000};
  std::chrono::milliseconds idle_timeout{60'000};
  std::chrono::milliseconds write_timeout{30'000};
  std::chrono::milliseconds line_send_timeout{30'000};
  std::chrono::milliseconds stream_write_timeout{120'000};
  std::chrono::milliseconds linger_timeout{5'000};
  std::size_t linger_bytes = 1 << 20;
  std::size_t header_limit = 16 * 1024;
  std::size_t answer_budget_bytes = 256 << 20;
  std::size_t streams_at_once = 16;
  std::chrono::milliseconds answer_room_wait{30'000};
  // The kernel's send buffer of each connection; 0 leaves it to the system, which grows it
  // to megabytes. A small one lets a test see how answers are written to a slow reader.
  std::size_t send_buffer_bytes = 0;
};

class StreamSlots;

// A stream's slot, given back when it goes.
class StreamSlot {
 public:
  StreamSlot(StreamSlot&& other) noexcept : slots_(std::exchange(other.slots_, nullptr)) {}
  StreamSlot& operator=(StreamSlot&& other) noexcept {
    std::swap(slots_, other.slots_);  // this one's goes with `other`
    return *this;
  }
  ~StreamSlot();

 private:
  friend class StreamSlots;
  explicit StreamSlot(StreamSlots* slots) : slots_(slots) {}
  StreamSlots* slots_;
};

// The streams under way, at most `bound` at once. A stream's synthesis waits for its
// client whenever the client takes its lines slower than they are made, and meanwhile keeps
// what the answer budget does not count: the samples of its chunk, and what the thread it
// waits on keeps of the model's working memory (about 30 MiB a stream with the benchmark
// pair), so that streams whose clients never read would hold more the more of them there
// were. A slot is held from before the stream's synthesis begins until it ends; the streams
// that wait for one get it in arrival order.
class StreamSlots {
 public:
  explicit StreamSlots(std::size_t bound) : bound_(bound) {}
  StreamSlots(const StreamSlots&) = delete;
  StreamSlots& operator=(const StreamSlots&) = delete;

  std::uint64_t take_place();
  // A slot when one is free and `place` is the first in line.
  std::optional<StreamSlot> try_take(std::uint64_t place);
  void stop_waiting(std::uint64_t place);

 private:
  friend class StreamSlot;
  void give_back();

  std::mutex mutex_;
  std::size_t bound_;
  std::size_t taken_ = 0;
  WaitingLine line_;
};

struct ServerState {
  std::filesystem::path models_dir;
  std::optional<std::string> token;  // present only when not blank; kept as given
  EngineLock engine;
  ort::ModelInfo model;  // the engine's facts, which never change: read without the lock
  std::size_t max_chars = 3000;
  float alpha = 1.5f;
  AnswerBudget answers;  // answers waiting for their clients
  StreamSlots streams{ServerLimits{}.streams_at_once};
  std::atomic<std::uint64_t> syntheses_ended{0};
};

// What every handler is given: the shared state, the pool for blocking work, the bounds.
struct ServerContext {
  std::shared_ptr<ServerState> state;
  BlockingPool* pool = nullptr;
  ServerLimits limits;
};

// How long the engine stays free after a synthesis before the memory that the C library
// keeps in its free lists, and the memory kept for the next answer, go back to the system. A
// synthesis allocates hundreds of megabytes in pieces and frees them at its end; kept, they
// leave the server far above its idle size. Given back after every synthesis, the next one
// would fault all its pages in again (a 300-character synthesis then takes two thirds
// longer), and after a second of rest the next request's first audio came 50-70 ms later; a
// server that is asked again within ten seconds keeps them.
inline constexpr std::chrono::milliseconds memory_trim_delay{10'000};

// Called as a synthesis ends: once no synthesis has run for the delay, gives the free
// memory back, on the pool.
void give_back_free_memory_when_idle(const ServerContext& context, const boost::asio::any_io_executor& executor);

enum class RoomWait { room, client_gone, timed_out };

// A synthesis's turn: room in the answer budget, then the engine, its client still there.
// The room is looked for again should answers made while it waited for the engine have taken
// it. The lease comes with `room`; none when the client has gone, or when no room came within
// `answer_room_wait`. A stream's turn begins with a slot, within the same wait.
struct SynthesisTurn {
  std::optional<EngineLease> lease;
  std::optional<StreamSlot> slot;  // a stream's
  RoomWait outcome = RoomWait::room;
};
boost::asio::awaitable<SynthesisTurn> take_synthesis_turn(const ServerContext& context,
                                                          std::function<bool()> client_gone);
boost::asio::awaitable<SynthesisTurn> take_stream_turn(const ServerContext& context,
                                                       std::function<bool()> client_gone);

}  // namespace orvane::http
