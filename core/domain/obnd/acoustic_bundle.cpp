/*
 * Reads, checks and writes the acoustic-only bundle. Parsing runs from the archive bytes through
 * read_bundle_entries into from_entries, which pulls the manifest, the acoustic model and the
 * front-end files out of the entry map and ends with validate_oac_bundle. Encoding runs the same
 * validation before any entry is written. The vocoder never travels in this bundle: the caller
 * supplies it to verify_oac_vocoder_digest.
 */
#include "core/domain/obnd/acoustic_bundle.hpp"

#include <utility>

#include <fmt/format.h>

#include "core/domain/obnd/full_bundle.hpp"

namespace orvane::obnd {

Result<void> validate_oac_bundle(const OacBundle& bundle) {
  const OacManifest& manifest = bundle.manifest;
  // The format is checked first, so a full-bundle tag such as orvane-model-v1 is reported as
  // unsupported before any digest is computed.
  if (manifest.format != OAC_FORMAT) return fail(fmt::format("format không hỗ trợ: {}", manifest.format));
  // The comparison is exact, so a manifest digest in upper case fails even for the right bytes.
  if (auto checked = check_sha256("acoustic", bundle.acoustic, manifest.acoustic.sha256); !checked) return checked;
  return check_frontend_digests(bundle.frontend, manifest.frontend);
}

Result<Bytes> encode_oac_bytes(const OacBundle& bundle) {
  // Nothing is encoded from a bundle whose format, acoustic digest or front-end files disagree
  // with its manifest.
  if (auto valid = validate_oac_bundle(bundle); !valid) return std::unexpected(valid.error());
  // No vocoder bytes are passed, so the archive holds the manifest, the acoustic model and the
  // front-end files only.
  return encode_bundle_entries(write_oac_manifest_json(bundle.manifest), bundle.acoustic, nullptr, bundle.frontend,
                               bundle.manifest.frontend, "finish OAC zip");
}

Result<OacBundle> OacBundle::parse(std::span<const std::uint8_t> archive) {
  auto entries = read_bundle_entries(archive, BundleKind::acoustic_only);
  // A refusal from the archive reader, such as an unsafe entry name, is passed on unchanged.
  if (!entries) return std::unexpected(std::move(entries.error()));
  return from_entries(std::move(*entries));
}

Result<OacBundle> OacBundle::from_entries(NamedBytes entries) {
  auto manifest_bytes = take_entry(entries, MANIFEST_ENTRY);
  if (!manifest_bytes) return fail("thiếu manifest.json");
  auto manifest = read_oac_manifest_json(as_text(*manifest_bytes));
  if (!manifest) return fail_prefixed("parse OAC manifest: ", manifest.error());
  // The tag is checked before any member is looked up, so a full-bundle manifest is named as the
  // wrong format rather than as a missing member.
  if (manifest->format != OAC_FORMAT) return fail(fmt::format("format {} không phải .oac", manifest->format));

  OacBundle bundle;
  bundle.manifest = std::move(*manifest);
  const OacManifest& m = bundle.manifest;
  auto acoustic = take_entry(entries, m.acoustic.file);
  // The manifest's own file name is tried first and the fixed entry name second. For example, a
  // manifest naming model.onnx still finds acoustic.onnx, and only when neither is present is the
  // model reported missing.
  if (!acoustic) acoustic = take_entry(entries, ACOUSTIC_ENTRY);
  if (!acoustic) return fail("thiếu acoustic.onnx");
  if (auto checked = check_sha256("acoustic", *acoustic, m.acoustic.sha256); !checked) return std::unexpected(checked.error());

  // A front-end key whose named file has no entry yields "thiếu frontend {key}".
  auto frontend = take_frontend_files(entries, m.frontend, [](const std::string& key, const BundleFile&) {
    return fmt::format("thiếu frontend {}", key);
  });
  if (!frontend) return std::unexpected(std::move(frontend.error()));

  bundle.acoustic = std::move(*acoustic);
  bundle.frontend = std::move(*frontend);
  // This repeats the format and acoustic checks and adds the front-end digest check, so parse and
  // encode accept exactly the same bundles.
  if (auto valid = validate_oac_bundle(bundle); !valid) return std::unexpected(valid.error());
  return bundle;
}

Result<void> check_oac_frontend_vocab(const OacBundle& bundle) {
  // The version and hash come from the manifest, and the front-end files are checked against them.
  return check_frontend_vocab(bundle.frontend, bundle.manifest.vocab_version, bundle.manifest.vocab_hash);
}

Result<void> verify_oac_vocoder_digest(const OacBundle& bundle, std::span<const std::uint8_t> vocoder) {
  return check_sha256("vocoder", vocoder, bundle.manifest.vocoder.sha256);
}

}  // namespace orvane::obnd
