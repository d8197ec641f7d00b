#include "core/application/engine/streaming.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

#include "core/application/engine/synthesis.hpp"

namespace orvane::engine {

StreamSink StreamSink::create(std::uint32_t sample_rate, StreamCallback callback) {
  StreamSink sink;
  sink.callback = std::move(callback);
  sink.fade_in_len = std::max<std::size_t>(sample_rate / 100, 1);
  sink.hold_len = std::max<std::size_t>(sample_rate / 50, 1);
  sink.sample_rate = sample_rate;
  return sink;
}

void StreamSink::push(std::span<const float> samples) {
  if (stopped) return;
  const std::size_t total = pending.size() + samples.size();
  if (total <= hold_len) {
    pending.insert(pending.end(), samples.begin(), samples.end());
    return;
  }
  // The delivered part is copied once, straight from the held-back samples and the new ones;
  // only the newest hold_len samples stay behind.
  const std::size_t taken_count = total - hold_len;
  const auto from_pending = static_cast<std::ptrdiff_t>(std::min(pending.size(), taken_count));
  const auto from_samples = static_cast<std::ptrdiff_t>(taken_count) - from_pending;
  std::vector<float> taken;
  taken.reserve(taken_count);
  taken.insert(taken.end(), pending.begin(), pending.begin() + from_pending);
  taken.insert(taken.end(), samples.begin(), samples.begin() + from_samples);
  pending.erase(pending.begin(), pending.begin() + from_pending);
  pending.insert(pending.end(), samples.begin() + from_samples, samples.end());
  // The fade-in ramp runs over stream positions, across pushes.
  if (fade_in_len >= 2 && emitted < fade_in_len) {
    const auto ramp_end = static_cast<std::size_t>(std::min<std::uint64_t>(fade_in_len - emitted, taken.size()));
    const auto divisor = static_cast<float>(fade_in_len - 1);
    for (std::size_t i = 0; i < ramp_end; ++i) taken[i] *= static_cast<float>(emitted + i) / divisor;
  }
  if (callback(StreamAudio{std::move(taken), sample_rate}) == StreamControl::stop) {
    stopped = true;
    return;
  }
  emitted += taken_count;
  ++deliveries;
}

StreamSummary StreamSink::finish() && {
  if (stopped) return StreamSummary{deliveries, emitted + pending.size(), sample_rate, true};
  bool cancelled = false;
  if (!pending.empty()) {
    const std::size_t ramp = std::min(hold_len, pending.size());
    if (ramp >= 2) {
      const std::size_t start = pending.size() - ramp;
      const auto divisor = static_cast<float>(ramp - 1);
      for (std::size_t i = 0; i < ramp; ++i) pending[start + i] *= 1.0f - static_cast<float>(i) / divisor;
    }
    const std::size_t count = pending.size();
    if (callback(StreamAudio{std::move(pending), sample_rate}) == StreamControl::stop) {
      cancelled = true;
    } else {
      emitted += count;
      ++deliveries;
    }
  }
  return StreamSummary{deliveries, emitted, sample_rate, cancelled};
}

namespace {

// What a chunk hands on piece by piece; false stops the chunk after that piece.
using PieceTaker = std::function<bool(ChunkResult piece)>;

// The tokens of a chunk spoken piece by piece (no piece holds more than `max_chunk_tokens`
// tokens), each piece's units placed right after the samples of the piece before it, from
// `start_sample` on. No tokens give no piece.
Result<void> speak_tokens(const ort::Engine& engine, const SynthOptions& options,
                          std::span<const text::SyllableToken> tokens, std::span<const text::FeatureRow> features,
                          std::uint64_t start_sample, const PieceTaker& take) {
  for (const TokenPiece& piece : token_pieces(tokens.size())) {
    const std::size_t length = piece.end - piece.begin;
    auto audio = infer_chunk(engine, features.subspan(piece.begin, length), chunk_gate(options), options);
    if (!audio) return std::unexpected(std::move(audio.error()));
    ChunkResult result;
    if (audio->slot_durations) {
      result.units = build_timed_units(tokens.subspan(piece.begin, length), *audio->slot_durations,
                                       engine.info.hop_length, engine.info.sample_rate, audio->samples.size(),
                                       start_sample);
    }
    start_sample = saturating_add(start_sample, audio->samples.size());
    result.samples = std::move(audio->samples);
    if (!take(std::move(result))) break;
  }
  return {};
}

}  // namespace

Result<ChunkResult> synthesize_chunk(const ort::Engine& engine, const SynthOptions& options,
                                     std::string_view chunk, std::uint64_t start_sample) {
  const std::vector<text::SyllableToken> tokens = options.frontend.process(chunk);
  ChunkResult whole;
  auto spoken = speak_tokens(engine, options, tokens, encode_tokens(tokens), start_sample, [&whole](ChunkResult piece) {
    whole.samples.insert(whole.samples.end(), piece.samples.begin(), piece.samples.end());
    whole.units.insert(whole.units.end(), std::make_move_iterator(piece.units.begin()),
                       std::make_move_iterator(piece.units.end()));
    return true;
  });
  if (!spoken) return std::unexpected(std::move(spoken.error()));
  return whole;
}

Result<StreamSummary> synthesize_stream(const ort::Engine& engine, std::string_view text,
                                        const SynthOptions& options, StreamCallback callback) {
  if (options.peak_normalize) return fail("peak_normalize chưa hỗ trợ streaming");
  auto session = SynthSession::create(text, options);
  if (!session) return std::unexpected(std::move(session.error()));

  const std::uint32_t sample_rate = engine.info.sample_rate;
  StreamSink sink = StreamSink::create(sample_rate, std::move(callback));
  std::uint64_t total_samples = 0;
  // Unlike the blocking synthesis, a chunk without tokens keeps its pause here.
  // A stop during the previous pause ends the stream here: no chunk is planned or synthesized
  // for a callback that will not take its audio.
  while (!sink.stopped) {
    const std::optional<ChunkPlan> plan = session->next_any_chunk();
    if (!plan) break;
    // Each piece of a long chunk goes out as soon as it exists, its units before its audio.
    auto spoken = speak_tokens(engine, session->options, plan->tokens, plan->features, total_samples,
                               [&](ChunkResult piece) {
                                 if (!piece.units.empty()) sink.callback(StreamUnits{std::move(piece.units)});
                                 total_samples = saturating_add(total_samples, piece.samples.size());
                                 sink.push(piece.samples);
                                 return !sink.stopped;
                               });
    if (!spoken) return std::unexpected(std::move(spoken.error()));
    if (sink.stopped) break;
    const std::size_t pause = pause_sample_count(plan->pause_after, sample_rate);
    if (pause > 0) {
      sink.push(std::vector<float>(pause, 0.0f));
      total_samples = saturating_add(total_samples, pause);
    }
  }
  return std::move(sink).finish();
}

}  // namespace orvane::engine
