#include "core/domain/audio/dsp.hpp"

#include "core/domain/audio/fft.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>

namespace orvane::audio {

namespace {

// x + alpha × (x − s / 9), step by step in 32-bit floats in exactly this order. The divisor
// stays 9 at edges and corners, so those cells are sharpened more.
float sharpened(float sum, float x, float alpha) { return ((sum / -9.0f) + x) * alpha + x; }

// Cell (r, c) with its in-grid neighbours summed from 0 in row order.
float sharpen_cell(std::span<const float> mel, std::size_t rows, std::size_t cols, float alpha, std::size_t r,
                   std::size_t c) {
  float sum = 0.0f;
  for (std::size_t rr = r == 0 ? 0 : r - 1; rr <= r + 1 && rr < rows; ++rr) {
    for (std::size_t cc = c == 0 ? 0 : c - 1; cc <= c + 1 && cc < cols; ++cc) sum += mel[rr * cols + cc];
  }
  return sharpened(sum, mel[r * cols + c], alpha);
}

}  // namespace

std::vector<float> sharpen_mel(std::span<const float> mel, std::size_t rows, std::size_t cols, float alpha) {
  std::vector<float> out(mel.size());
  sharpen_mel_into(mel, rows, cols, alpha, out);
  return out;
}

void sharpen_mel_into(std::span<const float> mel, std::size_t rows, std::size_t cols, float alpha,
                      std::span<float> out) {
  if (alpha == 0.0f) {
    std::copy(mel.begin(), mel.end(), out.begin());
    return;
  }
  for (std::size_t r = 0; r < rows; ++r) {
    if (r == 0 || r + 1 >= rows || cols < 3) {
      for (std::size_t c = 0; c < cols; ++c) out[r * cols + c] = sharpen_cell(mel, rows, cols, alpha, r, c);
      continue;
    }
    out[r * cols] = sharpen_cell(mel, rows, cols, alpha, r, 0);
    // Inner cells have all nine neighbours: the same sums without bounds tests, one cell per lane.
    const float* above = mel.data() + (r - 1) * cols;
    const float* row = above + cols;
    const float* below = row + cols;
    float* target = out.data() + r * cols;
    for (std::size_t c = 1; c + 1 < cols; ++c) {
      float sum = 0.0f;
      sum += above[c - 1];
      sum += above[c];
      sum += above[c + 1];
      sum += row[c - 1];
      sum += row[c];
      sum += row[c + 1];
      sum += below[c - 1];
      sum += below[c];
      sum += below[c + 1];
      target[c] = sharpened(sum, row[c], alpha);
    }
    out[r * cols + cols - 1] = sharpen_cell(mel, rows, cols, alpha, r, cols - 1);
  }
}

namespace {

// Frames first … first + count − 1 of a bin-major list (bin k of frame f at k × frames + f),
// widened to 64 bits into frame-major rows (bin k of frame first + t at rows[t × stride + k]).
// The values of the next batch, up to frame first + next_end, are asked for meanwhile: they
// lie on another line of each of a thousand bins' rows, more streams than the hardware follows.
void gather_frames(const float* values, std::size_t frames, std::size_t bins, std::size_t first, std::size_t count,
                   std::size_t next_end, double* rows, std::size_t stride) {
  for (std::size_t k = 0; k < bins; ++k) {
    const float* row = values + k * frames + first;
    if (next_end > count) {
      __builtin_prefetch(row + count);
      __builtin_prefetch(row + next_end - 1);
    }
    for (std::size_t t = 0; t < count; ++t) rows[t * stride + k] = static_cast<double>(row[t]);
  }
}

bool checked_multiply(std::size_t a, std::size_t b, std::size_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// The geometry of one inverse STFT and the values that depend only on it.
struct StftShape {
  std::size_t frames, n_fft, hop_length, length;
  std::vector<double> window;          // periodic Hann, zero-padded to n_fft
  std::vector<double> window_squares;  // window[j] × window[j]
  // Where every frame that can overlap a sample exists, the envelope only depends on the
  // sample's position within its hop: max(envelope, 1e-11) for each of those positions.
  std::vector<double> steady_divisors;
};

StftShape stft_shape(std::size_t frames, std::size_t n_fft, std::size_t hop_length, std::size_t window_length,
                     std::size_t length) {
  constexpr double two_pi = 6.283185307179586;
  StftShape shape{frames, n_fft, hop_length, length, std::vector<double>(n_fft, 0.0), {}, {}};
  const std::size_t window_offset = (n_fft - window_length) / 2;
  for (std::size_t j = 0; j < window_length; ++j) {
    shape.window[window_offset + j] =
        0.5 - std::cos((static_cast<double>(j) * two_pi) / static_cast<double>(window_length)) * 0.5;
  }
  shape.window_squares.resize(n_fft);
  for (std::size_t j = 0; j < n_fft; ++j) shape.window_squares[j] = shape.window[j] * shape.window[j];
  // With one frame no sample is covered by all frames that could reach it from both sides,
  // and a hop that long must not size a table.
  if (frames >= 2) {
    shape.steady_divisors.resize(hop_length);
    for (std::size_t r = 0; r < hop_length; ++r) {
      // Frames are added in increasing order, which reaches window positions in decreasing order.
      double envelope = 0.0;
      if (r < n_fft) {
        for (std::size_t j = r + (n_fft - 1 - r) / hop_length * hop_length;; j -= hop_length) {
          envelope += shape.window_squares[j];
          if (j < hop_length) break;
        }
      }
      shape.steady_divisors[r] = std::max(envelope, 1e-11);
    }
  }
  return shape;
}

// The envelope at sample i: the squared window of every frame covering it, frames in order.
double envelope_divisor(const StftShape& shape, std::size_t i) {
  const std::size_t first = i >= shape.n_fft ? (i - shape.n_fft) / shape.hop_length + 1 : 0;
  const std::size_t last = std::min(shape.frames - 1, i / shape.hop_length);
  double envelope = 0.0;
  for (std::size_t f = first; f <= last; ++f) envelope += shape.window_squares[i - f * shape.hop_length];
  return std::max(envelope, 1e-11);
}

// Divides the finished samples [start, start + count) of the overlap-add by their envelope and
// stores those that centring keeps.
template <class Sample>
void emit_samples(const StftShape& shape, const double* finished, std::size_t start, std::size_t count,
                  std::size_t trim, std::vector<Sample>& out) {
  const std::size_t kept_end = shape.length - trim;
  // Steady: every frame that can overlap the samples exists (the first sample is at least
  // n_fft − hop from the start, the last one before the last frame's start + hop).
  const bool steady = !shape.steady_divisors.empty() && start % shape.hop_length == 0 && count <= shape.hop_length &&
                      start + shape.hop_length >= shape.n_fft &&
                      start + count <= (shape.frames - 1) * shape.hop_length + shape.hop_length;
  if (steady && start >= trim && start + count <= kept_end) {
    Sample* target = out.data() + (start - trim);
    const double* divisors = shape.steady_divisors.data();
    for (std::size_t q = 0; q < count; ++q) target[q] = static_cast<Sample>(finished[q] / divisors[q]);
    return;
  }
  for (std::size_t q = 0; q < count; ++q) {
    const std::size_t i = start + q;
    if (i < trim || i >= kept_end) continue;
    out[i - trim] = static_cast<Sample>(finished[q] / envelope_divisor(shape, i));
  }
}

// One frame's windowed samples added into the sum: sum[j] += scale(frame[j]) × window[j]. From
// `fresh` on no earlier frame reached, so the sum there starts from a zero that is never
// stored (0.0 + x, not x, keeps the sign of a zero as the sum from zero gives it).
template <class Scale>
void add_frame(double* sum, const double* frame, const double* window, std::size_t fresh, std::size_t n,
               Scale scale) {
  for (std::size_t j = 0; j < fresh; ++j) sum[j] += scale(frame[j]) * window[j];
  for (std::size_t j = fresh; j < n; ++j) sum[j] = 0.0 + scale(frame[j]) * window[j];
}

// Overlap-add of the frames, in frame order, a batch of frames at a time: the batch's spectra
// are gathered together, each frame is transformed and added into an accumulator that starts
// at the batch's first frame, and every hop that no later frame reaches is divided and stored
// at once.
template <class Sample>
Result<std::vector<Sample>> overlap_add(std::span<const float> real, std::span<const float> imag,
                                        const StftShape& shape, bool center) {
  const std::size_t n_fft = shape.n_fft;
  const std::size_t hop = shape.hop_length;
  const std::size_t frames = shape.frames;
  const std::size_t trim = center ? n_fft / 2 : 0;
  std::vector<Sample> out(shape.length - 2 * trim);
  if (frames == 0) return out;  // no frame: zeros over a zero envelope

  const std::size_t bins = n_fft / 2 + 1;
  const std::size_t middle = n_fft / 2;
  // Frames are read from the bin-major spectrum a batch at a time, so that each bin's values
  // for the batch come from one cache line rather than one line per frame.
  // Each frame's row is an odd number of cache lines long: rows a multiple of 4096 bytes apart
  // would compete for the same few cache sets while a batch is gathered.
  const std::size_t row_stride = ((bins + 7) / 8 | 1) * 8;
  const std::size_t block = std::min<std::size_t>(
      frames, std::clamp<std::size_t>((std::size_t{1} << 18) / (row_stride * 2 * sizeof(double)), 1, 16));
  std::vector<double> spectra_real(row_stride * block);
  std::vector<double> spectra_imag(row_stride * block);
  std::vector<double> samples(n_fft);
  const FftPlan& plan = fft_plan(n_fft);
  std::vector<double> scratch(fft_scratch_size(plan));

  // The accumulator holds a batch's frames; a batch that more frames follow also ends with a
  // whole hop after its last frame's start, the samples that are final there.
  const std::size_t reach = frames > 1 ? std::max(n_fft, hop) : n_fft;
  const std::size_t span = (block - 1) * hop + reach;
  std::vector<double> accumulator(span);
  // How far a frame reaches into the next one's samples; past that a frame's samples are new.
  const std::size_t overlap = n_fft > hop ? n_fft - hop : 0;
  const double size = static_cast<double>(n_fft);
  // Dividing by a power of two is multiplying by its exact reciprocal: the same values.
  const bool exact_reciprocal = std::has_single_bit(n_fft);
  const double reciprocal = 1.0 / size;
  const double* window = shape.window.data();

  for (std::size_t first = 0; first < frames; first += block) {
    const std::size_t count = std::min(block, frames - first);
    const std::size_t next_end = std::min(frames, first + count + block) - first;
    gather_frames(real.data(), frames, bins, first, count, next_end, spectra_real.data(), row_stride);
    gather_frames(imag.data(), frames, bins, first, count, next_end, spectra_imag.data(), row_stride);
    // The transform is the real part of the full complex inverse whose upper half mirrors
    // bins 1 … n_fft/2 − 1 as conjugates, with the imaginary parts of bin 0 and bin n_fft/2
    // cleared. For an odd size bin n_fft/2 has no mirror, so it counts once, not twice as
    // the half-spectrum transform counts it.
    for (std::size_t t = 0; t < count; ++t) {
      spectra_imag[t * row_stride] = 0.0;
      spectra_imag[t * row_stride + middle] = 0.0;
      if (n_fft % 2 == 1 && middle > 0) spectra_real[t * row_stride + middle] *= 0.5;
    }

    const bool last_batch = first + count == frames;
    for (std::size_t t = 0; t < count; ++t) {
      inverse_real_fft(plan, std::span(spectra_real).subspan(t * row_stride, bins),
                       std::span(spectra_imag).subspan(t * row_stride, bins), samples, scratch);
      const double* frame = samples.data();
      double* sum = accumulator.data() + t * hop;
      const std::size_t f = first + t;
      const std::size_t fresh = f == 0 ? 0 : overlap;
      if (exact_reciprocal) {
        add_frame(sum, frame, window, fresh, n_fft, [reciprocal](double value) { return value * reciprocal; });
      } else {
        add_frame(sum, frame, window, fresh, n_fft, [size](double value) { return value / size; });
      }
      // A hop longer than the frame leaves samples that no frame covers.
      if (hop > n_fft && f + 1 < frames) std::fill(sum + n_fft, sum + hop, 0.0);
      if (t > 0) emit_samples(shape, sum - hop, (first + t - 1) * hop, hop, trim, out);
    }
    const std::size_t last = first + count - 1;
    double* tail = accumulator.data() + (count - 1) * hop;
    if (last_batch) {
      emit_samples(shape, tail, last * hop, n_fft, trim, out);
    } else {
      emit_samples(shape, tail, last * hop, hop, trim, out);
      // What the next batch's first frame continues: the rest of the last frame.
      std::copy(tail + hop, tail + hop + overlap, accumulator.data());
    }
  }
  return out;
}

template <class Sample>
Result<std::vector<Sample>> inverse_stft(std::span<const float> real, std::span<const float> imag, std::size_t bins,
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
    const std::size_t trim = center ? n_fft / 2 : 0;
    if (frames == 0) return std::vector<Sample>(length - 2 * trim, Sample{0});
    const StftShape shape = stft_shape(frames, n_fft, hop_length, window_length, length);
    return overlap_add<Sample>(real, imag, shape, center);
  } catch (const std::bad_alloc&) {
    return fail(fmt::format("iSTFT: không đủ bộ nhớ cho tín hiệu {} mẫu", length));
  } catch (const std::length_error&) {
    return fail(fmt::format("iSTFT: không đủ bộ nhớ cho tín hiệu {} mẫu", length));
  }
}

}  // namespace

Result<std::vector<double>> istft_f64(std::span<const float> real, std::span<const float> imag, std::size_t bins,
                                      std::size_t frames, std::size_t n_fft, std::size_t hop_length,
                                      std::optional<std::size_t> win_length, bool center) {
  return inverse_stft<double>(real, imag, bins, frames, n_fft, hop_length, win_length, center);
}

Result<std::vector<float>> istft(std::span<const float> real, std::span<const float> imag, std::size_t bins,
                                 std::size_t frames, std::size_t n_fft, std::size_t hop_length,
                                 std::optional<std::size_t> win_length, bool center) {
  return inverse_stft<float>(real, imag, bins, frames, n_fft, hop_length, win_length, center);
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

std::vector<float> post_process_audio(std::span<const float> samples, std::uint32_t sample_rate, bool peak_normalize,
                                      float target_dbfs) {
  return post_process_audio(std::vector<float>(samples.begin(), samples.end()), sample_rate, peak_normalize,
                            target_dbfs);
}

std::vector<float> post_process_audio(std::vector<float>&& samples, std::uint32_t sample_rate, bool peak_normalize,
                                      float target_dbfs) {
  std::vector<float> out = std::move(samples);
  fade_in_place(out, sample_rate, 10.0f, 20.0f);
  if (peak_normalize) normalize_in_place(out, target_dbfs);
  return out;
}

}  // namespace orvane::audio
