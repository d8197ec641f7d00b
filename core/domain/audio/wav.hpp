#pragma once
// 16-bit mono PCM: the sample conversion shared by WAV files and streamed audio, the WAV
// encoder (a 44-byte RIFF header, then the samples, all little-endian) and the reader of the
// header of such a file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/common/error.hpp"

namespace orvane::audio {

// The most samples a WAV can hold: the RIFF size 36 + 2n must fit the header's 32 bits.
inline constexpr std::size_t max_wav_samples = (0xFFFFFFFFull - 36) / 2;

// One sample as PCM16: clamped to [−1, 1], times 32767 in 32-bit floats, rounded to nearest
// with ties to even; NaN gives 0. So 1.0 gives 32767 and −1.0 gives −32767.
std::int16_t pcm16_from_sample(float sample);

// The samples as PCM16, two little-endian bytes each.
std::vector<std::uint8_t> encode_pcm16_le(std::span<const float> samples);

// A complete WAV file of 44 + 2n bytes. A signal longer than `max_wav_samples` is refused
// rather than written with sizes that wrap.
Result<std::vector<std::uint8_t>> encode_wav_pcm16(std::span<const float> samples, std::uint32_t sample_rate);

// What the header of a WAV file holds.
struct WavFormat {
  std::uint32_t sample_rate = 0;
  std::uint64_t data_bytes = 0;  // the samples' bytes

  bool operator==(const WavFormat&) const = default;
};

// The header of a WAV file of the kind the encoder writes: RIFF/WAVE, a "fmt " chunk of
// 16-bit mono PCM at a rate above 0, then a "data" chunk that lies within the bytes given
// (other chunks are passed over). Anything else is refused with the reason.
Result<WavFormat> read_wav_header(std::span<const std::uint8_t> file);

}  // namespace orvane::audio
