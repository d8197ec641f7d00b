#pragma once
// POST /api/tts/stream: the synthesis sent while it is made, as NDJSON lines (the units of
// each chunk, its audio as Base64 PCM16, then a done or error line), through a channel of
// 64 lines between the synthesis on the blocking pool and the answer body on the
// connection. A client that goes away or stops reading stops the synthesis.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <variant>
#include <string>
#include <vector>

#include <utility>  // before Asio, whose awaitable.hpp uses std::exchange

#include <boost/asio/awaitable.hpp>

#include "adapters/inbound/http-server/message.hpp"
#include "adapters/inbound/http-server/state.hpp"
#include "adapters/inbound/http-server/tts_request.hpp"
#include "core/application/engine/streaming.hpp"
#include "core/domain/text/karaoke.hpp"

namespace orvane::http {

// The lines between one producer on a blocking thread and the answer body, bounded by count and
// by bytes (one line longer than the byte bound still passes alone: an audio line of a long
// chunk cannot be split). Every line counts in the server's budget for answers waiting on their
// clients from its send until the receiver has written it. An audio line waits while the
// channel or the budget is full, letting the engine go meanwhile, so that no other synthesis
// waits for this stream's client. A stream the server ends says why in its last line (its head
// is sent: a line is the only way left to tell): when the client takes nothing for the send
// timeout meanwhile (the receiver reports what its client acknowledges, not only its finished
// writes, which a large send buffer spaces far apart), with the stall line after the lines
// queued, which a client that reads again still gets, while one that does not is cut off by the
// stream's write bound, which is longer; when the budget has no room within the room wait, with
// the busy line. The lines that come between audio lines (a chunk's units, the last line) are
// small and never wait: the audio line after them waits in their place, and an audio line is
// what can stop the synthesis.
class LineChannel {
 public:
  static constexpr std::size_t capacity = 64;
  static constexpr std::size_t byte_capacity = 4 << 20;

  LineChannel(const ServerLimits& limits, AnswerBudget& budget);

  // An audio line, sent once there is room; `engine`, the producer's lease (if any), lets
  // the engine go while the line waits and takes it again only once the line is sent. False
  // when the line cannot be sent: the receiver is gone, the stream has ended (with the stall
  // or the busy line), or the engine lock was poisoned while the line waited.
  // Lines stay in the C library's heap: mapped of their own, like whole answers, the first
  // audio of a stream came 15 % later.
  bool send(std::string line, EngineLease* engine = nullptr);
  // A line that never waits, bound or not; false once the receiver is gone or the stream has
  // ended.
  bool push(std::string line);
  // The producer is done; the body ends once the queued lines are taken.
  void close_sender();

  // Every queued line, waiting until there is one; none once the producer is done and
  // everything is taken, or once the receiver is gone.
  boost::asio::awaitable<std::vector<std::string>> receive();
  // The client took part of what the receiver wrote: a send waiting for room waits anew.
  void note_progress();
  // The receiver is done with lines it took, of `bytes` in all, written or not.
  void release(std::size_t bytes);
  // The answer body is dropped: queued lines go, every later send fails, and a receive
  // waiting for lines ends with none.
  void close_receiver();
  // True once the receiver is gone.
  bool receiver_gone();
  // The lines' part of the budget, for the connection that writes them.
  AnswerShare& share() { return share_; }

 private:
  bool has_room_for(std::size_t line_size) const;
  // Under the lock, which it may let go: to the receiver waiting for lines, or to the queue.
  void enqueue(std::string line, std::unique_lock<std::mutex>& lock);
  // Under the lock, with the line's bytes in the budget: false when the receiver is gone (the
  // bytes go back), true once the line is queued, none while it must wait for room.
  std::optional<bool> settle(std::string& line, std::unique_lock<std::mutex>& lock);
  // The waits of `send`, without the engine; `held` once the line's bytes are in the budget.
  bool wait_to_send(std::string& line, bool held);
  // The stream's last line, after those queued: every later send or push fails.
  void end_with(const std::string& last);

  std::mutex mutex_;
  std::condition_variable room_;
  std::deque<std::string> lines_;
  std::size_t queued_bytes_ = 0;
  std::uint64_t progress_ = 0;
  std::move_only_function<void(std::vector<std::string>)> waiting_receiver_;
  std::chrono::milliseconds send_timeout_;
  std::chrono::milliseconds room_wait_;
  std::string busy_line_;
  std::string stall_line_;
  bool sender_closed_ = false;
  bool receiver_gone_ = false;
  bool ended_ = false;  // by the stall or the busy line
  AnswerShare share_;
};

// The producer's handle: closes the sending side when it goes, whichever way it goes.
class LineSender {
 public:
  explicit LineSender(std::shared_ptr<LineChannel> channel) : channel_(std::move(channel)) {}
  LineSender(LineSender&&) noexcept = default;
  ~LineSender() {
    if (channel_) channel_->close_sender();
  }
  bool send(std::string line) const { return channel_->send(std::move(line), engine_); }
  bool push(std::string line) const { return channel_->push(std::move(line)); }
  // From now on an audio line that waits lets the engine go meanwhile; none, from then on
  // the engine is not held.
  void hold_engine(EngineLease* lease) { engine_ = lease; }

 private:
  std::shared_ptr<LineChannel> channel_;
  EngineLease* engine_ = nullptr;
};

// The fixed line of a poisoned engine lock, `type` before `message`.
inline constexpr std::string_view engine_lock_line = "{\"type\":\"error\",\"message\":\"engine lock\"}\n";

// Samples as 16-bit little-endian PCM (clamped, times 32767, ties to even) in Base64.
std::string pcm16_base64(std::span<const float> samples);

// One audio line; stop when it cannot be sent.
engine::StreamControl send_audio_event(const LineSender& sender, std::span<const float> samples,
                                       std::uint32_t sample_rate);
// One units line; a line that cannot be sent is dropped.
void send_units_event(const LineSender& sender, const std::vector<text::TimedUnit>& units);

// On the blocking pool, holding the engine lock through the lease while the engine runs, but
// not while an audio line waits for room, and not once a line could not be sent: the engine
// then stops without running again.
void stream_blocking(EngineLease lease, const HttpTtsRequest& request, const std::string& text, LineSender& sender);

// Runs `stream` on the pool with `sender`, which closes once the stream is done. A stream
// that fails abnormally (an exception) ends with an error line holding the task's text, as a
// whole synthesis is answered 500 with it, instead of ending silently after its last line.
boost::asio::awaitable<void> run_stream(BlockingPool& pool, LineSender sender,
                                        std::move_only_function<void(LineSender&)> stream);

// The checks of both synthesis routes, then the stream's turn (a slot, room in the answer
// budget and the engine) before the head: a client that closes or resets its connection
// meanwhile is dropped unmade, and a stream that finds no slot or no room is answered 503 as
// a whole synthesis is. Then the head, and the lines as they are made.
boost::asio::awaitable<Answer> handle_tts_stream(Request& request, const ServerContext& context);

}  // namespace orvane::http
