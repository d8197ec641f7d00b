/*
 * Tests the synthesis signal functions against exact expected bits, an independent JSON reference,
 * a literal long-double inverse DFT and hand-traced sample values. Sharpening tests pin the exact
 * float expression and the order of the neighbour sum, since results are compared with EXPECT_EQ
 * rather than a tolerance. The inverse STFT tests cover odd and even sizes, hops wider than the
 * window, zero frames, each refused size in the order it is checked, allocation failure and
 * threads creating plans for new sizes at once. Fade, normalisation and post-processing tests
 * trace ramp indices at 24 kHz and check that a handed-over vector's storage is reused.
 */
#include "core/domain/audio/dsp.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <numeric>
#include <random>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace orvane::audio {
namespace {

TEST(SharpenMel, ZeroAlphaCopiesBitForBit) {
  // NaN and negative zero are included because only a byte comparison can show that they pass
  // through unchanged; EXPECT_EQ on floats would fail for NaN and could not tell −0 from +0.
  const std::vector<float> mel{1.5f, -0.0f, std::numeric_limits<float>::quiet_NaN(), 3.25f};
  for (float alpha : {0.0f, -0.0f}) {
    const auto out = sharpen_mel(mel, 2, 2, alpha);
    ASSERT_EQ(out.size(), mel.size());
    EXPECT_EQ(0, std::memcmp(out.data(), mel.data(), mel.size() * sizeof(float)));
  }
}

TEST(SharpenMel, DividesByNineEverywhere) {
  const float x = 2.0f;
  const float a = 0.7f;
  // In a 1 × 1 grid the only in-grid neighbour is the cell itself, so s = x, and the result must
  // still divide by nine rather than by the neighbour count.
  EXPECT_EQ(sharpen_mel(std::vector<float>{x}, 1, 1, a)[0], ((x / -9.0f) + x) * a + x);

  // A constant 4 × 5 grid: interior cells keep their value, edges and corners do not.
  const std::vector<float> grid(20, 1.0f);
  // Interior cells see nine ones, so x − 9/9 = 0 and they keep 1; a corner sees 4 and an edge 6,
  // so the divisor stays 9 there too.
  const auto out = sharpen_mel(grid, 4, 5, 0.5f);
  EXPECT_EQ(out[1 * 5 + 1], 1.0f);
  EXPECT_EQ(out[2 * 5 + 3], 1.0f);
  EXPECT_EQ(out[0], ((4.0f / -9.0f) + 1.0f) * 0.5f + 1.0f);          // corner: 4 cells
  EXPECT_EQ(out[2], ((6.0f / -9.0f) + 1.0f) * 0.5f + 1.0f);          // top edge: 6 cells
  EXPECT_EQ(out[3 * 5 + 4], ((4.0f / -9.0f) + 1.0f) * 0.5f + 1.0f);  // last corner
}

TEST(SharpenMel, SumsNeighboursInRowOrder) {
  // Values chosen so that a different order of the 32-bit additions gives a different sum.
  const std::vector<float> mel{1e8f, 1.0f, -1e8f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  float sum = 0.0f;
  for (float v : mel) sum += v;
  const auto out = sharpen_mel(mel, 3, 3, 1.0f);
  // The expected value repeats the implementation's operation order, ((s / −9) + x) · alpha + x,
  // because the comparison is bit-exact.
  EXPECT_EQ(out[4], ((sum / -9.0f) + 1.0f) * 1.0f + 1.0f);
}

TEST(SharpenMel, WritesIntoGivenStorageAsIntoANewList) {
  const std::vector<float> mel{0.25f, -1.0f, 3.5f, 2.0f, 0.0f, -0.5f, 1.25f, 4.0f, -2.0f, 0.75f, 1.0f, 6.0f};
  for (float alpha : {0.0f, 1.5f}) {
    // Storage starts as NaN so that any cell the function leaves unwritten makes the comparison
    // fail.
    std::vector<float> storage(mel.size(), std::numeric_limits<float>::quiet_NaN());
    sharpen_mel_into(mel, 4, 3, alpha, storage);
    EXPECT_EQ(storage, sharpen_mel(mel, 4, 3, alpha)) << alpha;
  }
}

// One reference case: the STFT shape, the spectrum narrowed to float as istft takes it, and the
// expected samples kept in double.
struct Case {
  std::string name;
  std::size_t n_fft, hop_length, bins, frames;
  std::optional<std::size_t> win_length;
  bool center;
  std::vector<float> real, imag;
  std::vector<double> samples;
};

std::vector<Case> reference_cases() {
  // ORVANE_SOURCE_DIR must be defined by the build as a string literal; nlohmann's parse throws if
  // the file is missing or malformed, which fails the test.
  std::ifstream in(ORVANE_SOURCE_DIR "/core/domain/audio/testdata/istft_reference.json");
  const auto doc = nlohmann::json::parse(in);
  std::vector<Case> cases;
  for (const auto& c : doc.at("cases")) {
    Case out;
    out.name = c.at("name");
    out.n_fft = c.at("n_fft");
    out.hop_length = c.at("hop_length");
    out.bins = c.at("bins");
    out.frames = c.at("frames");
    // A JSON null win_length leaves the optional empty, so istft falls back to n_fft.
    if (!c.at("win_length").is_null()) out.win_length = c.at("win_length").get<std::size_t>();
    out.center = c.at("center");
    for (double v : c.at("real")) out.real.push_back(static_cast<float>(v));
    for (double v : c.at("imag")) out.imag.push_back(static_cast<float>(v));
    out.samples = c.at("samples").get<std::vector<double>>();
    cases.push_back(std::move(out));
  }
  return cases;
}

TEST(Istft, MatchesIndependentReference) {
  const auto cases = reference_cases();
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto wide = istft_f64(c.real, c.imag, c.bins, c.frames, c.n_fft, c.hop_length, c.win_length, c.center);
    ASSERT_TRUE(wide) << wide.error().text();
    ASSERT_EQ(wide->size(), c.samples.size());
    // The 64-bit path must agree with the reference to 1e-9 absolute.
    for (std::size_t i = 0; i < c.samples.size(); ++i) EXPECT_NEAR((*wide)[i], c.samples[i], 1e-9) << i;

    auto narrow = istft(c.real, c.imag, c.bins, c.frames, c.n_fft, c.hop_length, c.win_length, c.center);
    ASSERT_TRUE(narrow);
    // The float result must be exactly the narrowed 64-bit result, since only the final value is
    // narrowed.
    for (std::size_t i = 0; i < narrow->size(); ++i) EXPECT_EQ((*narrow)[i], static_cast<float>((*wide)[i]));
  }
}

// The inverse STFT's steps evaluated literally: a full complex buffer with the conjugate
// mirror of bins 1 … n/2 − 1 and a direct inverse DFT in long double. For odd sizes bin n/2
// has no mirror, which a half-spectrum transform must account for.
std::vector<long double> direct_istft(const std::vector<float>& real, const std::vector<float>& imag,
                                      std::size_t frames, std::size_t n_fft, std::size_t hop, bool center) {
  const long double pi = 3.141592653589793238462643383279502884L;
  const std::size_t bins = n_fft / 2 + 1;
  std::vector<long double> window(n_fft);
  // Periodic Hann window: 0.5 − 0.5·cos(2πj/n) over the whole n_fft, matching istft when
  // win_length is absent.
  for (std::size_t j = 0; j < n_fft; ++j) window[j] = 0.5L - std::cos((2 * pi * j) / n_fft) * 0.5L;
  // Uncentred length n_fft + hop·(frames − 1); callers always pass at least one frame, as frames −
  // 1 would wrap at zero.
  const std::size_t length = n_fft + hop * (frames - 1);
  std::vector<long double> signal(length, 0.0L), envelope(length, 0.0L);
  for (std::size_t f = 0; f < frames; ++f) {
    std::vector<std::complex<long double>> buffer(n_fft);
    for (std::size_t k = 0; k < bins; ++k) buffer[k] = {real[k * frames + f], imag[k * frames + f]};
    // The imaginary parts of bin 0 and bin n/2 are discarded, as a real signal's spectrum has real
    // values there.
    buffer[0].imag(0.0L);
    buffer[n_fft / 2].imag(0.0L);
    if (n_fft > 3) {
      for (std::size_t l = 1; l < n_fft / 2; ++l) buffer[n_fft - l] = std::conj(buffer[l]);
    }
    for (std::size_t j = 0; j < n_fft; ++j) {
      long double re = 0.0L;
      // Only the real part of each output is kept, so for odd n the unmirrored bin n/2 contributes
      // through its real part alone.
      for (std::size_t k = 0; k < n_fft; ++k) re += (buffer[k] * std::polar(1.0L, 2 * pi * j * k / n_fft)).real();
      signal[f * hop + j] += re / n_fft * window[j];
      envelope[f * hop + j] += window[j] * window[j];
    }
  }
  // The 1e-11 floor keeps positions the window never covers, as when hop exceeds n_fft, from
  // dividing by zero; they come out zero.
  for (std::size_t i = 0; i < length; ++i) signal[i] /= std::max(envelope[i], 1e-11L);
  const std::size_t trim = center ? n_fft / 2 : 0;
  return {signal.begin() + static_cast<std::ptrdiff_t>(trim), signal.end() - static_cast<std::ptrdiff_t>(trim)};
}

TEST(Istft, MatchesDirectEvaluationForOddAndEvenSizes) {
  struct Shape {
    std::size_t n_fft, hop, frames;
    bool center;
  };
  // Shapes mix sizes 1, 2 and 3, odd and even, powers of two and other sizes, and hops larger than
  // n_fft (16 with 20, 8 with 11) that leave gaps.
  const Shape shapes[] = {{1, 1, 4, false},  {2, 1, 5, true},  {3, 1, 6, false}, {4, 3, 6, false}, {5, 2, 7, true},
                          {7, 7, 9, false},  {9, 2, 33, true}, {10, 4, 8, true}, {15, 4, 20, false},
                          {16, 20, 3, false}, {33, 8, 12, true}, {8, 11, 40, false}, {64, 16, 37, true}};
  // A fixed seed keeps the random spectra, and so any failure, reproducible.
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> value(-4.0f, 4.0f);
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(testing::Message() << "n_fft " << shape.n_fft << " hop " << shape.hop);
    const std::size_t bins = shape.n_fft / 2 + 1;
    std::vector<float> real(bins * shape.frames), imag(bins * shape.frames);
    for (float& x : real) x = value(random);
    for (float& x : imag) x = value(random);
    auto out = istft_f64(real, imag, bins, shape.frames, shape.n_fft, shape.hop, std::nullopt, shape.center);
    ASSERT_TRUE(out) << out.error().text();
    const auto expected = direct_istft(real, imag, shape.frames, shape.n_fft, shape.hop, shape.center);
    ASSERT_EQ(out->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const double want = static_cast<double>(expected[i]);
      // Relative tolerance of 1e-12, with an absolute floor of 1e-12 for values below one.
      EXPECT_NEAR((*out)[i], want, 1e-12 * std::max(1.0, std::fabs(want))) << i;
    }
  }
}

