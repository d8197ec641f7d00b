#include "core/domain/audio/fft.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <vector>

// Every kernel below is a template over its lanes (a plain double, two or four doubles side by
// side) and is inlined into its entry point, so that the entry point compiled for AVX2 runs
// them four doubles wide. Each lane does the same additions and multiplications in the same
// order whatever the width (and none is fused), so every width gives the same bits.
#define ORVANE_KERNEL [[gnu::always_inline]] inline

namespace orvane::audio {

namespace {

// Two doubles: SSE2 on x86-64, NEON on Arm. Four doubles: AVX.
using Narrow = double __attribute__((vector_size(2 * sizeof(double))));
using Wide = double __attribute__((vector_size(4 * sizeof(double))));

template <class V>
constexpr std::size_t width = sizeof(V) / sizeof(double);

// A complex value, or one per lane.
template <class T>
struct Cx {
  T re, im;
};
template <class T>
ORVANE_KERNEL Cx<T> operator+(Cx<T> a, Cx<T> b) {
  return {a.re + b.re, a.im + b.im};
}
template <class T>
ORVANE_KERNEL Cx<T> operator-(Cx<T> a, Cx<T> b) {
  return {a.re - b.re, a.im - b.im};
}
template <class T, class W>
ORVANE_KERNEL Cx<T> times(Cx<T> a, Cx<W> w) {
  return {a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re};
}
// a + i·b and a − i·b.
template <class T>
ORVANE_KERNEL Cx<T> plus_i_times(Cx<T> a, Cx<T> b) {
  return {a.re - b.im, a.im + b.re};
}
template <class T>
ORVANE_KERNEL Cx<T> minus_i_times(Cx<T> a, Cx<T> b) {
  return {a.re + b.im, a.im - b.re};
}

// A list of complex values as two lists, real and imaginary parts. Swapping the two lists
// turns z into i·conj(z); running the inverse transform between two swaps runs the forward one.
struct Split {
  double* re;
  double* im;
  Split swapped() const { return {im, re}; }
};
struct ConstSplit {
  const double* re;
  const double* im;
  ConstSplit(const double* real, const double* imag) : re(real), im(imag) {}
  ConstSplit(Split values) : re(values.re), im(values.im) {}
  ConstSplit swapped() const { return {im, re}; }
};
// Complex value j as the pair values[2j], values[2j + 1]: the even and odd samples of a real
// transform, as its half-size complex transform yields them.
struct Interleaved {
  double* values;
};

template <class V>
ORVANE_KERNEL V load_lanes(const double* from) {
  if constexpr (std::is_same_v<V, double>) {
    return *from;
  } else {
    V value;
    std::memcpy(&value, from, sizeof value);
    return value;
  }
}
template <class V>
ORVANE_KERNEL void store_lanes(double* to, V value) {
  if constexpr (std::is_same_v<V, double>) {
    *to = value;
  } else {
    std::memcpy(to, &value, sizeof value);
  }
}
template <class T>
ORVANE_KERNEL Cx<T> load(ConstSplit from, std::size_t at) {
  return {load_lanes<T>(from.re + at), load_lanes<T>(from.im + at)};
}
template <class T>
ORVANE_KERNEL void store(Split to, std::size_t at, Cx<T> value) {
  store_lanes(to.re + at, value.re);
  store_lanes(to.im + at, value.im);
}
template <class T>
ORVANE_KERNEL void store(Interleaved to, std::size_t at, Cx<T> value) {
  double* target = to.values + 2 * at;
  if constexpr (width<T> == 1) {
    target[0] = value.re;
    target[1] = value.im;
  } else if constexpr (width<T> == 2) {
    store_lanes(target, __builtin_shufflevector(value.re, value.im, 0, 2));
    store_lanes(target + 2, __builtin_shufflevector(value.re, value.im, 1, 3));
  } else {
    store_lanes(target, __builtin_shufflevector(value.re, value.im, 0, 4, 1, 5));
    store_lanes(target + 4, __builtin_shufflevector(value.re, value.im, 2, 6, 3, 7));
  }
}

template <class V>
ORVANE_KERNEL V reversed(V value) {
  if constexpr (width<V> == 2) {
    return __builtin_shufflevector(value, value, 1, 0);
  } else if constexpr (width<V> == 4) {
    return __builtin_shufflevector(value, value, 3, 2, 1, 0);
  } else {
    return value;
  }
}

// Lane i of r0 … r3 stored together at out + 4i: the rows of a transposed block.
template <class V>
ORVANE_KERNEL void store_transposed(V r0, V r1, V r2, V r3, double* out) {
  if constexpr (width<V> == 2) {
    store_lanes(out, __builtin_shufflevector(r0, r1, 0, 2));
    store_lanes(out + 2, __builtin_shufflevector(r2, r3, 0, 2));
    store_lanes(out + 4, __builtin_shufflevector(r0, r1, 1, 3));
    store_lanes(out + 6, __builtin_shufflevector(r2, r3, 1, 3));
  } else {
    const V even01 = __builtin_shufflevector(r0, r1, 0, 4, 2, 6);
    const V odd01 = __builtin_shufflevector(r0, r1, 1, 5, 3, 7);
    const V even23 = __builtin_shufflevector(r2, r3, 0, 4, 2, 6);
    const V odd23 = __builtin_shufflevector(r2, r3, 1, 5, 3, 7);
    store_lanes(out, __builtin_shufflevector(even01, even23, 0, 1, 4, 5));
    store_lanes(out + 4, __builtin_shufflevector(odd01, odd23, 0, 1, 4, 5));
    store_lanes(out + 8, __builtin_shufflevector(even01, even23, 2, 3, 6, 7));
    store_lanes(out + 12, __builtin_shufflevector(odd01, odd23, 2, 3, 6, 7));
  }
}

// e^(2πi·k/n), evaluated in long double and rounded once.
Cx<double> unit_root(std::uint64_t k, std::uint64_t n) {
  const long double two_pi = 6.283185307179586476925286766559005768L;
  const long double angle = two_pi * static_cast<long double>(k) / static_cast<long double>(n);
  return {static_cast<double>(std::cos(angle)), static_cast<double>(std::sin(angle))};
}

// A power-of-two inverse transform as a Stockham autosort: radix-4 steps from the whole
// length down, a last radix-2 step for odd powers. A step over length L = 4m with stride s
// reads element q + s·(p + r·m) and writes w^(r·p) · (the 4-point inverse transform over
// r) to q + s·(4p + r), w = e^(2πi/L); the next step runs over length m with stride 4s.
struct RadixPlan {
  std::size_t size = 1;
  // For each radix-4 step in order: the real parts of w^p, the imaginary parts of w^p, then
  // the same for w^2p and w^3p, p in 0..m.
  std::vector<double> twiddles;
};

RadixPlan radix_plan(std::size_t n) {
  RadixPlan plan{n, {}};
  for (std::size_t length = n; length >= 4; length /= 4) {
    const std::size_t m = length / 4;
    for (std::size_t power = 1; power <= 3; ++power) {
      const std::size_t start = plan.twiddles.size();
      plan.twiddles.resize(start + 2 * m);
      for (std::size_t p = 0; p < m; ++p) {
        const Cx<double> w = unit_root(power * p, length);
        plan.twiddles[start + p] = w.re;
        plan.twiddles[start + m + p] = w.im;
      }
    }
  }
  return plan;
}

int radix_steps(std::size_t n) { return (std::countr_zero(n) + 1) / 2; }

ConstSplit twiddle_table(const double* twiddles, std::size_t power, std::size_t m) {
  const double* block = twiddles + 2 * m * (power - 1);
  return {block, block + m};
}

// The 4-point inverse transform of a, b, c, d, its outputs 1 … 3 turned by w1, w2, w3.
template <class T>
struct Four {
  Cx<T> y0, y1, y2, y3;
};
template <class T, class W>
ORVANE_KERNEL Four<T> radix4_butterfly(Cx<T> a, Cx<T> b, Cx<T> c, Cx<T> d, Cx<W> w1, Cx<W> w2, Cx<W> w3) {
  const Cx<T> a_plus_c = a + c;
  const Cx<T> a_minus_c = a - c;
  const Cx<T> b_plus_d = b + d;
  const Cx<T> b_minus_d = b - d;
  return {a_plus_c + b_plus_d, times(plus_i_times(a_minus_c, b_minus_d), w1), times(a_plus_c - b_plus_d, w2),
          times(minus_i_times(a_minus_c, b_minus_d), w3)};
}

// A radix-4 step `T` values of q at a time (q runs over the stride).
template <class T, class Out>
ORVANE_KERNEL void radix4_columns(ConstSplit x, Out y, std::size_t m, std::size_t stride, const double* twiddles) {
  for (std::size_t p = 0; p < m; ++p) {
    const Cx<double> w1 = load<double>(twiddle_table(twiddles, 1, m), p);
    const Cx<double> w2 = load<double>(twiddle_table(twiddles, 2, m), p);
    const Cx<double> w3 = load<double>(twiddle_table(twiddles, 3, m), p);
    for (std::size_t q = 0; q < stride; q += width<T>) {
      const std::size_t from = q + stride * p;
      const Four<T> out = radix4_butterfly(load<T>(x, from), load<T>(x, from + stride * m),
                                           load<T>(x, from + 2 * stride * m), load<T>(x, from + 3 * stride * m), w1,
                                           w2, w3);
      const std::size_t to = q + stride * 4 * p;
      store(y, to, out.y0);
      store(y, to + stride, out.y1);
      store(y, to + 2 * stride, out.y2);
      store(y, to + 3 * stride, out.y3);
    }
  }
}

// The first step (stride 1), a lane per value of p: the four results of each butterfly are
// neighbours in the output, so they are stored as the rows of a transposed block.
template <class V>
ORVANE_KERNEL void radix4_first_step(ConstSplit x, Split y, std::size_t m, const double* twiddles) {
  for (std::size_t p = 0; p < m; p += width<V>) {
    const Four<V> out = radix4_butterfly(load<V>(x, p), load<V>(x, p + m), load<V>(x, p + 2 * m),
                                         load<V>(x, p + 3 * m), load<V>(twiddle_table(twiddles, 1, m), p),
                                         load<V>(twiddle_table(twiddles, 2, m), p),
                                         load<V>(twiddle_table(twiddles, 3, m), p));
    store_transposed(out.y0.re, out.y1.re, out.y2.re, out.y3.re, y.re + 4 * p);
    store_transposed(out.y0.im, out.y1.im, out.y2.im, out.y3.im, y.im + 4 * p);
  }
}

template <class V, class Out>
ORVANE_KERNEL void radix4_step(ConstSplit x, Out y, std::size_t m, std::size_t stride, const double* twiddles) {
  if (stride >= width<V>) {
    radix4_columns<V>(x, y, m, stride, twiddles);
    return;
  }
  // A first step with more than one value of p is never the last one.
  if constexpr (std::is_same_v<Out, Split>) {
    if (stride == 1 && m >= width<V>) {
      radix4_first_step<V>(x, y, m, twiddles);
      return;
    }
  }
  radix4_columns<double>(x, y, m, stride, twiddles);
}

template <class T, class Out>
ORVANE_KERNEL void radix2_butterfly(ConstSplit x, Out y, std::size_t q, std::size_t stride) {
  const Cx<T> a = load<T>(x, q);
  const Cx<T> b = load<T>(x, q + stride);
  store(y, q, a + b);
  store(y, q + stride, a - b);
}

template <class V, class Out>
ORVANE_KERNEL void radix2_step(ConstSplit x, Out y, std::size_t stride) {
  if (stride < width<V>) {
    for (std::size_t q = 0; q < stride; ++q) radix2_butterfly<double>(x, y, q, stride);
    return;
  }
  for (std::size_t q = 0; q < stride; q += width<V>) radix2_butterfly<V>(x, y, q, stride);
}

// One step over sub-transforms of `length` values `stride` apart, with that step's twiddles.
template <class V, class Out>
ORVANE_KERNEL void radix_step(ConstSplit x, Out y, std::size_t length, std::size_t stride, const double* twiddles) {
  if (length == 2) {
    radix2_step<V>(x, y, stride);
  } else {
    radix4_step<V>(x, y, length / 4, stride, twiddles);
  }
}

// The unnormalised inverse transform of `in` into `out`. Step i before the last writes into
// `even_steps` for even i, `odd_steps` for odd i, and the last step writes `out`: `in` may be
// `odd_steps` (it is then overwritten) but not `even_steps`, and `out` may be either list but
// not the one the step before the last writes.
template <class V, class Out>
ORVANE_KERNEL void radix_inverse(const RadixPlan& plan, ConstSplit in, Out out, Split even_steps, Split odd_steps) {
  const std::size_t n = plan.size;
  if (n == 1) {
    store(out, 0, load<double>(in, 0));
    return;
  }
  const int steps = radix_steps(n);
  ConstSplit x = in;
  const double* twiddles = plan.twiddles.data();
  std::size_t length = n;
  std::size_t stride = 1;
  for (int step = 0; step + 1 < steps; ++step) {
    const Split y = step % 2 == 0 ? even_steps : odd_steps;
    radix_step<V>(x, y, length, stride, twiddles);
    x = y;
    twiddles += 6 * (length / 4);
    length /= 4;
    stride *= 4;
  }
  radix_step<V>(x, out, length, stride, twiddles);
}

// The same into a list `out` that also serves as one of the steps' two lists, with `spare`
// as the other: the step before the last writes `spare`. `in` is only read.
template <class V>
ORVANE_KERNEL void radix_inverse(const RadixPlan& plan, ConstSplit in, Split out, Split spare) {
  if (radix_steps(plan.size) % 2 == 0) {
    radix_inverse<V>(plan, in, out, spare, out);
  } else {
    radix_inverse<V>(plan, in, out, out, spare);
  }
}

// Any size n: a power of two directly, else Bluestein's identity jk = (j² + k² − (j − k)²) / 2,
// which makes the transform a chirp c[k] = e^(iπ·k²/n) times a circular convolution of
// length m ≥ 2n − 1, a power of two, run as two radix transforms.
struct ComplexPlan {
  std::size_t size = 1;
  RadixPlan radix;             // of the size itself, or of the convolution
  std::vector<double> chirp;   // n real parts, then n imaginary parts; empty for powers of two
  std::vector<double> kernel;  // the forward transform of the conjugate chirp, divided by m
};

std::size_t complex_scratch_size(const ComplexPlan& plan) {
  return plan.chirp.empty() ? 2 * plan.size : 6 * plan.radix.size;
}

ComplexPlan complex_plan(std::size_t n) {
  // Past this no table fits in any memory, and the convolution length would overflow.
  if (n > (std::size_t{1} << 56)) throw std::length_error("FFT size");
  if (std::has_single_bit(n)) return {n, radix_plan(n), {}, {}};
  const std::size_t m = std::bit_ceil(2 * n - 1);
  ComplexPlan plan{n, radix_plan(m), std::vector<double>(2 * n), std::vector<double>(2 * m, 0.0)};
  const Split chirp{plan.chirp.data(), plan.chirp.data() + n};
  // The conjugate chirp at offsets −(n − 1) … n − 1 around 0, circularly.
  std::vector<double> conjugate(2 * m, 0.0);
  const Split wrapped{conjugate.data(), conjugate.data() + m};
  std::uint64_t square = 0;  // k² mod 2n, exactly
  for (std::size_t k = 0; k < n; ++k) {
    const Cx<double> c = unit_root(square, 2 * n);
    store(chirp, k, c);
    const Cx<double> conj{c.re, -c.im};
    store(wrapped, k, conj);
    if (k > 0) store(wrapped, m - k, conj);
    square = (square + 2 * k + 1) % (2 * n);
  }
  std::vector<double> spare(2 * m);
  const Split kernel{plan.kernel.data(), plan.kernel.data() + m};
  radix_inverse<Narrow>(plan.radix, ConstSplit(wrapped).swapped(), kernel.swapped(),
                        Split{spare.data(), spare.data() + m}.swapped());
  const double scale = 1.0 / static_cast<double>(m);  // exact: m is a power of two
  for (double& value : plan.kernel) value *= scale;
  return plan;
}

template <class V>
ORVANE_KERNEL void complex_inverse(const ComplexPlan& plan, ConstSplit in, Split out, double* scratch) {
  const std::size_t n = plan.size;
  if (plan.chirp.empty()) {
    radix_inverse<V>(plan.radix, in, out, Split{scratch, scratch + n});
    return;
  }
  const std::size_t m = plan.radix.size;
  const Split a{scratch, scratch + m};
  const Split b{scratch + 2 * m, scratch + 3 * m};
  const Split spare{scratch + 4 * m, scratch + 5 * m};
  const ConstSplit chirp(plan.chirp.data(), plan.chirp.data() + n);
  const ConstSplit kernel(plan.kernel.data(), plan.kernel.data() + m);
  for (std::size_t k = 0; k < n; ++k) store(a, k, times(load<double>(in, k), load<double>(chirp, k)));
  std::fill(a.re + n, a.re + m, 0.0);
  std::fill(a.im + n, a.im + m, 0.0);
  radix_inverse<V>(plan.radix, ConstSplit(a).swapped(), b.swapped(), spare.swapped());  // forward
  for (std::size_t k = 0; k < m; k += width<V>) store(a, k, times(load<V>(b, k), load<V>(kernel, k)));
  radix_inverse<V>(plan.radix, a, b, spare);
  for (std::size_t j = 0; j < n; ++j) store(out, j, times(load<double>(b, j), load<double>(chirp, j)));
}

// Plans by size for the process. A plan is built outside the lock, so that building one may
// take others; of two threads building the same size at once, the first to finish is kept.
template <class Plan>
const Plan& cached_plan(std::size_t n, Plan (*make)(std::size_t)) {
  static std::mutex mutex;
  static std::map<std::size_t, std::unique_ptr<const Plan>> plans;
  {
    std::lock_guard lock(mutex);
    if (auto found = plans.find(n); found != plans.end()) return *found->second;
  }
  auto made = std::make_unique<const Plan>(make(n));
  std::lock_guard lock(mutex);
  return *plans.try_emplace(n, std::move(made)).first->second;
}

}  // namespace

// The real transform of an even size n folds the half spectrum into a complex one of n/2
// values whose inverse holds the even samples in its real parts and the odd samples in its
// imaginary parts; an odd size runs the full complex transform.
struct FftPlan {
  std::size_t size = 1;
  const ComplexPlan* full = nullptr;  // of the size
  const ComplexPlan* real = nullptr;  // what the real transform runs: of n/2 for an even size
  std::vector<double> fold;           // e^(2πi·k/n) for k in 0..n/2: real parts, then imaginary parts
};

namespace {

FftPlan make_fft_plan(std::size_t n) {
  FftPlan plan{n, &cached_plan(n, complex_plan), nullptr, {}};
  if (n % 2 == 1) {
    plan.real = plan.full;
    return plan;
  }
  const std::size_t half = n / 2;
  plan.real = &cached_plan(half, complex_plan);
  plan.fold.resize(2 * half);
  for (std::size_t k = 0; k < half; ++k) store(Split{plan.fold.data(), plan.fold.data() + half}, k, unit_root(k, n));
  return plan;
}

// Bins k … k + width − 1 of an even size's folded spectrum Z[k] = E[k] + i·O[k], where
// E[k] = X[k] + X[k + n/2], O[k] = (X[k] − X[k + n/2])·e^(2πi·k/n) and X[k + n/2] = conj(X[n/2 − k]).
template <class T>
ORVANE_KERNEL void fold_bins(ConstSplit bins, ConstSplit fold, Split folded, std::size_t half, std::size_t k) {
  const Cx<T> a = load<T>(bins, k);
  const Cx<T> mirror = load<T>(bins, half - k - (width<T> - 1));
  const Cx<T> b{reversed(mirror.re), -reversed(mirror.im)};
  store(folded, k, plus_i_times(a + b, times(a - b, load<T>(fold, k))));
}

template <class V>
ORVANE_KERNEL void real_inverse(const FftPlan& plan, ConstSplit bins, double* samples, double* scratch) {
  const std::size_t n = plan.size;
  const std::size_t count = plan.real->size;
  const Split folded{scratch, scratch + count};
  const Split result{scratch + 2 * count, scratch + 3 * count};
  double* rest = scratch + 4 * count;
  if (n % 2 == 1) {
    // The full Hermitian spectrum; only the real parts of its inverse are wanted.
    store(folded, 0, Cx<double>{bins.re[0], 0.0});
    for (std::size_t k = 1; k <= n / 2; ++k) {
      const Cx<double> bin = load<double>(bins, k);
      store(folded, k, bin);
      store(folded, n - k, Cx<double>{bin.re, -bin.im});
    }
    complex_inverse<V>(*plan.real, folded, result, rest);
    std::copy(result.re, result.re + n, samples);
    return;
  }
  // The inverse of the folded spectrum holds the even samples in its real parts and the odd
  // samples in its imaginary parts.
  store(folded, 0, Cx<double>{bins.re[0] + bins.re[count], bins.re[0] - bins.re[count]});
  const ConstSplit fold(plan.fold.data(), plan.fold.data() + count);
  std::size_t k = 1;
  for (; k + width<V> <= count; k += width<V>) fold_bins<V>(bins, fold, folded, count, k);
  for (; k < count; ++k) fold_bins<double>(bins, fold, folded, count, k);
  if (plan.real->chirp.empty()) {
    radix_inverse<V>(plan.real->radix, folded, Interleaved{samples}, result, folded);
    return;
  }
  complex_inverse<V>(*plan.real, folded, result, rest);
  std::size_t j = 0;
  for (; j + width<V> <= count; j += width<V>) store(Interleaved{samples}, j, load<V>(result, j));
  for (; j < count; ++j) store(Interleaved{samples}, j, load<double>(result, j));
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void complex_inverse_wide(const ComplexPlan& plan, ConstSplit in, Split out,
                                                  double* scratch) {
  complex_inverse<Wide>(plan, in, out, scratch);
}
[[gnu::target("avx2")]] void real_inverse_wide(const FftPlan& plan, ConstSplit bins, double* samples,
                                               double* scratch) {
  real_inverse<Wide>(plan, bins, samples, scratch);
}
bool avx2_present() {
  static const bool present = __builtin_cpu_supports("avx2");
  return present;
}
#endif

}  // namespace

const FftPlan& fft_plan(std::size_t n) { return cached_plan(n, make_fft_plan); }

std::size_t fft_scratch_size(const FftPlan& plan) {
  return std::max(complex_scratch_size(*plan.full), 4 * plan.real->size + complex_scratch_size(*plan.real));
}

void inverse_fft(const FftPlan& plan, std::span<const double> in_real, std::span<const double> in_imag,
                 std::span<double> out_real, std::span<double> out_imag, std::span<double> scratch, FftLanes lanes) {
  const ConstSplit in(in_real.data(), in_imag.data());
  const Split out{out_real.data(), out_imag.data()};
#if defined(__x86_64__)
  if (lanes == FftLanes::widest && avx2_present()) return complex_inverse_wide(*plan.full, in, out, scratch.data());
#endif
  complex_inverse<Narrow>(*plan.full, in, out, scratch.data());
}

void inverse_real_fft(const FftPlan& plan, std::span<const double> real, std::span<const double> imag,
                      std::span<double> samples, std::span<double> scratch, FftLanes lanes) {
  const ConstSplit bins(real.data(), imag.data());
#if defined(__x86_64__)
  if (lanes == FftLanes::widest && avx2_present()) {
    return real_inverse_wide(plan, bins, samples.data(), scratch.data());
  }
#endif
  real_inverse<Narrow>(plan, bins, samples.data(), scratch.data());
}

}  // namespace orvane::audio
