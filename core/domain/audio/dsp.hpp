#pragma once
// Signal processing of synthesis: mel sharpening before the vocoder, the inverse STFT that
// turns the vocoder's spectrum into samples, and the fades and peak normalisation of a
// finished signal. Pure functions: inputs are only read, every result is a new list or, where
// said, storage the caller gives.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/common/error.hpp"

namespace orvane::audio {

// Unsharp masking of a rows × cols mel grid (row-major, one row per frame) with a 3 × 3 box:
// x + alpha × (x − s / 9), s the sum of the in-grid neighbours. alpha ±0 copies the input.
// The caller guarantees that `mel` holds exactly rows × cols values.
std::vector<float> sharpen_mel(std::span<const float> mel, std::size_t rows, std::size_t cols, float alpha);
// The same, written into `out` (exactly as long as `mel`, not overlapping it) instead of a new list.
void sharpen_mel_into(std::span<const float> mel, std::size_t rows, std::size_t cols, float alpha,
                      std::span<float> out);

// Inverse STFT of a bin-major spectrum (value of bin k in frame f at k × frames + f) with a
// periodic Hann window of `win_length` (absent: n_fft) centred in n_fft, overlap-add and
// division by the window envelope. With `center` the first and last n_fft / 2 samples are
// dropped. All arithmetic in 64-bit floats; only the result is narrowed.
Result<std::vector<float>> istft(std::span<const float> real, std::span<const float> imag, std::size_t bins,
                                 std::size_t frames, std::size_t n_fft, std::size_t hop_length,
                                 std::optional<std::size_t> win_length, bool center);

// The same transform, with the samples left in 64-bit floats.
Result<std::vector<double>> istft_f64(std::span<const float> real, std::span<const float> imag, std::size_t bins,
                                      std::size_t frames, std::size_t n_fft, std::size_t hop_length,
                                      std::optional<std::size_t> win_length, bool center);

// Linear fade-in and fade-out ramps of the given lengths in milliseconds.
std::vector<float> apply_fades(std::span<const float> samples, std::uint32_t sample_rate, float fade_in_ms,
                               float fade_out_ms);

// Scales the signal so that its largest absolute sample sits at `target_dbfs`; signals whose
// peak is at most 1e-8 come back unchanged.
std::vector<float> normalize_peak(std::span<const float> samples, float target_dbfs);

// The end of a synthesis: 10 ms fade-in, 20 ms fade-out, then the optional peak normalisation.
std::vector<float> post_process_audio(std::span<const float> samples, std::uint32_t sample_rate,
                                      bool peak_normalize, float target_dbfs);
// The same, for a signal the caller hands over: its storage becomes the result, not copied.
std::vector<float> post_process_audio(std::vector<float>&& samples, std::uint32_t sample_rate, bool peak_normalize,
                                      float target_dbfs);

}  // namespace orvane::audio
