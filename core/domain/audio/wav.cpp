#include "core/domain/audio/wav.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace orvane::audio {

namespace {

// Ties to even without depending on the thread's rounding mode. The value is at most 32767 in
// magnitude, so it and its floor are exact in 64-bit floats and so is their difference.
double round_half_even(double value) {
  const double floor = std::floor(value);
  const double fraction = value - floor;
  if (fraction < 0.5) return floor;
  if (fraction > 0.5) return floor + 1.0;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

void put_u16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value & 0xFF);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_pcm16(std::uint8_t* out, std::span<const float> samples) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    put_u16(out + 2 * i, static_cast<std::uint16_t>(pcm16_from_sample(samples[i])));
  }
}

}  // namespace

std::int16_t pcm16_from_sample(float sample) {
  if (std::isnan(sample)) return 0;
  const float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
  const double rounded = std::clamp(round_half_even(scaled), -32768.0, 32767.0);
  return static_cast<std::int16_t>(rounded);
}

std::vector<std::uint8_t> encode_pcm16_le(std::span<const float> samples) {
  std::vector<std::uint8_t> out(2 * samples.size());
  put_pcm16(out.data(), samples);
  return out;
}

Result<std::vector<std::uint8_t>> encode_wav_pcm16(std::span<const float> samples, std::uint32_t sample_rate) {
  if (samples.size() > max_wav_samples) {
    return fail(fmt::format("WAV quá dài: {} mẫu, tối đa {} mẫu", samples.size(), max_wav_samples));
  }
  // The header also holds the byte rate, sample rate × 2, in 32 bits.
  if (sample_rate > 0x7FFFFFFFu) return fail(fmt::format("WAV: sample_rate {} quá lớn", sample_rate));
  const auto data_size = static_cast<std::uint32_t>(2 * samples.size());
  std::vector<std::uint8_t> out(44 + std::size_t{data_size});
  std::uint8_t* header = out.data();
  std::copy_n("RIFF", 4, header);
  put_u32(header + 4, 36 + data_size);
  std::copy_n("WAVE", 4, header + 8);
  std::copy_n("fmt ", 4, header + 12);
  put_u32(header + 16, 16);
  put_u16(header + 20, 1);  // PCM
  put_u16(header + 22, 1);  // one channel
  put_u32(header + 24, sample_rate);
  put_u32(header + 28, sample_rate * 2);  // bytes per second
  put_u16(header + 32, 2);                // bytes per frame
  put_u16(header + 34, 16);               // bits per sample
  std::copy_n("data", 4, header + 36);
  put_u32(header + 40, data_size);
  put_pcm16(header + 44, samples);
  return out;
}

}  // namespace orvane::audio
