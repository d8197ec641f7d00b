/*
 * Validates, encodes and decodes the full bundle, and holds helpers not tied to one bundle kind.
 * These take named entries out of an archive's entry map, match front-end bytes against manifest
 * digests, write the zip in a fixed entry order and check a packed vocab.json against the manifest
 * and the runtime vocabulary. encode_obnd_bytes validates before writing anything. from_entries
 * consumes entries by name, checks each digest, and then puts the assembled bundle through the
 * same validation.
 */
#include "core/domain/obnd/full_bundle.hpp"

#include <utility>

#include <fmt/format.h>

#include "core/common/json_reader.hpp"
#include "core/domain/text/vocab.hpp"

namespace orvane::obnd {

namespace {

struct VocabStamp {
  std::string version;
  std::string hash;
};

// Reads any JSON value; from an object, the string members "version" and "hash" (the
// later of a repeated key). Anything else counts as the empty text.
Result<VocabStamp> read_vocab_stamp(std::string_view text) {
  VocabStamp stamp;
  json::Reader reader(text);
  // Works on a copy so that, when the text is not an object, reader is still at the start and can
  // skip whatever single value is there.
  json::Reader object = reader;
  if (object.begin_compound('{', "a map")) {
    for (bool first = true;; first = false) {
      auto more = object.next_member(first);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      auto key = object.read_key();
      if (!key) return std::unexpected(std::move(key.error()));
      // Only "version" and "hash" are kept; any other member falls through to skip_value.
      std::string* target = *key == "version" ? &stamp.version : *key == "hash" ? &stamp.hash : nullptr;
      if (target != nullptr) {
        // The string is read on a copy. If the value is not a string, object has not moved, the
        // field is cleared and skip_value passes over the value, so {"version": 3} yields an empty
        // version.
        json::Reader as_string = object;
        if (auto value = as_string.read_string()) {
          *target = std::move(*value);
          object = as_string;
          continue;
        }
        target->clear();
      }
      if (auto skipped = object.skip_value(); !skipped) return std::unexpected(std::move(skipped.error()));
    }
    object.end_compound();
    reader = object;
  } else if (auto skipped = reader.skip_value(); !skipped) {
    return std::unexpected(std::move(skipped.error()));
  }
  // Whether or not the value was an object, the reader must finish cleanly for a stamp to be
  // returned.
  if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
  return stamp;
}

}  // namespace

// Moves the bytes out and erases the entry, so each name can be taken once; a second take of the
// same name gives nullopt.
std::optional<Bytes> take_entry(NamedBytes& entries, std::string_view name) {
  auto found = entries.find(std::string(name));
  if (found == entries.end()) return std::nullopt;
  Bytes bytes = std::move(found->second);
  entries.erase(found);
  return bytes;
}

// Each front-end key needs a manifest record with a matching digest. Manifest records that have no
// bytes are not checked here.
Result<void> check_frontend_digests(const NamedBytes& frontend, const FrontendFiles& listed) {
  for (const auto& [key, bytes] : frontend) {
    auto entry = listed.find(key);
    if (entry == listed.end()) return fail(fmt::format("frontend {} thiếu manifest entry", key));
    if (auto checked = check_sha256(key, bytes, entry->second.sha256); !checked) return checked;
  }
  return {};
}

// Walks the manifest's records, not the archive: each listed file must exist under its recorded
// path and match its digest, and the missing callback lets each kind word its own error. Archive
// entries that no record names stay in entries.
Result<NamedBytes> take_frontend_files(NamedBytes& entries, const FrontendFiles& listed,
                                       const std::function<std::string(const std::string&, const BundleFile&)>& missing) {
  NamedBytes frontend;
  for (const auto& [key, file] : listed) {
    auto bytes = take_entry(entries, file.file);
    if (!bytes) return fail(missing(key, file));
    if (auto checked = check_sha256(key, *bytes, file.sha256); !checked) return std::unexpected(checked.error());
    frontend.emplace(key, std::move(*bytes));
  }
  return frontend;
}

// Entry order is fixed: manifest, acoustic, the optional vocoder, then front-end files in map
// order.
Result<Bytes> encode_bundle_entries(std::string_view manifest_text, const Bytes& acoustic, const Bytes* vocoder,
                                    const NamedBytes& frontend, const FrontendFiles& listed,
                                    std::string_view finish_context) {
  auto writer = ZipWriter::create();
  if (!writer) return std::unexpected(std::move(writer.error()));
  if (auto added = write_zip_entry(*writer, MANIFEST_ENTRY, as_bytes(manifest_text)); !added) return std::unexpected(added.error());
  if (auto added = write_zip_entry(*writer, ACOUSTIC_ENTRY, acoustic); !added) return std::unexpected(added.error());
  if (vocoder != nullptr) {
    if (auto added = write_zip_entry(*writer, VOCODER_ENTRY, *vocoder); !added) return std::unexpected(added.error());
  }
  for (const auto& [key, bytes] : frontend) {
    // at() throws for a key with no manifest record. encode_obnd_bytes validates first, and
    // validation rejects such keys, so on that path only listed keys reach here.
    if (auto added = write_zip_entry(*writer, listed.at(key).file, bytes); !added) return std::unexpected(added.error());
  }
  auto archive = writer->finish();
  if (!archive) return fail(fmt::format("{}: {}", finish_context, archive.error().text()));
  return archive;
}

Result<void> check_frontend_vocab(const NamedBytes& frontend, std::string_view vocab_version,
                                  std::string_view vocab_hash) {
  auto vocab = frontend.find(std::string(VOCAB_FRONTEND_KEY));
  // A bundle without vocab.json passes, as there is nothing to compare.
  if (vocab == frontend.end()) return {};
  auto stamp = read_vocab_stamp(as_text(vocab->second));
  if (!stamp) return fail_prefixed("frontend/vocab.json: ", stamp.error());
  // The stamp must first equal the manifest, then its hash must equal the one computed at runtime,
  // so a bundle consistent with itself still fails if it was packed for another vocabulary.
  if (stamp->version != vocab_version || stamp->hash != vocab_hash) return fail("vocab frontend không khớp manifest");
  std::string runtime_hash = text::compute_vocab_hash();
  if (stamp->hash != runtime_hash) {
    return fail(fmt::format("vocab bundle {} != runtime {}; cần đúng frontend", stamp->hash, runtime_hash));
  }
  return {};
}

Result<void> validate_obnd_bundle(const ObndBundle& bundle) {
  const ObndManifest& manifest = bundle.manifest;
  if (manifest.format != OBND_FORMAT) return fail(fmt::format("format không hỗ trợ: {}", manifest.format));
  if (auto checked = check_sha256("acoustic", bundle.acoustic, manifest.acoustic.sha256); !checked) return checked;
  if (auto checked = check_sha256("vocoder", bundle.vocoder, manifest.vocoder.sha256); !checked) return checked;
  return check_frontend_digests(bundle.frontend, manifest.frontend);
}

Result<Bytes> encode_obnd_bytes(const ObndBundle& bundle) {
  // Validation runs before any zip work, so an unsupported format or a wrong digest yields that
  // error and no archive.
  if (auto valid = validate_obnd_bundle(bundle); !valid) return std::unexpected(valid.error());
  return encode_bundle_entries(write_obnd_manifest_json(bundle.manifest), bundle.acoustic, &bundle.vocoder,
                               bundle.frontend, bundle.manifest.frontend, "finish zip");
}

Result<ObndBundle> ObndBundle::parse(std::span<const std::uint8_t> archive) {
  auto entries = read_bundle_entries(archive, BundleKind::full);
  if (!entries) return std::unexpected(std::move(entries.error()));
  return from_entries(std::move(*entries));
}

Result<ObndBundle> ObndBundle::from_entries(NamedBytes entries) {
  auto manifest_bytes = take_entry(entries, MANIFEST_ENTRY);
  if (!manifest_bytes) return fail("thiếu manifest.json");
  auto manifest = read_obnd_manifest_json(as_text(*manifest_bytes));
  if (!manifest) return fail_prefixed("parse manifest.json: ", manifest.error());
  // The format is checked before any model entry is looked up, so a wrong format is reported ahead
  // of missing files.
  if (manifest->format != OBND_FORMAT) {
    return fail(fmt::format("format {} không hỗ trợ (cần {})", manifest->format, OBND_FORMAT));
  }

  ObndBundle bundle;
  bundle.manifest = std::move(*manifest);
  const ObndManifest& m = bundle.manifest;
  auto acoustic = take_entry(entries, m.acoustic.file);
  // Falls back to the default entry name when the path the manifest records is not in the archive.
  if (!acoustic) acoustic = take_entry(entries, ACOUSTIC_ENTRY);
  if (!acoustic) return fail(fmt::format("thiếu acoustic: {}", m.acoustic.file));
  auto vocoder = take_entry(entries, m.vocoder.file);
  if (!vocoder) vocoder = take_entry(entries, VOCODER_ENTRY);
  if (!vocoder) return fail(fmt::format("thiếu vocoder: {}", m.vocoder.file));
  // Digests are checked only after both models are found, so a missing model is reported before a
  // mismatch.
  if (auto checked = check_sha256("acoustic", *acoustic, m.acoustic.sha256); !checked) return std::unexpected(checked.error());
  if (auto checked = check_sha256("vocoder", *vocoder, m.vocoder.sha256); !checked) return std::unexpected(checked.error());

  auto frontend = take_frontend_files(entries, m.frontend, [](const std::string& key, const BundleFile& file) {
    return fmt::format("thiếu frontend {}: {}", key, file.file);
  });
  if (!frontend) return std::unexpected(std::move(frontend.error()));

  bundle.acoustic = std::move(*acoustic);
  bundle.vocoder = std::move(*vocoder);
  bundle.frontend = std::move(*frontend);
  // The assembled bundle goes through the same validation encode_obnd_bytes uses, so a bundle
  // returned from here passes that check when encoded.
  if (auto valid = validate_obnd_bundle(bundle); !valid) return std::unexpected(valid.error());
  return bundle;
}

Result<void> check_obnd_frontend_vocab(const ObndBundle& bundle) {
  return check_frontend_vocab(bundle.frontend, bundle.manifest.vocab_version, bundle.manifest.vocab_hash);
}

}  // namespace orvane::obnd
