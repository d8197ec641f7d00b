// The inverse STFT's transform, one frame per iteration: the program's own inverse real FFT
// side by side with FFTW's half-spectrum-to-real transform planned as the inverse STFT once
// planned it. FFTW is linked into this benchmark alone, as the comparison; never into the program.
// Each iteration first copies the frame's half spectrum into the transform's input, as the
// inverse STFT gathers every frame, and as FFTW needs because its transform overwrites its input.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "core/domain/audio/fft.hpp"

namespace {

struct HalfSpectrum {
  std::vector<double> real, imag;
};

HalfSpectrum random_half_spectrum(std::size_t n) {
  std::mt19937 random(2024);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  HalfSpectrum spectrum{std::vector<double>(n / 2 + 1), std::vector<double>(n / 2 + 1)};
  for (double& x : spectrum.real) x = value(random);
  for (double& x : spectrum.imag) x = value(random);
  return spectrum;
}

void BM_InverseRealFft(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const HalfSpectrum frame = random_half_spectrum(n);
  HalfSpectrum input = frame;
  std::vector<double> samples(n);
  const auto lanes = state.range(1) == 0 ? orvane::audio::FftLanes::widest : orvane::audio::FftLanes::narrow;
  const orvane::audio::FftPlan& plan = orvane::audio::fft_plan(n);
  std::vector<double> scratch(orvane::audio::fft_scratch_size(plan));
  for (auto _ : state) {
    std::copy(frame.real.begin(), frame.real.end(), input.real.begin());
    std::copy(frame.imag.begin(), frame.imag.end(), input.imag.begin());
    orvane::audio::inverse_real_fft(plan, input.real, input.imag, samples, scratch, lanes);
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FftwInverseRealFft(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const HalfSpectrum frame = random_half_spectrum(n);
  const std::size_t bins = n / 2 + 1;
  fftw_complex* input = fftw_alloc_complex(bins);
  double* samples = fftw_alloc_real(n);
  fftw_plan plan = fftw_plan_dft_c2r_1d(static_cast<int>(n), input, samples, FFTW_ESTIMATE);
  for (auto _ : state) {
    for (std::size_t k = 0; k < bins; ++k) {
      input[k][0] = frame.real[k];
      input[k][1] = frame.imag[k];
    }
    fftw_execute(plan);
    benchmark::DoNotOptimize(samples);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  fftw_destroy_plan(plan);
  fftw_free(samples);
  fftw_free(input);
}

// 1024 is the models' size; 960 runs the chirp convolution behind its half, 480. Our transform
// also runs two doubles wide (narrow 1), as on a processor without AVX2.
BENCHMARK(BM_InverseRealFft)->ArgNames({"n", "narrow"})->ArgsProduct({{1024, 512, 2048, 960}, {0, 1}});
BENCHMARK(BM_FftwInverseRealFft)->ArgName("n")->Arg(1024)->Arg(512)->Arg(2048)->Arg(960);

}  // namespace

BENCHMARK_MAIN();