TEST(Istft, CentredLengthIsHopTimesFramesMinusOne) {
  const std::size_t bins = 513;
  for (std::size_t frames : {1u, 2u, 40u}) {
    const std::vector<float> spectrum(bins * frames, 0.25f);
    auto out = istft(spectrum, spectrum, bins, frames, 1024, 256, std::nullopt, true);
    ASSERT_TRUE(out);
    // With n_fft 1024 and centring, 1024 + 256·(frames − 1) − 2·512 = 256·(frames − 1); one frame
    // gives an empty signal.
    EXPECT_EQ(out->size(), 256 * (frames - 1));
  }
}

TEST(Istft, ZeroFramesGiveOnlyTheOddRemainder) {
  const std::vector<float> none;
  // Zero frames give n_fft zero samples before trimming: 1024 − 2·512 = 0 when centred.
  auto even = istft(none, none, 513, 0, 1024, 256, std::nullopt, true);
  ASSERT_TRUE(even);
  EXPECT_TRUE(even->empty());
  // For n_fft 5 centring drops 2 at each end, so 5 − 4 leaves one zero sample.
  auto odd = istft(none, none, 3, 0, 5, 2, std::nullopt, true);
  ASSERT_TRUE(odd);
  EXPECT_EQ(*odd, std::vector<float>{0.0f});
  auto uncentred = istft(none, none, 513, 0, 1024, 256, std::nullopt, false);
  ASSERT_TRUE(uncentred);
  EXPECT_EQ(*uncentred, std::vector<float>(1024, 0.0f));
}

