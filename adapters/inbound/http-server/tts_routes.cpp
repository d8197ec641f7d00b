/*
 * Serves the whole-synthesis route. A request passes the gate, then waits for a synthesis turn
 * that brings both room in the answer budget and an engine lease. The synthesis then runs on the
 * blocking pool, where the lease keeps the engine lock held while the audio is made and the answer
 * built. The answer body is counted in the shared budget before the lease goes back, and the
 * coroutine returns it, or a 4xx refusal, a 503 or a 500.
 */
#include "adapters/inbound/http-server/tts_routes.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "core/common/digest.hpp"
#include "core/common/json_writer.hpp"
#include "core/domain/text/karaoke.hpp"

namespace orvane::http {

Result<engine::SynthOutput> synthesize_blocking(const EngineLease& lease, const HttpTtsRequest& request,
                                                const std::string& text) {
  // Checked before the options are built, so a poisoned lock answers at once without touching the
  // engine.
  if (lease.poisoned()) return fail("engine lock");
  const engine::SynthOptions options = build_engine_options(request);
  return engine::synthesize(lease.engine(), text, options);
}

void add_audio_seconds_header(Response& response, double seconds) {
  response.set("x-audio-seconds", fmt::format("{:.2f}", seconds));
}

namespace {

// The WAV goes in as Base64. The karaoke document and its three subtitle renderings, SRT, VTT and
// karaoke VTT, all come from the same document.
std::string karaoke_response_json(const engine::SynthOutput& output, const text::KaraokeDocument& karaoke) {
  json::Writer writer(json::Style::compact);
  writer.begin_object()
      .member("sample_rate", output.sample_rate)
      .member("duration_ms", karaoke.duration_ms)
      .member("audio_base64", base64_encode(output.wav));
  text::write_karaoke_json_field("karaoke", karaoke, writer);
  writer.member("srt", text::render_srt(karaoke))
      .member("vtt", text::render_vtt(karaoke))
      .member("vtt_karaoke", text::render_vtt_karaoke(karaoke))
      .end_object();
  return writer.take();
}

}  // namespace

CountedResponse synthesis_answer(const engine::SynthOutput& output, bool karaoke) {
  if (karaoke) {
    // Karaoke asked for without timings answers 422 rather than falling back to the plain WAV.
    if (!output.karaoke)
      return counted_answer(plain_text(bhttp::status::unprocessable_entity, "model không xuất timing (slot_durations)"));
    return counted_answer(json_answer(karaoke_response_json(output, *output.karaoke)));
  }
  // The WAV bytes are copied into the body and the share is left null; the caller counts the body
  // in the budget.
  CountedResponse answer{make_response(bhttp::status::ok, "audio/wav", {}),
                         AnswerText(output.wav.begin(), output.wav.end()), nullptr};
  answer.head.content_length(answer.body.size());
  answer.head.set(bhttp::field::cache_control, "no-store");
  // For example, 36000 samples at 24000 Hz give 1.5 seconds, sent as "1.50".
  add_audio_seconds_header(answer.head, static_cast<double>(output.samples.size()) /
                                            static_cast<double>(output.sample_rate));
  return answer;
}

namespace {

// The synthesis and its answer under the engine lock, the answer held in the budget at once:
// room was found before the engine was taken, so while answers that nobody takes fill the
// budget the next synthesis waits for room without holding the engine.
CountedResponse answer_under_lock(EngineLease lease, const AdmittedTtsRequest& admitted, AnswerBudget& budget) {
  // Kept in an optional so the catch below can release the lease before the exception goes on.
  std::optional<EngineLease> held(std::move(lease));
  CountedResponse answer;
  {
    auto output = synthesize_blocking(*held, admitted.request, admitted.text);
    try {
      // An engine failure turns into a 500 with its text; only an exception from building the
      // answer reaches the catch.
      answer = output ? synthesis_answer(*output, admitted.request.karaoke)
                      : counted_answer(plain_text(bhttp::status::internal_server_error, output.error().text()));
    } catch (...) {
      held.reset();  // building the answer failed, not the engine: the lock goes unpoisoned
      throw;
    }
  }
  // The body size is held while the lease is still alive; the lease is released only when the
  // function returns.
  answer.share = std::make_unique<AnswerShare>(budget);
  answer.share->hold(answer.body.size());
  return answer;
}

}  // namespace

boost::asio::awaitable<Answer> handle_tts(Request& request, const ServerContext& context) {
  auto admitted = admit_tts_request(request, *context.state);
  if (!admitted) co_return std::move(admitted.error());
  // Speed is clamped once here, before the wait and the synthesis.
  admitted->request.speed = clamp_speed(admitted->request.speed);
  SynthesisTurn turn = co_await take_synthesis_turn(context, request.client_gone);
  switch (turn.outcome) {
    case RoomWait::room: break;
    case RoomWait::client_gone: co_return ClientGone{};
    case RoomWait::timed_out: co_return no_room_answer(context.limits);
  }
  // Named, not a temporary in the co_await expression: GCC 12 destroys such temporaries
  // twice.
  auto synthesis = [lease = std::move(*turn.lease), admitted = std::move(*admitted), state = context.state]() mutable {
    return answer_under_lock(std::move(lease), admitted, state->answers);
  };
  // The lambda owns the lease and the admitted request, so both survive the move to the pool
  // thread.
  auto answer = co_await run_blocking(*context.pool, std::move(synthesis));
  give_back_free_memory_when_idle(context, co_await boost::asio::this_coro::executor);
  // A failure of the pool task itself answers 500 with its text.
  if (!answer) co_return plain_text(bhttp::status::internal_server_error, std::move(answer.error()));
  co_return std::move(*answer);
}

}  // namespace orvane::http
