#include "core/domain/audio/dsp.hpp"

#include <fftw3.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

namespace orvane::audio {

std::vector<float> sharpen_mel(std::span<const float> mel, std::size_t rows, std::size_t cols, float alpha) {
  if (alpha == 0.0f) return std::vector<float>(mel.begin(), mel.end());
  std::vector<float> out(mel.size());
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      float sum = 0.0f;
      for (std::size_t rr = r == 0 ? 0 : r - 1; rr <= r + 1 && rr < rows; ++rr) {
        for (std::size_t cc = c == 0 ? 0 : c - 1; cc <= c + 1 && cc < cols; ++cc) sum += mel[rr * cols + cc];
      }
      const float x = mel[r * cols + c];
      // The divisor stays 9 at edges and corners, so those cells are sharpened more.
      out[r * cols + c] = ((sum / -9.0f) + x) * alpha + x;
    }
  }
  return out;
}

namespace {

struct FftwFree {
  void operator()(fftw_complex* buffer) const { fftw_free(buffer); }
};
using FftBuffer = std::unique_ptr<fftw_complex[], FftwFree>;

// One in-place inverse plan per size, made on first use and kept for the process. Planning
// is not thread-safe in FFTW, executing a plan on another buffer is; every buffer comes from
// fftw_malloc, so all share the alignment the plan was made for.
fftw_plan inverse_plan(std::size_t n, fftw_complex* buffer) {
  static std::mutex mutex;
  static std::map<std::size_t, fftw_plan> plans;
  std::lock_guard lock(mutex);
  if (auto found = plans.find(n); found != plans.end()) return found->second;
  fftw_iodim64 dim{static_cast<std::ptrdiff_t>(n), 1, 1};
  fftw_plan plan = fftw_plan_guru64_dft(1, &dim, 0, nullptr, buffer, buffer, FFTW_BACKWARD, FFTW_ESTIMATE);
  if (plan != nullptr) plans.emplace(n, plan);
  return plan;
}

bool checked_multiply(std::size_t a, std::size_t b, std::size_t& out) { return !__builtin_mul_overflow(a, b, &out); }

Result<std::vector<double>> overlap_add(std::span<const float> real, std::span<const float> imag, std::size_t frames,
                                        std::size_t n_fft, std::size_t hop_length, std::size_t window_length,
                                        std::size_t length, bool center) {
  constexpr double two_pi = 6.283185307179586;
  std::vector<double> padded_window(n_fft, 0.0);
  const std::size_t window_offset = (n_fft - window_length) / 2;
  for (std::size_t j = 0; j < window_length; ++j) {
    padded_window[window_offset + j] =
        0.5 - std::cos((static_cast<double>(j) * two_pi) / static_cast<double>(window_length)) * 0.5;
  }

  std::vector<double> signal(length, 0.0);
  std::vector<double> envelope(length, 0.0);
  if (n_fft > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(fftw_complex)) {
    throw std::bad_alloc();
  }
  FftBuffer buffer(fftw_alloc_complex(n_fft));
  if (!buffer) throw std::bad_alloc();
  fftw_plan plan = inverse_plan(n_fft, buffer.get());
  if (plan == nullptr) return fail(fmt::format("iSTFT: không lập được FFT cỡ {}", n_fft));

  const std::size_t bins = n_fft / 2 + 1;
  const std::size_t nyquist = n_fft / 2;
  const double size = static_cast<double>(n_fft);
  for (std::size_t f = 0; f < frames; ++f) {
    fftw_complex* values = buffer.get();
    std::fill_n(&values[0][0], 2 * n_fft, 0.0);
    for (std::size_t k = 0; k < bins; ++k) {
      values[k][0] = static_cast<double>(real[k * frames + f]);
      values[k][1] = static_cast<double>(imag[k * frames + f]);
    }
    values[0][1] = 0.0;
    values[nyquist][1] = 0.0;
    if (n_fft > 3) {
      for (std::size_t l = 1; l < nyquist; ++l) {
        values[n_fft - l][0] = values[l][0];
        values[n_fft - l][1] = -values[l][1];
      }
    }
    fftw_execute_dft(plan, values, values);
    const std::size_t start = f * hop_length;
    for (std::size_t j = 0; j < n_fft; ++j) {
      signal[start + j] += (values[j][0] / size) * padded_window[j];
      envelope[start + j] += padded_window[j] * padded_window[j];
    }
  }

  for (std::size_t i = 0; i < length; ++i) signal[i] = signal[i] / std::max(envelope[i], 1e-11);
  if (!center) return signal;
  const std::size_t trim = n_fft / 2;
  return std::vector<double>(signal.begin() + static_cast<std::ptrdiff_t>(trim),
                             signal.end() - static_cast<std::ptrdiff_t>(trim));
}

}  // namespace

