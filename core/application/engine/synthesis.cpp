/*
 * Turns a text's chunk plans into one finished signal. synthesize walks the session's chunks and
 * runs each piece through the acoustic model and the vocoder. It appends the samples, the timed
 * units and each chunk's pause to an AudioAccumulator, whose finish post-processes the signal,
 * builds the karaoke document and encodes the WAV. Timed units come from the acoustic model's slot
 * durations, which are turned from frames into stream sample positions and then into milliseconds.
 * Position arithmetic saturates at the 64-bit maximum instead of wrapping.
 */
#include "core/application/engine/synthesis.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/application/engine/inference.hpp"
#include "core/domain/audio/dsp.hpp"
#include "core/domain/audio/wav.hpp"

namespace orvane::engine {

namespace {

constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();
// −3 dBFS is a peak of 10^(−3/20) ≈ 0.708, used only when normalisation is on.
constexpr float output_peak_dbfs = -3.0f;

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  // a == 0 gives 0 without dividing by zero; otherwise b > max / a means a × b would overflow.
  return a != 0 && b > u64_max / a ? u64_max : a * b;
}

// ⌊sample × 1000 / rate⌋ without overflow for any position; rate must not be 0.
std::uint64_t sample_to_ms(std::uint64_t sample, std::uint32_t rate) {
  // Whole seconds times 1000, plus the milliseconds of the remainder. The remainder is below rate,
  // so remainder × 1000 stays below 2^42. Example: 2560 samples at 24000 Hz give 0 + 2560000 /
  // 24000 = 106.
  return saturating_add(saturating_mul(sample / rate, 1000), sample % rate * 1000 / rate);
}

}  // namespace

std::vector<text::TimedUnit> build_timed_units(std::span<const text::SyllableToken> tokens,
                                               std::span<const std::int64_t> slot_durations,
                                               std::uint64_t hop_length, std::uint32_t sample_rate,
                                               std::uint64_t chunk_samples, std::uint64_t start_sample) {
  std::vector<text::TimedUnit> units;
  // Layout of the slots: one lead-in count, then for token i four sounding counts at 5i+1 to 5i+4
  // and the gap after it at 5i+5.
  if (tokens.empty() || sample_rate == 0 || slot_durations.size() != 1 + 5 * tokens.size()) return units;
  const auto slot = [&](std::size_t index) {
    // Negative counts are read as 0 frames.
    return static_cast<std::uint64_t>(std::max<std::int64_t>(slot_durations[index], 0));
  };
  const std::uint64_t chunk_end = saturating_add(start_sample, chunk_samples);
  const auto position = [&](std::uint64_t frames) {
    // Frames become samples through hop_length, offset by where this chunk starts in the stream.
    return saturating_add(start_sample, saturating_mul(hop_length, frames));
  };
  // The lead-in frames lie before the first token's start.
  std::uint64_t cursor = slot(0);
  for (std::size_t first = 0; first < tokens.size();) {
    // The tokens read from one written word make one unit, from the first one's start to the
    // last one's end; the gaps between them lie within the word.
    std::size_t last = first;
    while (last + 1 < tokens.size() && tokens[last + 1].continues_word) ++last;
    const std::uint64_t start = position(cursor);
    std::optional<std::string> punctuation;
    for (std::size_t i = first; i <= last; ++i) {
      // Slot 5i is the gap after token i − 1, so the gaps between tokens of one word fall inside
      // the unit.
      if (i != first) cursor = saturating_add(cursor, slot(5 * i));
      for (std::size_t part = 1; part <= 4; ++part) cursor = saturating_add(cursor, slot(5 * i + part));
      // Every part's marks stay, in order: those before a text's first word hang on its first part.
      if (!tokens[i].punctuation) continue;
      if (punctuation) {
        *punctuation += *tokens[i].punctuation;
      } else {
        punctuation = tokens[i].punctuation;
      }
    }
    // A unit running past the chunk's samples is cut at the chunk end. One starting at or after
    // that end gets start ≥ end and is dropped below.
    const std::uint64_t end = std::min(chunk_end, position(cursor));
    // The gap after the word's last token moves the cursor on but lies outside the unit. Example:
    // slots {2,1,1,1,1,3,…} at hop 100, rate 1000 and start 5000 give 5200–5600 ms, and the next
    // token starts at 5900.
    cursor = saturating_add(cursor, slot(5 * last + 5));
    const text::SyllableToken& token = tokens[last];
    // The marks before the first part's word begin the unit's marks; those that open the next
    // word end them.
    const std::size_t leading_marks = tokens[first].leading_marks;
    first = last + 1;
    // first and cursor have already moved past this word, so skipping it leaves later units in
    // place; its punctuation is dropped with it.
    if (start >= end) continue;
    text::TimedUnit unit;
    // The text comes from the word's last token, or from its normalized form when the written text
    // is empty.
    unit.text = token.text.empty() ? token.normalized : token.text;
    unit.start_ms = sample_to_ms(start, sample_rate);
    unit.end_ms = sample_to_ms(end, sample_rate);
    unit.kind = text::TimedUnitKind::syllable;
    unit.punctuation = std::move(punctuation);
    unit.sentence_end = token.sentence_end;
    unit.phrase_end = token.phrase_end;
    unit.leading_marks = leading_marks;
    unit.opening_marks = token.opening_marks;
    units.push_back(std::move(unit));
  }
  return units;
}