TEST(Istft, RefusesBadSizesInOrder) {
  const std::size_t huge = std::numeric_limits<std::size_t>::max();
  struct Bad {
    std::size_t real_size, imag_size, bins, frames, n_fft, hop;
    std::optional<std::size_t> win;
    std::string message;
  };
  // Each row breaks one rule while passing every earlier check, so the expected message also pins
  // the order of the checks.
  const std::vector<Bad> table{
      {513 * 4 - 1, 513 * 4, 513, 4, 1024, 256, std::nullopt, "iSTFT: kích thước phổ không khớp"},
      {512 * 4, 512 * 4 - 1, 512, 4, 1024, 256, std::nullopt, "iSTFT: kích thước phổ không khớp"},
      {512 * 4, 512 * 4, 512, 4, 1024, 256, std::nullopt, "iSTFT: bins 512 != n_fft/2+1"},
      {513 * 4, 513 * 4, 513, 4, 1024, 256, 1025, "iSTFT: win_length > n_fft"},
      // bins × frames wraps around to the list size: still a size mismatch, never a wild read.
      {0, 0, 2, std::size_t{1} << 63, 2, 1, std::nullopt, "iSTFT: kích thước phổ không khớp"},
      {1, 1, 1, 1, 0, 256, std::nullopt, "iSTFT: n_fft phải lớn hơn 0"},
      {0, 0, 1, 0, 0, 256, std::nullopt, "iSTFT: n_fft phải lớn hơn 0"},
      {513 * 4, 513 * 4, 513, 4, 1024, 0, std::nullopt, "iSTFT: hop_length phải lớn hơn 0"},
      {513 * 4, 513 * 4, 513, 4, 1024, huge / 2, std::nullopt, "iSTFT: độ dài tín hiệu vượt giới hạn"},
      {513 * 2, 513 * 2, 513, 2, 1024, huge - 1000, std::nullopt, "iSTFT: độ dài tín hiệu vượt giới hạn"},
  };
  for (const auto& bad : table) {
    SCOPED_TRACE(bad.message);
    const std::vector<float> real(bad.real_size, 0.0f);
    const std::vector<float> imag(bad.imag_size, 0.0f);
    // Every row is run with centring on.
    auto out = istft(real, imag, bad.bins, bad.frames, bad.n_fft, bad.hop, bad.win, true);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text(), bad.message);
  }
}

