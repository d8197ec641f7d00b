/*
 * Runs the two neural stages of synthesis through the ONNX Runtime wrapper. run_acoustic packs
 * feature rows into an int64 tensor alongside speed and gate scalars, runs the acoustic session,
 * and checks the mel output's shape against its length. run_vocoder sharpens that mel grid into
 * the vocoder's input, runs the vocoder, and turns the real and imaginary spectrum into samples
 * with an inverse STFT. Both stages go through timed_run, which adds each run's time and count to
 * per-thread stats.
 */
#include "core/application/engine/inference.hpp"

#include <fmt/format.h>

#include <limits>
#include <utility>

#include "core/domain/audio/dsp.hpp"

namespace orvane::engine {

namespace {

// Because it is thread_local, each thread sums its own totals and runtime_run_stats returns the
// calling thread's copy; nothing here resets them.
thread_local RuntimeRunStats run_stats;

// One session run, timed with the monotonic clock.
Result<ort::RunOutputs> timed_run(const ort::ModelSession& session, std::span<const ort::Tensor> inputs) {
  const auto started = std::chrono::steady_clock::now();
  auto outputs = ort::run_session(session, inputs);
  // Time and count are added even when the run fails, so runs counts attempts, not successes.
  run_stats.run_time += std::chrono::steady_clock::now() - started;
  ++run_stats.runs;
  return outputs;
}

Result<std::optional<std::vector<std::int64_t>>> read_optional_int64_output(const OrtValue* output,
                                                                           std::string_view prefix) {
  // A missing output yields an empty optional rather than an error; only an output that is present
  // but unreadable fails, with the given prefix.
  if (output == nullptr) return std::optional<std::vector<std::int64_t>>();
  auto data = ort::read_int64_tensor(*output);
  if (!data) return fail_prefixed(prefix, data.error());
  return std::optional<std::vector<std::int64_t>>(std::move(data->values));
}

// rows × cols when both fit a signed 64-bit shape and their product fits a size.
std::optional<std::size_t> grid_size(std::int64_t rows, std::int64_t cols) {
  // Negative dimensions are refused. When c is zero the product is zero and the overflow test is
  // skipped; otherwise r above max/c would wrap and is refused. For example 100 rows by 80 cols
  // gives 8000.
  if (rows < 0 || cols < 0) return std::nullopt;
  const auto r = static_cast<std::size_t>(rows);
  const auto c = static_cast<std::size_t>(cols);
  if (c != 0 && r > std::numeric_limits<std::size_t>::max() / c) return std::nullopt;
  return r * c;
}

}  // namespace

std::string_view mel_length_error_message() { return "mel data length không khớp shape"; }

RuntimeRunStats runtime_run_stats() { return run_stats; }

Result<std::optional<std::vector<std::int64_t>>> read_slot_durations_output(const OrtValue* output) {
  return read_optional_int64_output(output, "đọc slot_durations: ");
}

Result<std::optional<std::vector<std::int64_t>>> read_durations_output(const OrtValue* output) {
  return read_optional_int64_output(output, "đọc durations: ");
}

Result<AcousticOutput> run_acoustic(const ort::Engine& engine, std::span<const text::FeatureRow> features,
                                    float speed, float gate) {
  if (features.empty()) return fail("không có âm tiết");
  std::vector<std::int64_t> ids;
  // The shape below assumes each row supplies exactly 7 ids, laid out row after row; for example 3
  // rows give 21 ids and shape {1, 3, 7}.
  ids.reserve(features.size() * 7);
  for (const text::FeatureRow& row : features) ids.insert(ids.end(), row.begin(), row.end());
  const std::int64_t features_shape[] = {1, static_cast<std::int64_t>(features.size()), 7};
  const std::int64_t scalar_shape[] = {1};

  std::vector<ort::Tensor> inputs;
  inputs.reserve(3);
  auto features_tensor = ort::make_int64_tensor(features_shape, ids);
  if (!features_tensor) return fail_prefixed("tạo tensor features: ", features_tensor.error());
  inputs.push_back(std::move(*features_tensor));
  auto speed_tensor = ort::make_float_tensor(scalar_shape, std::span<const float>(&speed, 1));
  if (!speed_tensor) return fail_prefixed("tạo tensor speed: ", speed_tensor.error());
  inputs.push_back(std::move(*speed_tensor));
  auto gate_tensor = ort::make_float_tensor(scalar_shape, std::span<const float>(&gate, 1));
  if (!gate_tensor) return fail_prefixed("tạo tensor gate: ", gate_tensor.error());
  inputs.push_back(std::move(*gate_tensor));

  // The inputs go to the session in the order features, speed, gate.
  auto outputs = timed_run(engine.acoustic_session, inputs);
  if (!outputs) return fail_prefixed("chạy acoustic: ", outputs.error());

  const OrtValue* mel_output = outputs->find("mel");
  if (mel_output == nullptr) return fail("acoustic thiếu output mel");
  auto mel = ort::view_float_tensor(*mel_output);
  if (!mel) return fail_prefixed("đọc mel: ", mel.error());
  // The mel must be three-dimensional with batch 1, and rows × cols must equal the flat length;
  // otherwise the shared length message is returned.
  if (mel->shape.size() != 3 || mel->shape[0] != 1) {
    return fail(fmt::format("mel shape lạ: {}", ort::format_shape(mel->shape)));
  }
  const auto count = grid_size(mel->shape[1], mel->shape[2]);
  if (!count || *count != mel->values.size()) return fail(std::string(mel_length_error_message()));

  auto slot_durations = read_slot_durations_output(outputs->find("slot_durations"));
  // The duration readers already prefix their own errors, so those errors are passed on unchanged.
  if (!slot_durations) return std::unexpected(std::move(slot_durations.error()));
  auto durations = read_durations_output(outputs->find("durations"));
  if (!durations) return std::unexpected(std::move(durations.error()));

  AcousticOutput result;
  result.frames = static_cast<std::size_t>(mel->shape[1]);
  result.n_mels = static_cast<std::size_t>(mel->shape[2]);
  result.mel = mel->values;
  result.slot_durations = std::move(*slot_durations);
  result.durations = std::move(*durations);
  // The outputs move into the result only after every field above has been filled from them.
  result.run = std::move(*outputs);
  return result;
}

Result<std::vector<float>> run_vocoder(const ort::Engine& engine, const AcousticOutput& acoustic, float alpha) {
  // The grid must hold what its numbers say before it is sharpened; run_acoustic checks the
  // same, this guards a hand-made output.
  const std::size_t frames = acoustic.frames;
  const std::size_t n_mels = acoustic.n_mels;
  // Counts above the int64 maximum cannot go into a shape, so they fail first; otherwise the grid
  // must hold exactly frames × n_mels values, for example 8000 for 100 frames by 80 mels.
  constexpr auto shape_max = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
  if (frames > shape_max || n_mels > shape_max ||
      grid_size(static_cast<std::int64_t>(frames), static_cast<std::int64_t>(n_mels)) != acoustic.mel.size()) {
    return fail(std::string(mel_length_error_message()));
  }
  // The sharpened grid is written straight into the vocoder's input tensor.
  const std::int64_t mel_shape[] = {1, static_cast<std::int64_t>(frames), static_cast<std::int64_t>(n_mels)};
  auto mel_tensor = ort::make_writable_float_tensor(mel_shape);
  if (!mel_tensor) return fail_prefixed("tạo tensor mel: ", mel_tensor.error());
  audio::sharpen_mel_into(acoustic.mel, frames, n_mels, alpha, mel_tensor->values);

  auto outputs = timed_run(engine.vocoder_session, std::span<const ort::Tensor>(&mel_tensor->tensor, 1));
  if (!outputs) return fail_prefixed("chạy vocoder: ", outputs.error());

  // The spectrum is read where the runtime left it: the views live as long as `outputs`.
  const OrtValue* real_output = outputs->find("spec_real");
  if (real_output == nullptr) return fail("vocoder thiếu spec_real");
  auto real = ort::view_float_tensor(*real_output);
  if (!real) return fail_prefixed("đọc spec_real: ", real.error());
  const OrtValue* imag_output = outputs->find("spec_imag");
  if (imag_output == nullptr) return fail("vocoder thiếu spec_imag");
  auto imag = ort::view_float_tensor(*imag_output);
  if (!imag) return fail_prefixed("đọc spec_imag: ", imag.error());

  // Both spectrum parts must be three-dimensional, batch 1 and identical in shape; dimension 1 is
  // read as frequency bins and dimension 2 as frames.
  if (real->shape.size() != 3 || imag->shape.size() != 3 || real->shape[0] != 1 || real->shape != imag->shape) {
    return fail(fmt::format("spec shape lạ: {} / {}", ort::format_shape(real->shape),
                            ort::format_shape(imag->shape)));
  }
  const auto bins = static_cast<std::size_t>(real->shape[1]);
  const auto spec_frames = static_cast<std::size_t>(real->shape[2]);
  // n_fft and hop_length come from the engine's model info, and istft reads the spectrum views
  // while outputs is still alive.
  return audio::istft(real->values, imag->values, bins, spec_frames, engine.info.n_fft, engine.info.hop_length,
                      std::nullopt, true);
}

}  // namespace orvane::engine
