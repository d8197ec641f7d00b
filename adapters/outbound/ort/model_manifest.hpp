#pragma once
// The manifest.json of a model directory (the layout an unpacked full bundle leaves): read
// after both models have loaded and checked against their ModelInfo, then dropped. Its file
// names are never used to find the models.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "adapters/outbound/ort/contract.hpp"
#include "core/common/error.hpp"
#include "core/common/json_reader.hpp"

namespace orvane::ort {

struct ManifestFile {
  std::string file;    // not used
  std::string sha256;  // of the model file
  bool operator==(const ManifestFile&) const = default;
};

struct OrtManifestRef {
  std::string tested;  // not used
  std::string mode;    // not used
  bool operator==(const OrtManifestRef&) const = default;
};

// A full-bundle manifest without its front-end map (which is skipped when present).
struct ModelManifest {
  std::string format;
  std::string arch;
  std::uint32_t sample_rate = 0;
  std::uint64_t n_mels = 0;
  std::uint64_t n_fft = 0;
  std::uint64_t hop_length = 0;
  std::string vocab_version;
  std::string vocab_hash;
  ManifestFile acoustic;
  ManifestFile vocoder;
  OrtManifestRef ort;
  std::string license;
  bool operator==(const ModelManifest&) const = default;
};

// "đọc manifest {path}: {e}" or "parse manifest {path}: {e}".
Result<ModelManifest> read_model_manifest(std::filesystem::path path);
Result<ModelManifest> read_model_manifest_json(std::string_view text);

// Architecture, vocabulary hash, audio numbers and both model digests, exactly, in that order.
Result<void> verify_manifest_against_model(const ModelManifest& manifest, const ModelInfo& info);

}  // namespace orvane::ort

namespace orvane::json {

template <>
struct Record<ort::ManifestFile> {
  static constexpr std::string_view name = "ManifestFile";
  static const Fields<ort::ManifestFile>& fields();
};
template <>
struct Record<ort::OrtManifestRef> {
  static constexpr std::string_view name = "OrtManifestRef";
  static const Fields<ort::OrtManifestRef>& fields();
};
template <>
struct Record<ort::ModelManifest> {
  static constexpr std::string_view name = "ModelManifest";
  static const Fields<ort::ModelManifest>& fields();
};

}  // namespace orvane::json
