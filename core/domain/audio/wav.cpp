#include "core/domain/audio/wav.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::audio {

namespace {

// The conversion works on the float's bits and adds no branch, so that whole signals convert a
// vector at a time. Clamping the magnitude bits to those of 1.0 is the clamp to [−1, 1] (a NaN
// becomes 0 here, as it must in the end). Adding and then removing 2²³ with the sample's sign
// leaves the nearest integer, ties to even, under the default rounding mode (never changed
// here): at that size the float spacing is 1, and |value| ≤ 32767 keeps both steps exact.
// The result lies within [−32767, 32767], inside the 16-bit range.
std::int16_t pcm16_of(float sample) {
  const auto bits = std::bit_cast<std::uint32_t>(sample);
  const std::uint32_t sign = bits & 0x80000000u;
  std::uint32_t magnitude = bits & 0x7FFFFFFFu;
  constexpr std::uint32_t infinity_bits = 0x7F800000u;
  constexpr std::uint32_t one_bits = 0x3F800000u;
  magnitude = magnitude > infinity_bits ? 0u : std::min(magnitude, one_bits);
  const float scaled = std::bit_cast<float>(sign | magnitude) * 32767.0f;
  const float shift = std::bit_cast<float>(sign | 0x4B000000u);  // ±2²³
  const float rounded = (scaled + shift) - shift;
  return static_cast<std::int16_t>(static_cast<std::int32_t>(rounded));
}

void put_u16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value & 0xFF);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint16_t get_u16(const std::uint8_t* in) { return static_cast<std::uint16_t>(in[0] | in[1] << 8); }

std::uint32_t get_u32(const std::uint8_t* in) {
  return in[0] | in[1] << 8 | in[2] << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

void put_pcm16(std::uint8_t* out, std::span<const float> samples) {
  const float* in = samples.data();
  const std::size_t count = samples.size();
  for (std::size_t i = 0; i < count; ++i) put_u16(out + 2 * i, static_cast<std::uint16_t>(pcm16_of(in[i])));
}

}  // namespace

std::int16_t pcm16_from_sample(float sample) { return pcm16_of(sample); }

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

Result<WavFormat> read_wav_header(std::span<const std::uint8_t> file) {
  auto id_at = [&](std::size_t at) { return std::string_view(reinterpret_cast<const char*>(file.data() + at), 4); };
  if (file.size() < 12 || id_at(0) != "RIFF" || id_at(8) != "WAVE") return fail("no RIFF/WAVE header");
  std::optional<WavFormat> format;
  // Chunks: a 4-byte id, a 32-bit size, the data, and a pad byte after an odd size.
  for (std::size_t at = 12; file.size() - at >= 8;) {
    const std::string_view id = id_at(at);
    const std::uint64_t size = get_u32(file.data() + at + 4);
    const std::uint8_t* body = file.data() + at + 8;
    const std::uint64_t left = file.size() - at - 8;
    if (id == "data") {
      if (!format) return fail("no fmt chunk before the data");
      if (size > left) return fail(fmt::format("the data chunk of {} bytes runs past the end ({} bytes left)", size, left));
      format->data_bytes = size;
      return *format;
    }
    if (size > left) break;
    if (id == "fmt ") {
      if (size < 16) return fail("fmt chunk too short");
      const std::uint16_t tag = get_u16(body);
      const std::uint16_t channels = get_u16(body + 2);
      const std::uint32_t rate = get_u32(body + 4);
      const std::uint16_t bits = get_u16(body + 14);
      if (tag != 1 || channels != 1 || bits != 16)
        return fail(fmt::format("not 16-bit mono PCM (format {}, {} channels, {} bits)", tag, channels, bits));
      if (rate == 0 || get_u32(body + 8) != std::uint64_t{rate} * 2 || get_u16(body + 12) != 2)
        return fail(fmt::format("inconsistent fmt chunk (rate {})", rate));
      format = WavFormat{rate, 0};
    }
    at += 8 + size + (size & 1);
    if (at > file.size()) break;
  }
  return fail("no data chunk");
}

}  // namespace orvane::audio
