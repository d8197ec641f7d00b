#pragma once
// What an acoustic model and a vocoder must agree on to work together and with the built-in
// front end: their ONNX metadata (architecture, vocabulary hash, audio numbers) and a few
// tensor names. A load turns both models' metadata into one validated ModelInfo.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/outbound/ort/runtime.hpp"
#include "core/common/error.hpp"

namespace orvane::ort {

using MetadataMap = std::map<std::string, std::string>;  // sorted by key, byte order

// The custom metadata of one ONNX model. A typed field is absent when its key is missing
// or its value does not parse; text values are kept byte for byte.
struct ModelMetadata {
  MetadataMap custom;
  std::optional<std::string> arch;
  std::optional<std::uint32_t> sample_rate;
  std::optional<std::uint64_t> n_mels;
  std::optional<std::uint64_t> n_fft;
  std::optional<std::uint64_t> hop_length;
  std::optional<std::string> vocab_version;
  std::optional<std::string> vocab_hash;
  std::optional<std::string> mel_hash;

  // The typed fields filled from the custom entries.
  static ModelMetadata from_custom(MetadataMap custom);
};

// The validated description of a loaded model pair; built only by check_model_contract.
struct ModelInfo {
  std::string arch;
  std::string vocab_version;
  std::string vocab_hash;
  std::string acoustic_sha256;
  std::string vocoder_sha256;
  std::string runtime_build;
  std::uint64_t n_mels = 0;
  std::uint64_t n_fft = 0;
  std::uint64_t hop_length = 0;
  MetadataMap acoustic_metadata;
  std::uint32_t sample_rate = 0;

  bool operator==(const ModelInfo&) const = default;
};

// One loaded and validated model as the engine holds it. The environment reference keeps
// the runtime alive for as long as the session.
struct ModelSession {
  SessionHandle session;
  ModelInfo info;
  std::vector<std::string> input_names;   // session order
  std::vector<std::string> output_names;  // session order
  Environment environment;
};

inline constexpr std::string_view required_arch = "v2_slot5";
inline constexpr std::uint32_t default_sample_rate = 24000;
inline constexpr std::uint64_t default_n_mels = 100;

// An unsigned decimal metadata value no greater than `max`: one leading "+" allowed, then
// ASCII digits only (leading zeros allowed). Anything else, or a value out of range, is none.
std::optional<std::uint64_t> parse_metadata_integer(std::string_view text, std::uint64_t max);

// The custom metadata of a loaded session; "đọc metadata ONNX: {}" when the runtime cannot
// give the metadata object. Unreadable keys or values are left out.
Result<ModelMetadata> read_model_metadata(OrtSession& session);

// The rules of the contract in their order; the first that fails gives its message.
Result<ModelInfo> check_model_contract(const ModelMetadata& acoustic, const ModelMetadata& vocoder,
                                       std::string acoustic_sha256, std::string vocoder_sha256);

// The first input must be "features" and some output "mel".
Result<ModelSession> check_acoustic_io(const Environment& environment, SessionHandle session,
                                       ModelInfo info);

// The outputs must include "spec_real" and "spec_imag".
Result<ModelSession> check_vocoder_io(const Environment& environment, SessionHandle session,
                                      ModelInfo info);

}  // namespace orvane::ort
