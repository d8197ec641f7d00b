/*
 * Turns model files and a front-end directory into an in-memory bundle, and moves bundles between
 * memory, archive files and plain directories. Both builders share read_pack_inputs, hash the
 * inputs with sha256_hex and record the digests in a manifest filled from the pack options,
 * keeping the bytes beside it. The writers leave encoding to encode_obnd_bytes or encode_oac_bytes
 * and add only the file write. Opening reads the archive entries and hands them to the bundle's
 * from_entries. Unpacking lays the same pieces out as separate files through unpack_files, where
 * only the vocoder differs between the full and acoustic-only kinds.
 */
#include "core/domain/obnd/bundle_ops.hpp"

#include <utility>

#include <fmt/format.h>

namespace orvane::obnd {

namespace fs = std::filesystem;

namespace {

// Used both as the prefix of front-end entry paths in the manifest and as the subdirectory created
// when unpacking.
constexpr std::string_view FRONTEND_DIR = "frontend";
constexpr std::string_view ORT_LOAD_MODE = "load-dynamic";

// Maps each front-end key to its manifest record, holding the path under FRONTEND_DIR and the
// digest of its bytes, so key "vocab.json" becomes file "frontend/vocab.json".
FrontendFiles list_frontend(const NamedBytes& frontend) {
  FrontendFiles listed;
  for (const auto& [name, bytes] : frontend) {
    listed.emplace(name, BundleFile{fmt::format("{}/{}", FRONTEND_DIR, name), sha256_hex(bytes)});
  }
  return listed;
}

// The parts both builders read: the acoustic bytes, the vocoder's bytes and the front-end set.
struct PackInputs {
  Bytes acoustic;
  Bytes vocoder;
  NamedBytes frontend;
};

// Reads in a fixed order (acoustic, vocoder, then the front-end directory) and stops at the first
// failure, so when both model paths are missing only the acoustic error is reported.
Result<PackInputs> read_pack_inputs(const fs::path& acoustic, const fs::path& vocoder,
                                    const std::optional<fs::path>& frontend_dir) {
  PackInputs inputs;
  auto acoustic_bytes = read_file_bytes(acoustic);
  if (!acoustic_bytes) return std::unexpected(std::move(acoustic_bytes.error()));
  auto vocoder_bytes = read_file_bytes(vocoder);
  if (!vocoder_bytes) return std::unexpected(std::move(vocoder_bytes.error()));
  auto frontend = collect_frontend_dir(frontend_dir);
  if (!frontend) return std::unexpected(std::move(frontend.error()));
  return PackInputs{std::move(*acoustic_bytes), std::move(*vocoder_bytes), std::move(*frontend)};
}

// An encoding error is passed through unchanged, without the path prefix, so a failed validation
// reads as the encoder's own message. Only a write failure gets the "ghi {path}" prefix. The count
// returned is the size of the encoded archive.
Result<std::uint64_t> write_bundle_file(Result<Bytes> encoded, const fs::path& path) {
  if (!encoded) return std::unexpected(std::move(encoded.error()));
  if (auto written = write_file_replacing(path, *encoded); !written) {
    return fail(fmt::format("ghi {}: {}", path.string(), written.error().text()));
  }
  return encoded->size();
}

// The files common to both kinds; `vocoder` only for a full bundle.
Result<void> unpack_files(std::string_view manifest_text, const Bytes& acoustic, const Bytes* vocoder,
                          const NamedBytes& frontend, const fs::path& dir) {
  std::error_code ec;
  // Creates the target and any missing parents first; a path that runs through a regular file
  // fails here with the create message.
  fs::create_directories(dir, ec);
  if (ec) return fail(fmt::format("tạo {}: {}", dir.string(), ec.message()));
  // Wraps each write so its failure carries the step's own prefix, which lets callers tell which
  // file stopped the unpack.
  auto write = [&](const fs::path& path, std::span<const std::uint8_t> bytes, std::string_view context) -> Result<void> {
    if (auto written = write_file_replacing(path, bytes); !written) return fail_prefixed(context, written.error());
    return {};
  };
  // The manifest written is the text serialised from the bundle's manifest, not bytes kept from an
  // opened archive.
  if (auto w = write(dir / MANIFEST_ENTRY, as_bytes(manifest_text), "ghi manifest: "); !w) return w;
  if (auto w = write(dir / ACOUSTIC_ENTRY, acoustic, "ghi acoustic: "); !w) return w;
  if (vocoder != nullptr) {
    if (auto w = write(dir / VOCODER_ENTRY, *vocoder, "ghi vocoder: "); !w) return w;
  }
  const fs::path frontend_dir = dir / FRONTEND_DIR;
  // The front-end directory is created inside the loop, so a bundle with no front-end entries
  // leaves no frontend directory behind.
  for (const auto& [key, bytes] : frontend) {
    fs::create_directories(frontend_dir, ec);
    if (ec) return fail(fmt::format("tạo frontend: {}", ec.message()));
    // The key is checked before it is joined to the path, so keys like "../x.json" or "/abs.json"
    // cannot place a file outside frontend_dir.
    if (!is_plain_frontend_key(key)) return fail(fmt::format("tên frontend không an toàn: {}", key));
    if (auto w = write(frontend_dir / key, bytes, fmt::format("ghi frontend {}: ", key)); !w) return w;
  }
  return {};
}

}  // namespace

bool is_plain_frontend_key(std::string_view key) {
  // The explicit length 4 keeps the NUL in the rejected set; a view built from the literal alone
  // would end before it. So "a\0b.json" fails, as do "sub/x.json", "a\\b.json", "c:x.json", "",
  // "." and "..".
  return !key.empty() && key != "." && key != ".." && key.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

Result<ObndBundle> build_obnd_bundle(const fs::path& acoustic, const fs::path& vocoder,
                                     const std::optional<fs::path>& frontend_dir, ObndPackOptions options) {
  auto inputs = read_pack_inputs(acoustic, vocoder, frontend_dir);
  if (!inputs) return std::unexpected(std::move(inputs.error()));
  ObndBundle bundle;
  // The designated initializers run in order and read inputs for hashing and listing before the
  // moves below empty it; moving first would record digests of empty buffers.
  bundle.manifest = ObndManifest{
      .format = std::string(OBND_FORMAT),
      .arch = std::move(options.arch),
      .sample_rate = options.sample_rate,
      .n_mels = options.n_mels,
      .n_fft = options.n_fft,
      .hop_length = options.hop_length,
      .vocab_version = std::move(options.vocab_version),
      .vocab_hash = std::move(options.vocab_hash),
      .acoustic = BundleFile{std::string(ACOUSTIC_ENTRY), sha256_hex(inputs->acoustic)},
      .vocoder = BundleFile{std::string(VOCODER_ENTRY), sha256_hex(inputs->vocoder)},
      .ort = OrtRef{std::move(options.ort_tested), std::string(ORT_LOAD_MODE)},
      .license = std::move(options.license),
      .frontend = list_frontend(inputs->frontend),
  };
  bundle.acoustic = std::move(inputs->acoustic);
  bundle.vocoder = std::move(inputs->vocoder);
  bundle.frontend = std::move(inputs->frontend);
  return bundle;
}

Result<OacBundle> build_oac_bundle(const fs::path& acoustic, const fs::path& vocoder,
                                   const std::optional<fs::path>& frontend_dir, OacPackOptions options) {
  auto inputs = read_pack_inputs(acoustic, vocoder, frontend_dir);
  if (!inputs) return std::unexpected(std::move(inputs.error()));
  // The digest of the given vocoder file replaces whatever the options carried. It has to be set
  // before options.vocoder is moved into the manifest. The vocoder bytes themselves are not kept
  // in the bundle.
  options.vocoder.sha256 = sha256_hex(inputs->vocoder);
  OacBundle bundle;
  bundle.manifest = OacManifest{
      .format = std::string(OAC_FORMAT),
      .arch = std::move(options.arch),
      .sample_rate = options.sample_rate,
      .n_mels = options.n_mels,
      .n_fft = options.n_fft,
      .hop_length = options.hop_length,
      .vocab_version = std::move(options.vocab_version),
      .vocab_hash = std::move(options.vocab_hash),
      .acoustic = BundleFile{std::string(ACOUSTIC_ENTRY), sha256_hex(inputs->acoustic)},
      .vocoder = std::move(options.vocoder),
      .license = std::move(options.license),
      .frontend = list_frontend(inputs->frontend),
  };
  bundle.acoustic = std::move(inputs->acoustic);
  bundle.frontend = std::move(inputs->frontend);
  return bundle;
}

Result<std::uint64_t> write_obnd_file(const ObndBundle& bundle, const fs::path& path) {
  return write_bundle_file(encode_obnd_bytes(bundle), path);
}

Result<std::uint64_t> write_oac_file(const OacBundle& bundle, const fs::path& path) {
  return write_bundle_file(encode_oac_bytes(bundle), path);
}

// Reads the entries as a full bundle and lets from_entries check the manifest, files and digests;
// shown only changes how the file is named in errors.
Result<ObndBundle> open_obnd_file(const fs::path& path, const fs::path& shown) {
  auto entries = read_bundle_file_entries(path, BundleKind::full, shown);
  if (!entries) return std::unexpected(std::move(entries.error()));
  return ObndBundle::from_entries(std::move(*entries));
}

// The one-argument form names the file by its own path in errors.
Result<ObndBundle> open_obnd_file(const fs::path& path) { return open_obnd_file(path, path); }

Result<OacBundle> open_oac_file(const fs::path& path, const fs::path& shown) {
  auto entries = read_bundle_file_entries(path, BundleKind::acoustic_only, shown);
  if (!entries) return std::unexpected(std::move(entries.error()));
  return OacBundle::from_entries(std::move(*entries));
}

Result<OacBundle> open_oac_file(const fs::path& path) { return open_oac_file(path, path); }

Result<void> unpack_obnd_to_dir(const ObndBundle& bundle, const fs::path& dir) {
  // Passing the vocoder makes unpack write vocoder.onnx. The acoustic-only variant below passes
  // null, so no vocoder file appears there.
  return unpack_files(write_obnd_manifest_json(bundle.manifest), bundle.acoustic, &bundle.vocoder, bundle.frontend, dir);
}

Result<void> unpack_oac_to_dir(const OacBundle& bundle, const fs::path& dir) {
  return unpack_files(write_oac_manifest_json(bundle.manifest), bundle.acoustic, nullptr, bundle.frontend, dir);
}

}  // namespace orvane::obnd