TEST(Istft, RefusesASignalThatCannotBeAllocated) {
  const std::vector<float> spectrum(513 * 2, 0.0f);
  // 1024 + 2^60 samples fits in size_t but cannot be allocated; only the message's prefix is
  // checked, as the rest is not fixed here.
  auto out = istft(spectrum, spectrum, 513, 2, 1024, std::size_t{1} << 60, std::nullopt, true);
  ASSERT_FALSE(out);
  EXPECT_TRUE(out.error().text().starts_with("iSTFT: không đủ bộ nhớ")) << out.error().text();
}

TEST(Istft, ConcurrentCallsOfNewSizesAgree) {
  // Plans are made on first use of a size; threads racing on new sizes must each get a
  // correct result.
  auto run = [](std::size_t n_fft) {
    const std::size_t bins = n_fft / 2 + 1;
    std::vector<float> real(bins * 3);
    std::iota(real.begin(), real.end(), 0.0f);
    // value() unwraps the Result, so a failed call makes the test fail here.
    return istft(real, real, bins, 3, n_fft, n_fft / 4, std::nullopt, true).value();
  };
  // None of these sizes is a power of two, so each thread creates plans that are not yet cached.
  const std::vector<std::size_t> sizes{96, 100, 104, 108, 112, 116, 120, 124};
  std::vector<std::vector<float>> results(sizes.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < sizes.size(); ++i) threads.emplace_back([&, i] { results[i] = run(sizes[i]); });
  for (auto& t : threads) t.join();
  // The second, sequential run uses the now-cached plans, so equality shows the racing threads got
  // the same result as a settled cache.
  for (std::size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(results[i], run(sizes[i])) << sizes[i];
}

TEST(ApplyFades, RampsAtTwentyFourKilohertz) {
  const std::vector<float> ones(1000, 1.0f);
  // At 24 kHz, 10 ms is 240 samples with gain i/239 and 20 ms is 480 samples starting at 1000 −
  // 480 = 520 with gain 1 − (i − 520)/479.
  const auto out = apply_fades(ones, 24000, 10.0f, 20.0f);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 1.0f / 239.0f);
  EXPECT_EQ(out[239], 1.0f);
  EXPECT_EQ(out[240], 1.0f);
  EXPECT_EQ(out[519], 1.0f);
  EXPECT_EQ(out[520], 1.0f);  // first faded-out sample keeps its value
  EXPECT_EQ(out[521], 1.0f - 1.0f / 479.0f);
  EXPECT_EQ(out[999], 0.0f);
}

