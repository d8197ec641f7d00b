/*
 * Carries a streamed synthesis from the blocking pool to the HTTP body as NDJSON lines.
 * handle_tts_stream admits the request, waits for a turn, spawns produce_lines detached and
 * returns the head together with the shared LineChannel. The producer runs stream_blocking through
 * run_stream, which pushes units lines, sends audio lines and ends with a done or error line. The
 * connection drains the channel through receive, note_progress and release. A line's bytes enter
 * the answer budget when it is sent and go back on release, on close_receiver for queued lines, or
 * when a line is refused.
 */
#include "adapters/inbound/http-server/stream_route.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fmt/format.h>

#include "core/common/digest.hpp"
#include "core/common/json_writer.hpp"
#include "core/domain/audio/wav.hpp"

namespace orvane::http {

namespace asio = boost::asio;

namespace {

// Each event becomes one compact JSON object plus a newline, which is one NDJSON line.
std::string line_of(const json::Value& event) { return json::dump_compact(event) + "\n"; }

std::string error_line(const std::string& message) {
  return line_of(json::Value{{"type", "error"}, {"message", message}});
}

// The timeout is rounded up to whole seconds, with 1 as the least: 200 ms gives 1 and 1500 ms
// gives 2.
std::string stall_text(std::chrono::milliseconds send_timeout) {
  return fmt::format("Máy chủ đã dừng luồng vì client không nhận dữ liệu nào trong {} giây",
                     whole_seconds(send_timeout));
}

}  // namespace

// Both ending lines are built once here, so end_with only has to copy them.
LineChannel::LineChannel(const ServerLimits& limits, AnswerBudget& budget)
    : send_timeout_(limits.line_send_timeout),
      room_wait_(limits.answer_room_wait),
      busy_line_(error_line(busy_text(limits))),
      stall_line_(error_line(stall_text(limits.line_send_timeout))),
      share_(budget) {}

// Two bounds apply: at most 64 lines, and 4 MiB of queued bytes. The byte bound is skipped on an
// empty queue, so an 8 MiB line passes alone, while a second line of almost 4 MiB waits behind a
// first one.
bool LineChannel::has_room_for(std::size_t line_size) const {
  return lines_.size() < capacity && (lines_.empty() || queued_bytes_ + line_size <= byte_capacity);
}

// A parked receiver gets the line directly, outside the lock, and queued_bytes_ is left as it is.
// The caller must not touch guarded state after this returns, because the lock may already be
// released.
void LineChannel::enqueue(std::string line, std::unique_lock<std::mutex>& lock) {
  if (waiting_receiver_) {
    auto receiver = std::exchange(waiting_receiver_, nullptr);
    lock.unlock();
    std::vector<std::string> taken;
    taken.push_back(std::move(line));
    receiver(std::move(taken));
    return;
  }
  queued_bytes_ += line.size();
  lines_.push_back(std::move(line));
}

// The fast path takes budget without waiting and then tries to queue while still holding the
// engine. Only a full budget or a full channel leads to wait_to_send. When a lease is set, that
// wait runs inside release_while, so the engine lock is dropped meanwhile. A closed budget fails
// at once.
bool LineChannel::send(std::string line, EngineLease* engine) {
  const std::size_t size = line.size();
  bool held = false;
  switch (share_.try_take(size)) {
    case AnswerShare::Take::taken: held = true; break;
    case AnswerShare::Take::closed: return false;
    case AnswerShare::Take::full: break;
  }
  if (held) {
    std::unique_lock lock(mutex_);
    if (const auto settled = settle(line, lock)) return *settled;
  }
  // The lambda captures the line by reference; wait_to_send moves it out only once it is queued.
  const auto wait = [&] { return wait_to_send(line, held); };
  return engine == nullptr ? wait() : engine->release_while(wait);
}

// The lock is released on both the false path and the true path. On nullopt it is still held, and
// the line's bytes stay in the budget for the caller's wait.
std::optional<bool> LineChannel::settle(std::string& line, std::unique_lock<std::mutex>& lock) {
  if (ended_ || receiver_gone_) {
    lock.unlock();
    share_.give_back(line.size());
    return false;
  }
  if (!has_room_for(line.size())) return std::nullopt;
  enqueue(std::move(line), lock);
  return true;
}

bool LineChannel::wait_to_send(std::string& line, bool held) {
  const std::size_t size = line.size();
  if (!held) {
    // Only a line not already in the budget waits here, up to room_wait_. On a full budget the
    // stream ends with the busy line.
    switch (share_.take(size, std::chrono::steady_clock::now() + room_wait_)) {
      case AnswerShare::Take::taken: break;
      case AnswerShare::Take::closed: return false;
      case AnswerShare::Take::full: end_with(busy_line_); return false;
    }
  }
  std::unique_lock lock(mutex_);
  // Each pass waits at most send_timeout_, but a change in progress_ starts a fresh wait. With a
  // 500 ms bound and progress every 100 ms, a send can wait past 900 ms and still succeed.
  for (;;) {
    if (const auto settled = settle(line, lock)) return *settled;
    // Waits anew while the receiver is still writing what it took.
    const std::uint64_t progress = progress_;
    const bool woken = room_.wait_for(lock, send_timeout_, [&] {
      // receiver_gone_ ends the wait as well, so that settle can return false and hand back the
      // bytes.
      return receiver_gone_ || has_room_for(size) || progress_ != progress;
    });
    // wait_for returns false only when the full timeout passed with the predicate still false.
    if (!woken) break;
  }
  // Full, and the client took nothing for the whole bound: it stopped reading.
  lock.unlock();
  share_.give_back(size);
  end_with(stall_line_);
  return false;
}

// hold takes budget regardless of limits, and capacity is not checked, so this line goes after all
// 64 queued lines. Setting ended_ makes every later send or push fail. A second ending, or one
// after the receiver has left, only returns its bytes.
void LineChannel::end_with(const std::string& last) {
  share_.hold(last.size());
  std::unique_lock lock(mutex_);
  if (ended_ || receiver_gone_) {
    lock.unlock();
    share_.give_back(last.size());
    return;
  }
  ended_ = true;
  enqueue(last, lock);
}

// Neither the budget limit nor has_room_for applies here, so units and done lines never block the
// producer.
bool LineChannel::push(std::string line) {
  const std::size_t size = line.size();
  share_.hold(size);
  std::unique_lock lock(mutex_);
  if (ended_ || receiver_gone_) {
    lock.unlock();
    share_.give_back(size);
    return false;
  }
  enqueue(std::move(line), lock);
  return true;
}

// The counter is raised under the lock so that a waiting sender's predicate sees it change and
// restarts its timeout.
void LineChannel::note_progress() {
  {
    std::lock_guard lock(mutex_);
    ++progress_;
  }
  room_.notify_all();
  share_.note_progress();
}

// Bytes stay in the budget after receive takes the lines, and leave only here, once the connection
// has finished with them.
void LineChannel::release(std::size_t bytes) { share_.give_back(bytes); }

// A parked receiver is woken with an empty vector, which ends the body. When lines are still
// queued, the next receive takes them first.
void LineChannel::close_sender() {
  std::unique_lock lock(mutex_);
  sender_closed_ = true;
  if (waiting_receiver_ && lines_.empty()) {
    auto receiver = std::exchange(waiting_receiver_, nullptr);
    lock.unlock();
    receiver({});
  }
}

// Queued bytes go back and the share is closed, so any later try_take or take reports closed.
// Waiting senders and a parked receiver are woken after the lock is released.
void LineChannel::close_receiver() {
  std::unique_lock lock(mutex_);
  receiver_gone_ = true;
  const std::size_t dropped = queued_bytes_;
  lines_.clear();
  queued_bytes_ = 0;
  auto receiver = std::exchange(waiting_receiver_, nullptr);
  lock.unlock();
  room_.notify_all();
  share_.give_back(dropped);
  share_.close();
  if (receiver) receiver({});
}

bool LineChannel::receiver_gone() {
  std::lock_guard lock(mutex_);
  return receiver_gone_;
}

// deliver posts to the handler's own executor, so the coroutine resumes there and not on the
// producer thread that calls enqueue. Every queued line is taken at once. When there is nothing to
// take and no end, the handler is parked as the single waiting receiver.
asio::awaitable<std::vector<std::string>> LineChannel::receive() {
  return asio::async_initiate<const asio::use_awaitable_t<>, void(std::vector<std::string>)>(
      [this](auto handler) {
        auto deliver = [handler = std::move(handler)](std::vector<std::string> lines) mutable {
          auto executor = asio::get_associated_executor(handler);
          asio::post(executor, [handler = std::move(handler), lines = std::move(lines)]() mutable {
            handler(std::move(lines));
          });
        };
        std::unique_lock lock(mutex_);
        if (!lines_.empty() || sender_closed_ || receiver_gone_) {
          std::vector<std::string> taken(std::make_move_iterator(lines_.begin()), std::make_move_iterator(lines_.end()));
          lines_.clear();
          queued_bytes_ = 0;
          lock.unlock();
          // Senders waiting for room are woken, since the queue is now empty.
          room_.notify_all();
          deliver(std::move(taken));
          return;
        }
        waiting_receiver_ = std::move(deliver);
      },
      asio::use_awaitable);
}

std::string pcm16_base64(std::span<const float> samples) { return base64_encode(audio::encode_pcm16_le(samples)); }

// A refused send maps to stop, which makes the engine end without running again.
engine::StreamControl send_audio_event(const LineSender& sender, std::span<const float> samples,
                                       std::uint32_t sample_rate) {
  std::string line =
      line_of(json::Value{{"type", "audio"}, {"pcm_base64", pcm16_base64(samples)}, {"sample_rate", sample_rate}});
  return sender.send(std::move(line)) ? engine::StreamControl::go_on : engine::StreamControl::stop;
}

void send_units_event(const LineSender& sender, const std::vector<text::TimedUnit>& units) {
  (void)sender.push(line_of(json::Value{{"type", "units"}, {"units", text::timed_units_to_json(units)}}));
}

// The lease lives in an inner scope, so it is destroyed, with the engine, before the final line is
// pushed. hold_engine is cleared before that scope ends, so the sender never keeps a pointer to a
// lease that is gone.
void stream_blocking(EngineLease lease, const HttpTtsRequest& request, const std::string& text, LineSender& sender) {
  std::string last;
  {
    EngineLease held = std::move(lease);
    if (held.poisoned()) {
      (void)sender.push(std::string(engine_lock_line));
      return;
    }
    sender.hold_engine(&held);
    const engine::SynthOptions options = build_engine_options(request);
    // After an audio line that cannot be sent the engine stops at once, without another
    // run: so a lease that let the engine go for good is never used again.
    auto summary = engine::synthesize_stream(held.engine(), text, options, [&](engine::SynthStreamEvent event) {
      if (auto* units = std::get_if<engine::StreamUnits>(&event)) {
        send_units_event(sender, units->units);
        return engine::StreamControl::go_on;
      }
      const auto& audio = std::get<engine::StreamAudio>(event);
      return send_audio_event(sender, audio.samples, audio.sample_rate);
    });
    sender.hold_engine(nullptr);
    // On success the done line carries the summary's counts; on failure, the error text.
    last = summary ? line_of(json::Value{{"type", "done"},
                                         {"cancelled", summary->cancelled},
                                         {"chunks", summary->chunks},
                                         {"sample_rate", summary->sample_rate},
                                         {"samples", summary->samples}})
                   : error_line(summary.error().text());
  }
  (void)sender.push(std::move(last));
}

asio::awaitable<void> run_stream(BlockingPool& pool, LineSender sender,
                                 std::move_only_function<void(LineSender&)> stream) {
  // work returns true only so that run_blocking has a value to report. An error result carries the
  // task's text and becomes the last line. sender is destroyed when this coroutine ends, which
  // closes the channel after that line.
  auto work = [&sender, stream = std::move(stream)]() mutable {
    stream(sender);
    return true;
  };
  const auto ended = co_await run_blocking(pool, std::move(work));
  if (!ended) (void)sender.push(error_line(ended.error()));
}

namespace {

// The stream on the blocking pool, with the engine its turn took; its slot goes once the
// synthesis has ended.
asio::awaitable<void> produce_lines(ServerContext context, EngineLease lease, [[maybe_unused]] StreamSlot slot,
                                    AdmittedTtsRequest admitted, LineSender sender) {
  // Named, not a temporary in the co_await expression: GCC 12 destroys such temporaries
  // twice.
  auto stream = [lease = std::move(lease), admitted = std::move(admitted)](LineSender& lines) mutable {
    stream_blocking(std::move(lease), admitted.request, admitted.text, lines);
  };
  co_await run_stream(*context.pool, std::move(sender), std::move(stream));
  give_back_free_memory_when_idle(context, co_await asio::this_coro::executor);
}

}  // namespace

asio::awaitable<Answer> handle_tts_stream(Request& request, const ServerContext& context) {
  auto admitted = admit_tts_request(request, *context.state);
  if (!admitted) co_return std::move(admitted.error());
  // For example, a speed of 3.0 becomes 2.0 here, before the turn is taken.
  admitted->request.speed = clamp_speed(admitted->request.speed);
  SynthesisTurn turn = co_await take_stream_turn(context, request.client_gone);
  switch (turn.outcome) {
    case RoomWait::room: break;
    case RoomWait::client_gone: co_return ClientGone{};
    case RoomWait::timed_out: co_return no_room_answer(context.limits);
  }
  auto channel = std::make_shared<LineChannel>(context.limits, context.state->answers);
  // The channel is shared: the producer holds it through the LineSender, and the answer holds it
  // through StreamedAnswer.
  auto producer = produce_lines(context, std::move(*turn.lease), std::move(*turn.slot), std::move(*admitted),
                                LineSender(channel));
  // Detached, so the producer runs on after this handler returns; the slot and the lease stay with
  // it.
  asio::co_spawn(co_await asio::this_coro::executor, std::move(producer), asio::detached);

  Response head = make_response(bhttp::status::ok, "application/x-ndjson", {});
  head.set(bhttp::field::cache_control, "no-store");
  co_return StreamedAnswer{std::move(head), std::move(channel)};
}

}  // namespace orvane::http
