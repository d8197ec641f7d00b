#include "core/domain/audio/wav.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace orvane::audio {
namespace {

std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
std::uint16_t u16_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
std::int16_t sample_at(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  return static_cast<std::int16_t>(u16_at(bytes, 44 + 2 * index));
}

TEST(EncodeWav, HeaderLayout) {
  const std::vector<float> samples{0.0f, 0.5f, -0.25f};
  auto wav = encode_wav_pcm16(samples, 22050);
  ASSERT_TRUE(wav);
  const auto& b = *wav;
  ASSERT_EQ(b.size(), 44u + 6u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(u32_at(b, 4), 36u + 6u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32_at(b, 16), 16u);
  EXPECT_EQ(u16_at(b, 20), 1u);
  EXPECT_EQ(u16_at(b, 22), 1u);
  EXPECT_EQ(u32_at(b, 24), 22050u);
  EXPECT_EQ(u32_at(b, 28), 44100u);
  EXPECT_EQ(u16_at(b, 32), 2u);
  EXPECT_EQ(u16_at(b, 34), 16u);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(u32_at(b, 40), 6u);
  EXPECT_EQ(sample_at(b, 1), 16384);  // 0.5 × 32767 = 16383.5, a tie, to even
  EXPECT_EQ(sample_at(b, 2), -8192);  // −8191.75

  auto empty = encode_wav_pcm16({}, 24000);
  ASSERT_TRUE(empty);
  ASSERT_EQ(empty->size(), 44u);
  EXPECT_EQ(u32_at(*empty, 4), 36u);
  EXPECT_EQ(u32_at(*empty, 40), 0u);
}

TEST(Pcm16, RoundingClampingAndNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float sample;
    std::int16_t expected;
  } table[] = {
      {0.5f / 32767.0f, 0},  {1.5f / 32767.0f, 2},     {2.5f / 32767.0f, 2},  {-2.5f / 32767.0f, -2},
      {-0.5f / 32767.0f, 0}, {1.0f, 32767},            {-1.0f, -32767},       {2.0f, 32767},
      {-2.0f, -32767},       {inf, 32767},             {-inf, -32767},        {nan, 0},
      {-nan, 0},             {0.49999997f / 32767.0f, 0},
  };
  for (const auto& row : table) EXPECT_EQ(pcm16_from_sample(row.sample), row.expected) << row.sample;

  const std::vector<float> samples{1.0f, -1.0f, nan};
  auto wav = encode_wav_pcm16(samples, 24000);
  ASSERT_TRUE(wav);
  const auto pcm = encode_pcm16_le(samples);
  EXPECT_EQ(std::vector<std::uint8_t>(wav->begin() + 44, wav->end()), pcm);
  EXPECT_EQ(pcm, (std::vector<std::uint8_t>{0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00}));
}

TEST(EncodeWav, RefusesWhatTheHeaderCannotHold) {
  // A span over no real memory: the length check runs before any sample is read.
  const std::span<const float> too_long(static_cast<const float*>(nullptr), max_wav_samples + 1);
  auto wav = encode_wav_pcm16(too_long, 24000);
  ASSERT_FALSE(wav);
  EXPECT_EQ(wav.error().text(), "WAV quá dài: 2147483630 mẫu, tối đa 2147483629 mẫu");
  EXPECT_EQ(36 + 2 * static_cast<std::uint64_t>(max_wav_samples), 0xFFFFFFFFull - 1);

  auto fast = encode_wav_pcm16({}, 0x80000000u);
  ASSERT_FALSE(fast);
  EXPECT_EQ(fast.error().text(), "WAV: sample_rate 2147483648 quá lớn");
  EXPECT_TRUE(encode_wav_pcm16({}, 0x7FFFFFFFu));
}

}  // namespace
}  // namespace orvane::audio
