/*
 * Checks the 16-bit mono PCM code byte by byte: the encoder's 44-byte header layout, the rounding,
 * clamping and NaN handling of single samples, refusals of lengths and rates the header cannot
 * hold, and the header reader taking the encoder's own files while refusing others with exact
 * reasons. The small helpers read little-endian fields back out of encoded bytes, so expectations
 * are written as plain numbers.
 */
#include "core/domain/audio/wav.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace orvane::audio {
namespace {

// The top byte is widened before its shift by 24, since a byte of 0x80 or more shifted as an int
// would overflow.
std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
std::uint16_t u16_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
// Samples start at byte 44; the cast back to int16 reads the two's complement value, so bytes
// 0x01, 0x80 give −32767.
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
  // The byte rate is the sample rate times two bytes per frame: 22050 × 2 = 44100.
  EXPECT_EQ(u32_at(b, 28), 44100u);
  EXPECT_EQ(u16_at(b, 32), 2u);
  EXPECT_EQ(u16_at(b, 34), 16u);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(u32_at(b, 40), 6u);
  EXPECT_EQ(sample_at(b, 1), 16384);  // 0.5 × 32767 = 16383.5, a tie, to even
  EXPECT_EQ(sample_at(b, 2), -8192);  // −8191.75

  // An empty signal still gets the whole header, with a RIFF size of 36 and a data size of 0.
  auto empty = encode_wav_pcm16({}, 24000);
  ASSERT_TRUE(empty);
  ASSERT_EQ(empty->size(), 44u);
  EXPECT_EQ(u32_at(*empty, 4), 36u);
  EXPECT_EQ(u32_at(*empty, 40), 0u);
}

TEST(Pcm16, RoundingClampingAndNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Quotients by 32767 probe rounding near halves and ties, values past ±1 and infinities probe
  // the clamp, and NaN of either sign must give 0.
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
  // 32767 is 0x7FFF, written FF 7F; −32767 is 0x8001, written 01 80; NaN gives two zero bytes.
  EXPECT_EQ(pcm, (std::vector<std::uint8_t>{0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00}));
}

TEST(EncodeWav, RefusesWhatTheHeaderCannotHold) {
  // A span over no real memory: the length check runs before any sample is read.
  const std::span<const float> too_long(static_cast<const float*>(nullptr), max_wav_samples + 1);
  auto wav = encode_wav_pcm16(too_long, 24000);
  ASSERT_FALSE(wav);
  EXPECT_EQ(wav.error().text(), "WAV quá dài: 2147483630 mẫu, tối đa 2147483629 mẫu");
  // The limit is the largest n for which 36 + 2n fits in 32 bits: 36 + 2 × 2147483629 =
  // 4294967294.
  EXPECT_EQ(36 + 2 * static_cast<std::uint64_t>(max_wav_samples), 0xFFFFFFFFull - 1);

  // The header also stores the rate times two, so 0x80000000 would wrap; 0x7FFFFFFF × 2 =
  // 0xFFFFFFFE still fits.
  auto fast = encode_wav_pcm16({}, 0x80000000u);
  ASSERT_FALSE(fast);
  EXPECT_EQ(fast.error().text(), "WAV: sample_rate 2147483648 quá lớn");
  EXPECT_TRUE(encode_wav_pcm16({}, 0x7FFFFFFFu));
}

// The reader takes what the encoder writes, with chunks it does not know passed over, and
// refuses what is no such file: nothing, a page, JSON, another sample format, a file cut short.
TEST(ReadWavHeader, TakesTheEncodersFilesAndRefusesTheRest) {
  // Ten samples give 20 data bytes.
  const std::vector<std::uint8_t> wav = encode_wav_pcm16(std::vector<float>(10, 0.25f), 22050).value();
  EXPECT_EQ(read_wav_header(wav).value(), (WavFormat{22050, 20}));
  EXPECT_EQ(read_wav_header(encode_wav_pcm16({}, 24000).value()).value(), (WavFormat{24000, 0}));
  // A LIST chunk of odd size (padded) between the format and the data.
  std::vector<std::uint8_t> listed(wav.begin(), wav.begin() + 36);
  // Size 3 is odd, so the reader must step 8 + 3 + 1 = 12 bytes to land on the data chunk.
  for (std::uint8_t byte : std::initializer_list<std::uint8_t>{'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0})
    listed.push_back(byte);
  listed.insert(listed.end(), wav.begin() + 36, wav.end());
  EXPECT_EQ(read_wav_header(listed).value(), (WavFormat{22050, 20}));

  // Offset 22 is the channel count, 20 the format tag, 28 the low byte of the byte rate (44100
  // becomes 44032), and 12 the first letter of "fmt ", so that chunk is skipped as unknown.
  auto patched = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> copy = wav;
    copy[at] = value;
    return copy;
  };
  auto text = [](std::string_view t) { return std::vector<std::uint8_t>(t.begin(), t.end()); };
  const std::pair<std::vector<std::uint8_t>, std::string> refused[] = {
      {{}, "no RIFF/WAVE header"},
      {text("<!DOCTYPE html><html><body>502</body></html>"), "no RIFF/WAVE header"},
      {text("[]"), "no RIFF/WAVE header"},
      {std::vector<std::uint8_t>(wav.begin(), wav.begin() + 12), "no data chunk"},
      {std::vector<std::uint8_t>(wav.begin(), wav.end() - 1), "the data chunk of 20 bytes runs past the end (19 bytes left)"},
      {patched(22, 2), "not 16-bit mono PCM (format 1, 2 channels, 16 bits)"},
      {patched(20, 3), "not 16-bit mono PCM (format 3, 1 channels, 16 bits)"},
      {patched(28, 0), "inconsistent fmt chunk (rate 22050)"},
      {patched(12, 'X'), "no fmt chunk before the data"},
  };
  // A file cut to 12 bytes leaves fewer than 8 bytes for a chunk header, so the loop never runs
  // and the reader reports no data chunk.
  for (const auto& [file, reason] : refused) {
    auto read = read_wav_header(file);
    ASSERT_FALSE(read) << reason;
    EXPECT_EQ(read.error().text(), reason);
  }
}

}  // namespace
}  // namespace orvane::audio
