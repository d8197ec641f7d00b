#pragma once
// The two model runs of one chunk: the acoustic model turns feature rows into a mel
// spectrogram (and slot durations when it gives them), the vocoder turns the sharpened mel
// spectrogram into a spectrum that the inverse STFT turns into samples.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "adapters/outbound/ort/model_session.hpp"
#include "core/common/error.hpp"
#include "core/domain/text/vocab.hpp"

namespace orvane::engine {

struct AcousticOutput {
  // frames × n_mels, frame-major, where the acoustic run left them (in `run`), not copied.
  std::span<const float> mel;
  ort::RunOutputs run;
  std::size_t frames = 0;
  std::size_t n_mels = 0;
  std::optional<std::vector<std::int64_t>> slot_durations;
  std::optional<std::vector<std::int64_t>> durations;
};

Result<AcousticOutput> run_acoustic(const ort::Engine& engine, std::span<const text::FeatureRow> features,
                                    float speed, float gate);

// Samples at the model's sample rate.
Result<std::vector<float>> run_vocoder(const ort::Engine& engine, const AcousticOutput& acoustic, float alpha);

// An optional output as a flat list of signed 64-bit integers: none when the model has no
// such output, "đọc slot_durations: {}" / "đọc durations: {}" when it is of another type.
Result<std::optional<std::vector<std::int64_t>>> read_slot_durations_output(const OrtValue* output);
Result<std::optional<std::vector<std::int64_t>>> read_durations_output(const OrtValue* output);

std::string_view mel_length_error_message();

// Time spent inside the runtime's session runs on the calling thread, and their number,
// since the thread started; what the rest of a synthesis costs is wall time minus this.
struct RuntimeRunStats {
  std::chrono::nanoseconds run_time{0};
  std::uint64_t runs = 0;
};
RuntimeRunStats runtime_run_stats();

}  // namespace orvane::engine