TEST(ApplyFades, ShortSignalsAndLowRates) {
  EXPECT_TRUE(apply_fades({}, 24000, 10.0f, 20.0f).empty());
  EXPECT_EQ(apply_fades(std::vector<float>{0.5f}, 24000, 10.0f, 20.0f), std::vector<float>{0.5f});

  // 100 samples: both ramps are capped at 100 and multiply.
  const std::vector<float> ones(100, 1.0f);
  const auto overlapped = apply_fades(ones, 24000, 10.0f, 20.0f);
  for (std::size_t i = 0; i < 100; ++i) {
    const float in = static_cast<float>(i) / 99.0f;
    // Both ramps span all 100 samples and their gains multiply: i/99 · (1 − i/99), zero at both
    // ends.
    EXPECT_EQ(overlapped[i], in * (1.0f - static_cast<float>(i) / 99.0f)) << i;
  }

  // At 150 Hz the 10 ms fade-in is one sample (none), the 20 ms fade-out three.
  const auto low = apply_fades(std::vector<float>(10, 1.0f), 150, 10.0f, 20.0f);
  EXPECT_EQ(low[0], 1.0f);
  // 20 ms at 150 Hz is 3 samples, so the last sample reaches gain 0; the 1.5-sample fade-in is
  // treated as one sample and leaves sample 0 whole.
  EXPECT_EQ(low[9], 0.0f);
  // Below 100 Hz neither ramp reaches two samples.
  EXPECT_EQ(apply_fades(std::vector<float>(10, 1.0f), 99, 10.0f, 20.0f), std::vector<float>(10, 1.0f));
  // Negative and NaN lengths give no ramp; huge ones saturate and are capped.
  EXPECT_EQ(apply_fades(ones, 24000, -5.0f, std::nanf("")), ones);
  // A 1e30 ms fade-in is capped at the signal length, so the first sample still gets gain 0.
  EXPECT_EQ(apply_fades(ones, 24000, 1e30f, 0.0f)[0], 0.0f);
}

TEST(NormalizePeak, ScalesToTarget) {
  const auto out = normalize_peak(std::vector<float>{0.5f, -1.0f}, -3.0f);
  // −3 dBFS is a peak of 10^(−3/20) ≈ 0.70794576; the peak 1.0 maps there and 0.5 to half of it.
  EXPECT_FLOAT_EQ(out[0], 0.35397288f);
  EXPECT_FLOAT_EQ(out[1], -0.70794576f);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto with_nan = normalize_peak(std::vector<float>{nan, 0.25f}, -3.0f);
  EXPECT_TRUE(std::isnan(with_nan[0]));
  // The NaN sample stays NaN and is ignored for the peak, so 0.25 is taken as the peak and scaled
  // to the target.
  EXPECT_FLOAT_EQ(with_nan[1], 0.70794576f);

  // A peak of exactly 1e-8 is at the threshold, so it also comes back unchanged.
  for (const auto& quiet : {std::vector<float>(4, 0.0f), std::vector<float>{1e-8f, -1e-8f}}) {
    EXPECT_EQ(normalize_peak(quiet, -3.0f), quiet);
  }
  EXPECT_TRUE(normalize_peak({}, -3.0f).empty());
}

TEST(PostProcessAudio, FadesThenNormalises) {
  std::vector<float> signal(2000, 0.1f);
  // The −0.5 peak at sample 1000 lies between the fade-in end (240) and the fade-out start (2000 −
  // 480 = 1520), so the fades leave it at −0.5 and normalisation maps it to −0.70794576.
  signal[1000] = -0.5f;
  const auto faded = post_process_audio(signal, 24000, false, -3.0f);
  EXPECT_EQ(faded, apply_fades(signal, 24000, 10.0f, 20.0f));
  const auto loud = post_process_audio(signal, 24000, true, -3.0f);
  EXPECT_EQ(loud, normalize_peak(faded, -3.0f));
  EXPECT_FLOAT_EQ(loud[1000], -0.70794576f);
}

TEST(PostProcessAudio, AHandedOverSignalGivesTheSameSamplesInItsOwnStorage) {
  std::vector<float> signal(2000, 0.1f);
  signal[1000] = -0.5f;
  for (const bool peak_normalize : {false, true}) {
    const auto copied = post_process_audio(std::span<const float>(signal), 24000, peak_normalize, -3.0f);
    std::vector<float> handed = signal;
    const float* storage = handed.data();
    const auto processed = post_process_audio(std::move(handed), 24000, peak_normalize, -3.0f);
    EXPECT_EQ(processed, copied);
    // Equal data pointers show the handed-over vector's storage became the result and was not
    // copied.
    EXPECT_EQ(processed.data(), storage);
  }
}

}  // namespace
}  // namespace orvane::audio
