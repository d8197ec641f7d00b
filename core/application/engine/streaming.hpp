#pragma once
// Streamed synthesis: each chunk's timings and audio go to the caller's callback as soon as
// they exist. All audio, pauses included, passes a sink that fades the stream in, always
// holds back the newest 20 ms for the final fade-out, and stops when the callback says so.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "adapters/outbound/ort/model_session.hpp"
#include "core/application/engine/options.hpp"
#include "core/common/error.hpp"
#include "core/domain/text/karaoke.hpp"

namespace orvane::engine {

// One chunk's timed units, times counted from the start of the stream; comes before the
// chunk's audio.
struct StreamUnits {
  std::vector<text::TimedUnit> units;
};

// A run of samples, faded where the stream's fades apply.
struct StreamAudio {
  std::vector<float> samples;
  std::uint32_t sample_rate = 0;
};

using SynthStreamEvent = std::variant<StreamUnits, StreamAudio>;

// The callback's answer; only an audio event can stop the stream.
enum class StreamControl { go_on, stop };

// Called on the synthesizing thread, synchronously, in stream order.
using StreamCallback = std::function<StreamControl(SynthStreamEvent event)>;

struct StreamSummary {
  std::uint64_t chunks = 0;   // audio events the callback accepted
  std::uint64_t samples = 0;  // samples it accepted; after a stop, plus those held back
  std::uint32_t sample_rate = 0;
  bool cancelled = false;
};

struct StreamSink {
  std::vector<float> pending;
  StreamCallback callback;
  std::uint64_t emitted = 0;  // also the stream position of the next sample to deliver
  std::size_t fade_in_len = 1;
  std::size_t hold_len = 1;
  std::uint64_t deliveries = 0;
  std::uint32_t sample_rate = 0;
  bool stopped = false;

  // A sink fading in over 10 ms and holding back 20 ms at this rate.
  static StreamSink create(std::uint32_t sample_rate, StreamCallback callback);

  // Delivers everything but the newest `hold_len` samples, if anything.
  void push(std::span<const float> samples);
  // Fades out and delivers what is held back.
  StreamSummary finish() &&;
};

// One chunk of a stream: its samples and its timed units placed at `start_sample`. A chunk
// without tokens gives neither, without an error. A chunk of more than `max_chunk_tokens`
// tokens is spoken in pieces that follow one another without a pause.
struct ChunkResult {
  std::vector<float> samples;
  std::vector<text::TimedUnit> units;
};
Result<ChunkResult> synthesize_chunk(const ort::Engine& engine, const SynthOptions& options,
                                     std::string_view chunk, std::uint64_t start_sample);

// Refuses peak normalisation with "peak_normalize chưa hỗ trợ streaming" before anything else.
Result<StreamSummary> synthesize_stream(const ort::Engine& engine, std::string_view text,
                                        const SynthOptions& options, StreamCallback callback);

}  // namespace orvane::engine
