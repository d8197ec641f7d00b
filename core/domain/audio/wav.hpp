#pragma once
// 16-bit mono PCM: the sample conversion shared by WAV files and streamed audio, and the WAV
// encoder (a 44-byte RIFF header, then the samples, all little-endian).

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

}  // namespace orvane::audio
