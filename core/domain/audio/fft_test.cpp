#include "core/domain/audio/fft.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace orvane::audio {
namespace {

using LongComplex = std::complex<long double>;

// Σₖ x[k]·e^(2πi·jk/n) for every j, term by term in long double.
std::vector<LongComplex> direct_inverse(const std::vector<LongComplex>& x) {
  const std::size_t n = x.size();
  const long double two_pi = 6.283185307179586476925286766559005768L;
  std::vector<LongComplex> roots(n);
  for (std::size_t t = 0; t < n; ++t) roots[t] = std::polar(1.0L, two_pi * t / n);
  std::vector<LongComplex> out(n);
  for (std::size_t j = 0; j < n; ++j) {
    LongComplex sum = 0.0L;
    for (std::size_t k = 0; k < n; ++k) sum += x[k] * roots[j * k % n];
    out[j] = sum;
  }
  return out;
}

// Every size from 1 to 64, primes whose transforms run the chirp convolution, powers of two
// that run the radix steps alone, and even sizes whose halves are odd or not powers of two.
std::vector<std::size_t> sizes() {
  std::vector<std::size_t> all(64);
  for (std::size_t n = 1; n <= 64; ++n) all[n - 1] = n;
  all.insert(all.end(), {127, 1009, 4093, 256, 1024, 2048, 4096, 96, 1000, 1030});
  return all;
}

// Largest deviation, relative to the largest expected magnitude: rounding leaves a few
// units in the 16th digit, a wrong twiddle or index leaves whole units.
template <class Got>
long double relative_error(const std::vector<LongComplex>& want, Got got) {
  long double peak = 1.0L;
  long double error = 0.0L;
  for (std::size_t j = 0; j < want.size(); ++j) {
    peak = std::max(peak, std::abs(want[j]));
    error = std::max(error, std::abs(want[j] - got(j)));
  }
  return error / peak;
}

// Both widths: the same bits, and the direct transform's values.
TEST(Fft, InverseMatchesDirectTransform) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (const std::size_t n : sizes()) {
    SCOPED_TRACE(n);
    std::vector<double> re(n), im(n), out_re(n), out_im(n);
    std::vector<LongComplex> values(n);
    for (std::size_t k = 0; k < n; ++k) {
      re[k] = value(random);
      im[k] = value(random);
      values[k] = {re[k], im[k]};
    }
    const FftPlan& plan = fft_plan(n);
    std::vector<double> scratch(fft_scratch_size(plan));
    inverse_fft(plan, re, im, out_re, out_im, scratch);
    const auto want = direct_inverse(values);
    EXPECT_LT(relative_error(want, [&](std::size_t j) { return LongComplex(out_re[j], out_im[j]); }), 1e-14L);

    std::vector<double> narrow_re(n), narrow_im(n);
    inverse_fft(plan, re, im, narrow_re, narrow_im, scratch, FftLanes::narrow);
    EXPECT_EQ(narrow_re, out_re);
    EXPECT_EQ(narrow_im, out_im);
  }
}

TEST(Fft, RealInverseMatchesDirectTransformOfTheHermitianSpectrum) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (const std::size_t n : sizes()) {
    SCOPED_TRACE(n);
    const std::size_t bins = n / 2 + 1;
    std::vector<double> re(bins), im(bins), samples(n);
    for (std::size_t k = 0; k < bins; ++k) {
      re[k] = value(random);
      im[k] = value(random);  // bin 0's and an even size's bin n/2 are not read
    }
    std::vector<LongComplex> full(n);
    full[0] = re[0];
    for (std::size_t k = 1; k < bins; ++k) {
      const bool self_mirrored = 2 * k == n;
      full[k] = {re[k], self_mirrored ? 0.0L : im[k]};
      full[n - k] = std::conj(full[k]);
    }
    const FftPlan& plan = fft_plan(n);
    std::vector<double> scratch(fft_scratch_size(plan));
    inverse_real_fft(plan, re, im, samples, scratch);
    const auto want = direct_inverse(full);
    EXPECT_LT(relative_error(want, [&](std::size_t j) { return LongComplex(samples[j], 0.0L); }), 1e-14L);

    std::vector<double> narrow(n);
    inverse_real_fft(plan, re, im, narrow, scratch, FftLanes::narrow);
    EXPECT_EQ(narrow, samples);
  }
}

}  // namespace
}  // namespace orvane::audio
