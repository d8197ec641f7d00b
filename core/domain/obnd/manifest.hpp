#pragma once
// The manifest records of both bundle kinds: the text written as the archive entry
// "manifest.json" (pretty JSON, members in record order) and read back by the shared
// strict record reader. The records hold data only; the bundle code checks their values.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/error.hpp"
#include "core/common/json_reader.hpp"
#include "core/common/json_writer.hpp"

namespace orvane::obnd {

inline constexpr std::string_view OBND_FORMAT = "orvane-model-v1";
inline constexpr std::string_view OAC_FORMAT = "orvane-acoustic-v1";

// One member file: its archive entry name and the SHA-256 of its bytes.
struct BundleFile {
  std::string file;
  std::string sha256;
  bool operator==(const BundleFile&) const = default;
};

// The runtime a full bundle was packed for.
struct OrtRef {
  std::string tested;
  std::string mode;
  bool operator==(const OrtRef&) const = default;
};

// The shared vocoder an acoustic-only bundle needs; found by `sha256` alone.
struct VocoderRef {
  std::string id;
  std::string sha256;
  std::uint32_t sample_rate = 0;
  std::uint64_t n_mels = 0;
  std::uint64_t n_fft = 0;
  std::uint64_t hop_length = 0;
  std::optional<std::string> mel_hash;
  bool operator==(const VocoderRef&) const = default;
};

// Front-end key (plain file name) -> its archive entry; byte-wise key order.
using FrontendFiles = std::map<std::string, BundleFile>;

struct ObndManifest {
  std::string format;
  std::string arch;
  std::uint32_t sample_rate = 0;
  std::uint64_t n_mels = 0;
  std::uint64_t n_fft = 0;
  std::uint64_t hop_length = 0;
  std::string vocab_version;
  std::string vocab_hash;
  BundleFile acoustic;
  BundleFile vocoder;
  OrtRef ort;
  std::string license;
  FrontendFiles frontend;
  bool operator==(const ObndManifest&) const = default;
};

struct OacManifest {
  std::string format;
  std::string arch;
  std::uint32_t sample_rate = 0;
  std::uint64_t n_mels = 0;
  std::uint64_t n_fft = 0;
  std::uint64_t hop_length = 0;
  std::string vocab_version;
  std::string vocab_hash;
  BundleFile acoustic;
  VocoderRef vocoder;
  std::string license;
  FrontendFiles frontend;
  bool operator==(const OacManifest&) const = default;
};

// Whole manifests as pretty JSON (two-space indent, record member order, no final newline).
std::string write_obnd_manifest_json(const ObndManifest& manifest);
std::string write_oac_manifest_json(const OacManifest& manifest);

// Record and member writers into an object being written.
void write_bundle_file_json(json::Writer& out, const BundleFile& file);
void write_ort_ref_json(json::Writer& out, const OrtRef& ort);
void write_vocoder_ref_json(json::Writer& out, const VocoderRef& vocoder);
void write_frontend_json_field(json::Writer& out, const FrontendFiles& frontend);
void write_vocoder_ref_json_field(json::Writer& out, const VocoderRef& vocoder);
void write_ort_ref_json_field(json::Writer& out, const OrtRef& ort);
void write_mel_hash_json_field(json::Writer& out, const std::optional<std::string>& mel_hash);

// One whole JSON document, nothing but white space after it; errors end in the position.
Result<ObndManifest> read_obnd_manifest_json(std::string_view text);
Result<OacManifest> read_oac_manifest_json(std::string_view text);
Result<BundleFile> read_bundle_file_json(std::string_view text);
Result<OrtRef> read_ort_ref_json(std::string_view text);
Result<VocoderRef> read_vocoder_ref_json(std::string_view text);

}  // namespace orvane::obnd

namespace orvane::json {

template <>
struct Record<obnd::BundleFile> {
  static constexpr std::string_view name = "BundleFile";
  static const Fields<obnd::BundleFile>& fields();
};
template <>
struct Record<obnd::OrtRef> {
  static constexpr std::string_view name = "OrtRef";
  static const Fields<obnd::OrtRef>& fields();
};
template <>
struct Record<obnd::VocoderRef> {
  static constexpr std::string_view name = "VocoderRef";
  static const Fields<obnd::VocoderRef>& fields();
};
template <>
struct Record<obnd::ObndManifest> {
  static constexpr std::string_view name = "ObndManifest";
  static const Fields<obnd::ObndManifest>& fields();
};
template <>
struct Record<obnd::OacManifest> {
  static constexpr std::string_view name = "OacManifest";
  static const Fields<obnd::OacManifest>& fields();
};

}  // namespace orvane::json
