/*
 * Fills the two pack option sets with fixed defaults: an architecture tag, a license and the mel
 * front end of 100 mels, FFT 1024, hop 256 at 24 kHz. The vocabulary version and hash come from
 * the built-in vocabulary each time defaults() is called. Only the full-bundle options record a
 * tested ONNX Runtime version. Only the acoustic-only options carry a vocoder reference.
 */
#include "core/domain/obnd/pack_defaults.hpp"

#include "core/domain/text/vocab.hpp"

namespace orvane::obnd {

namespace {

constexpr const char* DEFAULT_ARCH = "v2_slot5";
constexpr const char* DEFAULT_LICENSE = "research/non-commercial; dataset CC-BY-NC-4.0";
// Used only by ObndPackOptions, because OacPackOptions has no runtime field.
constexpr const char* DEFAULT_ORT_TESTED = "1.31.1";
constexpr const char* DEFAULT_VOCODER_ID = "vocos-mel-24khz";
// Stands for the standard shared vocoder; a pack always records the digest of the vocoder
// file it is given instead.
constexpr const char* DEFAULT_VOCODER_SHA256 = "0000000000000000000000000000000000000000000000000000000000000000";
// These four mel settings feed both the manifest's own fields and, for the acoustic-only pack, the
// vocoder reference, so the two agree by default.
constexpr std::uint64_t DEFAULT_N_MELS = 100;
constexpr std::uint64_t DEFAULT_N_FFT = 1024;
constexpr std::uint64_t DEFAULT_HOP_LENGTH = 256;
constexpr std::uint32_t DEFAULT_SAMPLE_RATE = 24000;

}  // namespace

// A full bundle packs its own vocoder, so these options hold no vocoder reference, only the
// runtime version the pack was tested with.
ObndPackOptions ObndPackOptions::defaults() {
  return ObndPackOptions{
      .arch = DEFAULT_ARCH,
      .vocab_version = text::builtin_vocab_version(),
      .vocab_hash = text::compute_vocab_hash(),
      .ort_tested = DEFAULT_ORT_TESTED,
      .license = DEFAULT_LICENSE,
      .n_mels = DEFAULT_N_MELS,
      .n_fft = DEFAULT_N_FFT,
      .hop_length = DEFAULT_HOP_LENGTH,
      .sample_rate = DEFAULT_SAMPLE_RATE,
  };
}

// The vocoder reference repeats the top-level sample rate, mel count, FFT size and hop, so a
// shared vocoder matches the acoustic model unless a caller changes one side. mel_hash starts
// empty.
OacPackOptions OacPackOptions::defaults() {
  return OacPackOptions{
      .arch = DEFAULT_ARCH,
      .vocab_version = text::builtin_vocab_version(),
      .vocab_hash = text::compute_vocab_hash(),
      .license = DEFAULT_LICENSE,
      .vocoder =
          VocoderRef{
              .id = DEFAULT_VOCODER_ID,
              .sha256 = DEFAULT_VOCODER_SHA256,
              .sample_rate = DEFAULT_SAMPLE_RATE,
              .n_mels = DEFAULT_N_MELS,
              .n_fft = DEFAULT_N_FFT,
              .hop_length = DEFAULT_HOP_LENGTH,
              .mel_hash = std::nullopt,
          },
      .n_mels = DEFAULT_N_MELS,
      .n_fft = DEFAULT_N_FFT,
      .hop_length = DEFAULT_HOP_LENGTH,
      .sample_rate = DEFAULT_SAMPLE_RATE,
  };
}

}  // namespace orvane::obnd
