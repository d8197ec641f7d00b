#include "adapters/inbound/http-server/stream_route.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/common/digest.hpp"
#include "core/common/json_writer.hpp"
#include "core/domain/audio/wav.hpp"

namespace orvane::http {

namespace asio = boost::asio;

LineChannel::LineChannel(std::chrono::milliseconds send_timeout, AnswerBudget& budget)
    : send_timeout_(send_timeout), share_(budget) {}

bool LineChannel::has_room_for(std::size_t line_size) const {
  return lines_.size() < capacity && (lines_.empty() || queued_bytes_ + line_size <= byte_capacity);
}

bool LineChannel::send(std::string line, EngineLease* engine) {
  const std::size_t size = line.size();
  switch (share_.try_take(size)) {
    case AnswerShare::Take::taken: break;
    case AnswerShare::Take::closed: return false;
    case AnswerShare::Take::full: {
      bool taken = false;
      const auto wait = [&] { taken = share_.take(size); };
      if (engine == nullptr) {
        wait();
      } else if (!engine->release_while(wait)) {
        if (taken) share_.give_back(size);
        return false;
      }
      if (!taken) return false;
    }
  }
  std::unique_lock lock(mutex_);
  for (;;) {
    const std::uint64_t progress = progress_;
    const bool woken = room_.wait_for(lock, send_timeout_, [&] {
      return receiver_gone_ || has_room_for(size) || progress_ != progress;
    });
    if (!woken) break;
    if (receiver_gone_) {
      lock.unlock();
      share_.give_back(size);
      return false;
    }
    if (has_room_for(size)) {
      if (waiting_receiver_) {
        auto receiver = std::exchange(waiting_receiver_, nullptr);
        lock.unlock();
        std::vector<std::string> taken;
        taken.push_back(std::move(line));
        receiver(std::move(taken));
        return true;
      }
      queued_bytes_ += size;
      lines_.push_back(std::move(line));
      return true;
    }
    // The receiver is still writing what it took: wait anew.
  }
  // Full, and the receiver took nothing for the whole bound: the client stopped reading.
  // Give it up.
  receiver_gone_ = true;
  const std::size_t dropped = queued_bytes_ + size;
  lines_.clear();
  queued_bytes_ = 0;
  auto receiver = std::exchange(waiting_receiver_, nullptr);
  lock.unlock();
  share_.give_back(dropped);
  share_.close();
  if (receiver) receiver({});
  return false;
}

void LineChannel::note_progress() {
  {
    std::lock_guard lock(mutex_);
    ++progress_;
  }
  room_.notify_all();
  share_.note_progress();
}

void LineChannel::release(std::size_t bytes) { share_.give_back(bytes); }

void LineChannel::close_sender() {
  std::unique_lock lock(mutex_);
  sender_closed_ = true;
  if (waiting_receiver_ && lines_.empty()) {
    auto receiver = std::exchange(waiting_receiver_, nullptr);
    lock.unlock();
    receiver({});
  }
}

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
          room_.notify_all();
          deliver(std::move(taken));
          return;
        }
        waiting_receiver_ = std::move(deliver);
      },
      asio::use_awaitable);
}

std::string pcm16_base64(std::span<const float> samples) { return base64_encode(audio::encode_pcm16_le(samples)); }

namespace {

std::string line_of(const json::Value& event) { return json::dump_compact(event) + "\n"; }

}  // namespace

engine::StreamControl send_audio_event(const LineSender& sender, std::span<const float> samples,
                                       std::uint32_t sample_rate) {
  std::string line =
      line_of(json::Value{{"type", "audio"}, {"pcm_base64", pcm16_base64(samples)}, {"sample_rate", sample_rate}});
  return sender.send(std::move(line)) ? engine::StreamControl::go_on : engine::StreamControl::stop;
}

void send_units_event(const LineSender& sender, const std::vector<text::TimedUnit>& units) {
  (void)sender.send(line_of(json::Value{{"type", "units"}, {"units", text::timed_units_to_json(units)}}));
}

void stream_blocking(EngineLease lease, const HttpTtsRequest& request, const std::string& text, LineSender& sender) {
  EngineLease held = std::move(lease);
  if (held.poisoned()) {
    (void)sender.send(std::string(engine_lock_line));
    return;
  }
  sender.hold_engine(held);
  const engine::SynthOptions options = build_engine_options(request);
  auto summary = engine::synthesize_stream(held.engine(), text, options, [&](engine::SynthStreamEvent event) {
    if (auto* units = std::get_if<engine::StreamUnits>(&event)) {
      send_units_event(sender, units->units);
      return engine::StreamControl::go_on;
    }
    const auto& audio = std::get<engine::StreamAudio>(event);
    return send_audio_event(sender, audio.samples, audio.sample_rate);
  });
  std::string last = summary ? line_of(json::Value{{"type", "done"},
                                                   {"cancelled", summary->cancelled},
                                                   {"chunks", summary->chunks},
                                                   {"sample_rate", summary->sample_rate},
                                                   {"samples", summary->samples}})
                             : line_of(json::Value{{"type", "error"}, {"message", summary.error().text()}});
  (void)sender.send(std::move(last));
}

namespace {

// Waits for room in the budget and for the lock without a thread, then streams on the
// blocking pool; a client that has gone meanwhile costs no synthesis.
asio::awaitable<void> produce_lines(ServerContext context, AdmittedTtsRequest admitted, LineSender sender) {
  const std::function<bool()> receiver_gone = [&sender] { return sender.receiver_gone(); };
  const std::uint64_t place = context.state->answers.take_place();
  if (co_await wait_for_answer_room(context.state->answers, place, std::nullopt, receiver_gone) != RoomWait::room)
    co_return;
  EngineLease lease = co_await context.state->engine.acquire();
  if (sender.receiver_gone()) co_return;
  auto stream = [lease = std::move(lease), admitted = std::move(admitted), sender = std::move(sender)]() mutable {
    stream_blocking(std::move(lease), admitted.request, admitted.text, sender);
    return true;
  };
  (void)co_await run_blocking(*context.pool, std::move(stream));
  give_back_free_memory_when_idle(context, co_await asio::this_coro::executor);
}

}  // namespace

asio::awaitable<Answer> handle_tts_stream(Request& request, const ServerContext& context) {
  auto admitted = admit_tts_request(request, *context.state);
  if (!admitted) co_return std::move(admitted.error());
  if (request.client_gone()) co_return ClientGone{};
  admitted->request.speed = clamp_speed(admitted->request.speed);
  auto channel = std::make_shared<LineChannel>(context.limits.line_send_timeout, context.state->answers);
  asio::co_spawn(co_await asio::this_coro::executor, produce_lines(context, std::move(*admitted), LineSender(channel)),
                 asio::detached);

  Response head = make_response(bhttp::status::ok, "application/x-ndjson", {});
  head.set(bhttp::field::cache_control, "no-store");
  co_return StreamedAnswer{std::move(head), std::move(channel)};
}

}  // namespace orvane::http
