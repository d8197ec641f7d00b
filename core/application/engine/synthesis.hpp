#pragma once
// Blocking synthesis: a whole text to one finished signal, its WAV bytes and, when the model
// gives slot durations, its karaoke timing document.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "adapters/outbound/ort/model_session.hpp"
#include "core/application/engine/options.hpp"
#include "core/common/error.hpp"
#include "core/domain/text/karaoke.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::engine {

struct SynthOutput {
  std::vector<std::uint8_t> wav;
  std::vector<float> samples;  // exactly the samples in `wav`: fades and normalisation applied
  std::optional<text::KaraokeDocument> karaoke;
  std::uint32_t sample_rate = 0;
};

// The signal of a synthesis as it grows, chunk after chunk and pause after pause.
struct AudioAccumulator {
  std::vector<float> samples;
  std::vector<text::TimedUnit> units;
  SynthOptions options;
  std::uint64_t hop_length = 0;
  std::uint64_t total_samples = 0;  // the start position of the next chunk
  std::uint32_t sample_rate = 0;

  void push_chunk(std::vector<float> chunk_samples, std::span<const text::SyllableToken> tokens,
                  const std::optional<std::vector<std::int64_t>>& slot_durations);
  void push_silence(double seconds);
  // "Không có âm thanh nào được tạo" when nothing was appended.
  Result<SynthOutput> finish() &&;
};

// The samples of a chunk and the slot durations of its tokens, when the model gives them.
struct ChunkAudio {
  std::vector<float> samples;
  std::optional<std::vector<std::int64_t>> slot_durations;
};

// The acoustic model and the vocoder on the feature rows of one chunk, or of one piece of a
// chunk of more than `max_chunk_tokens` tokens.
Result<ChunkAudio> infer_chunk(const ort::Engine& engine, std::span<const text::FeatureRow> features, float gate,
                               const SynthOptions& options);

// Millisecond times of the tokens from their slot durations (1 + 5 × N frame counts): each
// unit's end is clamped to the chunk's end, empty spans give no unit. Never fails; a slot
// list of the wrong length or a sample rate of 0 gives no units.
std::vector<text::TimedUnit> build_timed_units(std::span<const text::SyllableToken> tokens,
                                               std::span<const std::int64_t> slot_durations,
                                               std::uint64_t hop_length, std::uint32_t sample_rate,
                                               std::uint64_t chunk_samples, std::uint64_t start_sample);

// Sample positions stop at the largest value rather than wrap.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

// A stop asked for through `stop` ends the synthesis before its next chunk (or piece of a
// chunk) with the error "cancelled"; the chunk in hand is finished first.
Result<SynthOutput> synthesize(const ort::Engine& engine, std::string_view text, const SynthOptions& options,
                               std::stop_token stop = {});

}  // namespace orvane::engine
