#pragma once
// Inverse discrete Fourier transforms in 64-bit floats, for every size: the complex transform
// and the real signal of a half spectrum. Powers of two run a radix-4 transform; other sizes
// run Bluestein's chirp convolution over a power of two; the real transform of an even size
// runs a complex transform of half the size. A size's twiddle factors are computed once, on
// first use, and shared read-only by every thread.
//
// Values travel as two lists, real parts and imaginary parts, like the vocoder's spectrum.

#include <cstddef>
#include <span>

namespace orvane::audio {

struct FftPlan;

// The plan of size n (at least 1), made on first use and kept for the process. Safe to call
// from several threads at once. Throws std::bad_alloc when its tables do not fit in memory.
const FftPlan& fft_plan(std::size_t n);

// The number of 64-bit floats of scratch a transform of this plan needs. A caller allocates
// it once and reuses it for every transform it runs with the plan.
std::size_t fft_scratch_size(const FftPlan& plan);

// How many doubles the transforms work on at once: `widest` is four where the processor runs
// AVX2 and two elsewhere, `narrow` is two everywhere. Every lane does the same operations in
// the same order, so both give the same bits.
enum class FftLanes { widest, narrow };

// The unnormalised inverse transform out[j] = Σₖ in[k] · e^(2πi·jk/n), j and k in 0..n. Every
// list holds n values; the outputs must not overlap the inputs or the scratch.
void inverse_fft(const FftPlan& plan, std::span<const double> in_real, std::span<const double> in_imag,
                 std::span<double> out_real, std::span<double> out_imag, std::span<double> scratch,
                 FftLanes lanes = FftLanes::widest);

// The real signal of a Hermitian spectrum given by its bins 0 … ⌊n/2⌋ (both lists hold
// ⌊n/2⌋ + 1 values): samples[j] = Σₖ X[k] · e^(2πi·jk/n) over k in 0..n, with X[k] the given
// bin for k ≤ n/2 and X[n − k] its conjugate. The imaginary parts of bin 0 and, for an even
// size, of bin n/2 are taken as zero. `samples` holds n values.
void inverse_real_fft(const FftPlan& plan, std::span<const double> real, std::span<const double> imag,
                      std::span<double> samples, std::span<double> scratch, FftLanes lanes = FftLanes::widest);

}  // namespace orvane::audio
