#pragma once
// The values a pack writes into a new manifest besides those it computes (format tag, file
// names, digests, the front-end map, the runtime loading mode).

#include <cstdint>
#include <string>

#include "core/domain/obnd/manifest.hpp"

namespace orvane::obnd {

struct ObndPackOptions {
  std::string arch;
  std::string vocab_version;
  std::string vocab_hash;
  std::string ort_tested;
  std::string license;
  std::uint64_t n_mels = 0;
  std::uint64_t n_fft = 0;
  std::uint64_t hop_length = 0;
  std::uint32_t sample_rate = 0;

  // "v2_slot5", the built-in vocabulary, ONNX Runtime "1.31.1", 100 mels, FFT 1024, hop 256, 24 kHz.
  static ObndPackOptions defaults();
  bool operator==(const ObndPackOptions&) const = default;
};

struct OacPackOptions {
  std::string arch;
  std::string vocab_version;
  std::string vocab_hash;
  std::string license;
  VocoderRef vocoder;  // its sha256 is replaced by the digest of the vocoder file packed with
  std::uint64_t n_mels = 0;
  std::uint64_t n_fft = 0;
  std::uint64_t hop_length = 0;
  std::uint32_t sample_rate = 0;

  // As ObndPackOptions, with the shared vocoder "vocos-mel-24khz".
  static OacPackOptions defaults();
  bool operator==(const OacPackOptions&) const = default;
};

}  // namespace orvane::obnd