void AudioAccumulator::push_chunk(std::vector<float> chunk_samples,
                                  std::span<const text::SyllableToken> tokens,
                                  const std::optional<std::vector<std::int64_t>>& slot_durations) {
  if (slot_durations) {
    std::vector<text::TimedUnit> chunk_units =
        build_timed_units(tokens, *slot_durations, hop_length, sample_rate, chunk_samples.size(), total_samples);
    units.insert(units.end(), std::make_move_iterator(chunk_units.begin()),
                 std::make_move_iterator(chunk_units.end()));
  }
  total_samples = saturating_add(total_samples, chunk_samples.size());
  // The first chunk becomes the signal as it is: a long chunk is not copied once more.
  if (samples.empty()) {
    samples = std::move(chunk_samples);
  } else {
    samples.insert(samples.end(), chunk_samples.begin(), chunk_samples.end());
  }
}

void AudioAccumulator::push_silence(double seconds) {
  // A pause that rounds to no samples adds nothing. Otherwise zeros are appended and counted in
  // total_samples, as a chunk's samples are.
  const std::size_t count = pause_sample_count(seconds, sample_rate);
  if (count == 0) return;
  samples.resize(samples.size() + count, 0.0f);
  total_samples = saturating_add(total_samples, count);
}

Result<SynthOutput> AudioAccumulator::finish() && {
  // Checked on the raw signal, so appended silence alone already counts as samples here.
  if (samples.empty()) return fail("Không có âm thanh nào được tạo");
  SynthOutput output;
  output.sample_rate = sample_rate;
  output.samples =
      audio::post_process_audio(std::move(samples), sample_rate, options.peak_normalize, output_peak_dbfs);
  if (!units.empty()) {
    // The duration is taken from the post-processed signal; a sample rate of 0 is raised to 1 only
    // to keep the division valid.
    const std::uint64_t duration_ms = sample_to_ms(output.samples.size(), std::max<std::uint32_t>(sample_rate, 1));
    output.karaoke =
        text::build_karaoke_document(std::move(units), sample_rate, duration_ms, text::karaoke_line_chars);
  }
  // The WAV is encoded from the same processed samples that are kept in output.samples.
  auto wav = audio::encode_wav_pcm16(output.samples, sample_rate);
  if (!wav) return std::unexpected(std::move(wav.error()));
  output.wav = std::move(*wav);
  return output;
}

Result<ChunkAudio> infer_chunk(const ort::Engine& engine, std::span<const text::FeatureRow> features, float gate,
                               const SynthOptions& options) {
  auto acoustic = run_acoustic(engine, features, options.speed, gate);
  if (!acoustic) return std::unexpected(std::move(acoustic.error()));
  auto samples = run_vocoder(engine, *acoustic, options.alpha);
  if (!samples) return std::unexpected(std::move(samples.error()));
  // slot_durations is moved out only after the vocoder has used the acoustic result.
  return ChunkAudio{std::move(*samples), std::move(acoustic->slot_durations)};
}

Result<SynthOutput> synthesize(const ort::Engine& engine, std::string_view text, const SynthOptions& options,
                               std::stop_token stop) {
  // Session errors such as empty text or a max_chars of 0 are returned before any model run.
  auto session = SynthSession::create(text, options);
  if (!session) return std::unexpected(std::move(session.error()));
  AudioAccumulator accumulator;
  accumulator.options = options;
  accumulator.hop_length = engine.info.hop_length;
  accumulator.sample_rate = engine.info.sample_rate;
  while (std::optional<ChunkPlan> plan = session->next_chunk()) {
    // Each piece is timed from where the one before it ended: no pause lies between them.
    for (const TokenPiece& piece : token_pieces(plan->tokens.size())) {
      // A stop raised before the call ends it here, with no model run at all.
      if (stop.stop_requested()) return fail("cancelled");
      const std::size_t length = piece.end - piece.begin;
      auto audio = infer_chunk(engine, std::span(plan->features).subspan(piece.begin, length), plan->gate,
                               session->options);
      if (!audio) return std::unexpected(std::move(audio.error()));
      accumulator.push_chunk(std::move(audio->samples), std::span(plan->tokens).subspan(piece.begin, length),
                             audio->slot_durations);
    }
    // The pause is appended once per chunk, after all of its pieces.
    accumulator.push_silence(plan->pause_after);
  }
  return std::move(accumulator).finish();
}

}  // namespace orvane::engine
