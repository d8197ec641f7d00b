/*
 * Reads a model directory's manifest.json into `ModelManifest` through the JSON reader's field
 * tables, and compares it with the `ModelInfo` of an engine already loaded. Reading wraps read and
 * parse errors with the path. Verification returns the first mismatch as a fixed message.
 */
#include "adapters/outbound/ort/model_manifest.hpp"

#include <fmt/format.h>

#include "core/domain/obnd/archive.hpp"
#include "core/common/files.hpp"

namespace orvane::ort {

// Parsing follows the `Record<ModelManifest>` field table, which nests the two file entries and
// the ort reference.
Result<ModelManifest> read_model_manifest_json(std::string_view text) { return json::parse<ModelManifest>(text); }

Result<ModelManifest> read_model_manifest(std::filesystem::path path) {
  auto bytes = read_file_content(path);
  // The file error's text is appended after the path.
  if (!bytes) return fail(fmt::format("đọc manifest {}: {}", path.string(), bytes.error().text()));
  // The bytes are viewed as text for the JSON parser.
  auto manifest = read_model_manifest_json(obnd::as_text(*bytes));
  if (!manifest) return fail(fmt::format("parse manifest {}: {}", path.string(), manifest.error().text()));
  return manifest;
}

Result<void> verify_manifest_against_model(const ModelManifest& manifest, const ModelInfo& info) {
  // The only mismatch message that shows both values.
  if (manifest.arch != info.arch) return fail(fmt::format("manifest arch {} != model {}", manifest.arch, info.arch));
  if (manifest.vocab_hash != info.vocab_hash) return fail("manifest vocab_hash != model");
  // The four audio numbers share one message, which does not say which of them differs.
  if (manifest.sample_rate != info.sample_rate || manifest.n_mels != info.n_mels || manifest.n_fft != info.n_fft ||
      manifest.hop_length != info.hop_length) {
    return fail("manifest audio contract != model metadata");
  }
  // The digests are compared last, after architecture, vocabulary and audio numbers.
  if (manifest.acoustic.sha256 != info.acoustic_sha256) return fail("manifest acoustic sha256 != file");
  if (manifest.vocoder.sha256 != info.vocoder_sha256) return fail("manifest vocoder sha256 != file");
  return {};
}

}  // namespace orvane::ort

namespace orvane::json {

// The table is a function-local static, built once on first use and shared by every later parse.
const Fields<ort::ManifestFile>& Record<ort::ManifestFile>::fields() {
  static const Fields<ort::ManifestFile> f{required("file", &ort::ManifestFile::file),
                                          required("sha256", &ort::ManifestFile::sha256)};
  return f;
}

const Fields<ort::OrtManifestRef>& Record<ort::OrtManifestRef>::fields() {
  static const Fields<ort::OrtManifestRef> f{required("tested", &ort::OrtManifestRef::tested),
                                            required("mode", &ort::OrtManifestRef::mode)};
  return f;
}

const Fields<ort::ModelManifest>& Record<ort::ModelManifest>::fields() {
  using ort::ModelManifest;
  // All twelve fields are marked required, including the nested acoustic, vocoder and ort records.
  static const Fields<ModelManifest> f{
      required("format", &ModelManifest::format),
      required("arch", &ModelManifest::arch),
      required("sample_rate", &ModelManifest::sample_rate),
      required("n_mels", &ModelManifest::n_mels),
      required("n_fft", &ModelManifest::n_fft),
      required("hop_length", &ModelManifest::hop_length),
      required("vocab_version", &ModelManifest::vocab_version),
      required("vocab_hash", &ModelManifest::vocab_hash),
      required("acoustic", &ModelManifest::acoustic),
      required("vocoder", &ModelManifest::vocoder),
      required("ort", &ModelManifest::ort),
      required("license", &ModelManifest::license)};
  return f;
}

}  // namespace orvane::json
