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

// The lines between one producer on a blocking thread and the answer body, bounded by count
// and by bytes (one line longer than the byte bound still passes alone: an audio line of a
// long chunk cannot be split). A send waits while the channel is full; when the receiver
// makes no progress for `send_timeout` meanwhile, the send gives the receiver up, exactly as
// if it had gone. Every line counts in the server's budget for answers waiting on their
// clients from its send until the receiver has written it, and a send waits for room there
// too, letting the engine go meanwhile: a line is never dropped while its stream goes on, and
// no other synthesis waits for it.
class LineChannel {
 public:
  static constexpr std::size_t capacity = 64;
  static constexpr std::size_t byte_capacity = 4 << 20;

  LineChannel(std::chrono::milliseconds send_timeout, AnswerBudget& budget);

  // False when the line cannot be sent: the receiver is gone, or took nothing too long, or
  // the engine lock was poisoned while `engine` (the producer's lease, if any) let it go to
  // wait for room in the budget. Lines stay in the C library's heap: mapped of their own,
  // like whole answers, the first audio of a stream came 15 % later.
  bool send(std::string line, EngineLease* engine = nullptr);
  // The producer is done; the body ends once the queued lines are taken.
  void close_sender();

  // Every queued line, waiting until there is one; none once the producer is done and
  // everything is taken, or once the receiver is gone.
  boost::asio::awaitable<std::vector<std::string>> receive();
  // The receiver has written part of what it took: a send waiting for room waits anew.
  void note_progress();
  // The receiver is done with lines it took, of `bytes` in all, written or not.
  void release(std::size_t bytes);
  // The answer body is dropped: queued lines go, every later send fails, and a receive
  // waiting for lines ends with none.
  void close_receiver();
  // True once the receiver is gone, by its own hand or by a send that found no room.
  bool receiver_gone();
  // The lines' part of the budget, for the connection that writes them.
  AnswerShare& share() { return share_; }

 private:
  bool has_room_for(std::size_t line_size) const;

  std::mutex mutex_;
  std::condition_variable room_;
  std::deque<std::string> lines_;
  std::size_t queued_bytes_ = 0;
  std::uint64_t progress_ = 0;
  std::move_only_function<void(std::vector<std::string>)> waiting_receiver_;
  std::chrono::milliseconds send_timeout_;
  bool sender_closed_ = false;
  bool receiver_gone_ = false;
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
  // From now on a send that waits for room in the budget lets the engine go meanwhile.
  void hold_engine(EngineLease& lease) { engine_ = &lease; }
  // True once the receiver is gone: nothing more is worth making.
  bool receiver_gone() const { return channel_->receiver_gone(); }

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

// On the blocking pool, holding the engine lock through the lease for the whole stream but
// while a line waits for room in the answer budget.
void stream_blocking(EngineLease lease, const HttpTtsRequest& request, const std::string& text, LineSender& sender);

// The checks of both synthesis routes, then the answer at once while the synthesis waits for
// room in the answer budget and for the engine lock on its own; a stream whose client has
// gone meanwhile is dropped unmade.
boost::asio::awaitable<Answer> handle_tts_stream(Request& request, const ServerContext& context);

}  // namespace orvane::http