Result<std::vector<double>> istft_f64(std::span<const float> real, std::span<const float> imag, std::size_t bins,
                                      std::size_t frames, std::size_t n_fft, std::size_t hop_length,
                                      std::optional<std::size_t> win_length, bool center) {
  // An overflowing bins × frames describes more values than any list can hold.
  std::size_t values = 0;
  if (!checked_multiply(bins, frames, values) || real.size() != values || imag.size() != values) {
    return fail("iSTFT: kích thước phổ không khớp");
  }
  if (bins != n_fft / 2 + 1) return fail(fmt::format("iSTFT: bins {} != n_fft/2+1", bins));
  const std::size_t window_length = win_length.value_or(n_fft);
  if (window_length > n_fft) return fail("iSTFT: win_length > n_fft");
  // The sizes come from model metadata: a zero FFT size cannot hold the DC bin, and a zero hop
  // would stack every frame on the same samples.
  if (n_fft == 0) return fail("iSTFT: n_fft phải lớn hơn 0");
  if (hop_length == 0) return fail("iSTFT: hop_length phải lớn hơn 0");
  std::size_t length = 0;
  if (!checked_multiply(hop_length, frames == 0 ? 0 : frames - 1, length) ||
      __builtin_add_overflow(length, n_fft, &length)) {
    return fail("iSTFT: độ dài tín hiệu vượt giới hạn");
  }
  try {
    return overlap_add(real, imag, frames, n_fft, hop_length, window_length, length, center);
  } catch (const std::bad_alloc&) {
    return fail(fmt::format("iSTFT: không đủ bộ nhớ cho tín hiệu {} mẫu", length));
  } catch (const std::length_error&) {
    return fail(fmt::format("iSTFT: không đủ bộ nhớ cho tín hiệu {} mẫu", length));
  }
}

Result<std::vector<float>> istft(std::span<const float> real, std::span<const float> imag, std::size_t bins,
                                 std::size_t frames, std::size_t n_fft, std::size_t hop_length,
                                 std::optional<std::size_t> win_length, bool center) {
  auto samples = istft_f64(real, imag, bins, frames, n_fft, hop_length, win_length, center);
  if (!samples) return std::unexpected(std::move(samples.error()));
  std::vector<float> out(samples->size());
  std::transform(samples->begin(), samples->end(), out.begin(), [](double x) { return static_cast<float>(x); });
  return out;
}

namespace {

// (rate × ms) / 1000 in 32-bit floats, truncated towards zero with saturation (negative and
// NaN give 0), capped at the signal length.
std::size_t ramp_length(float rate, float ms, std::size_t sample_count) {
  const float exact = (rate * ms) / 1000.0f;
  if (!(exact > 0.0f)) return 0;
  if (exact >= 18446744073709551616.0f) return sample_count;
  return std::min<std::size_t>(static_cast<std::uint64_t>(exact), sample_count);
}

void fade_in_place(std::vector<float>& samples, std::uint32_t sample_rate, float fade_in_ms, float fade_out_ms) {
  if (samples.empty()) return;
  const float rate = static_cast<float>(sample_rate);
  const std::size_t fade_in = ramp_length(rate, fade_in_ms, samples.size());
  const std::size_t fade_out = ramp_length(rate, fade_out_ms, samples.size());
  if (fade_in >= 2) {
    const float last = static_cast<float>(fade_in - 1);
    for (std::size_t i = 0; i < fade_in; ++i) samples[i] *= static_cast<float>(i) / last;
  }
  if (fade_out >= 2) {
    const float last = static_cast<float>(fade_out - 1);
    const std::size_t start = samples.size() - fade_out;
    for (std::size_t i = 0; i < fade_out; ++i) samples[start + i] *= 1.0f - static_cast<float>(i) / last;
  }
}

void normalize_in_place(std::vector<float>& samples, float target_dbfs) {
  float peak = 0.0f;
  for (float x : samples) peak = std::max(peak, std::fabs(x));  // a NaN never wins the comparison
  if (peak <= 1e-8f) return;
  const float gain = std::pow(10.0f, target_dbfs / 20.0f) / peak;
  for (float& x : samples) x *= gain;
}

}  // namespace

std::vector<float> apply_fades(std::span<const float> samples, std::uint32_t sample_rate, float fade_in_ms,
                               float fade_out_ms) {
  std::vector<float> out(samples.begin(), samples.end());
  fade_in_place(out, sample_rate, fade_in_ms, fade_out_ms);
  return out;
}

std::vector<float> normalize_peak(std::span<const float> samples, float target_dbfs) {
  std::vector<float> out(samples.begin(), samples.end());
  normalize_in_place(out, target_dbfs);
  return out;
}

std::vector<float> post_process_audio(std::span<const float> samples, std::uint32_t sample_rate,
                                      bool peak_normalize, float target_dbfs) {
  std::vector<float> out(samples.begin(), samples.end());
  fade_in_place(out, sample_rate, 10.0f, 20.0f);
  if (peak_normalize) normalize_in_place(out, target_dbfs);
  return out;
}

}  // namespace orvane::audio
