#pragma once
// The full bundle (.obnd): manifest, acoustic model, vocoder model and the front end's
// resource files in one ZIP archive, entries in the order manifest.json, acoustic.onnx,
// vocoder.onnx, then the front-end files in key order.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/common/error.hpp"
#include "core/domain/obnd/archive.hpp"
#include "core/domain/obnd/manifest.hpp"

namespace orvane::obnd {

inline constexpr std::string_view MANIFEST_ENTRY = "manifest.json";
inline constexpr std::string_view ACOUSTIC_ENTRY = "acoustic.onnx";
inline constexpr std::string_view VOCODER_ENTRY = "vocoder.onnx";
inline constexpr std::string_view VOCAB_FRONTEND_KEY = "vocab.json";

struct ObndBundle {
  ObndManifest manifest;
  Bytes acoustic;
  Bytes vocoder;
  NamedBytes frontend;  // plain file name -> bytes

  // Opens the bytes of a whole .obnd file: entries, manifest, format tag, every digest.
  static Result<ObndBundle> parse(std::span<const std::uint8_t> archive);
  // The same over the entries of an archive already read with the full bundle's messages;
  // the members move into the bundle, so each is held once.
  static Result<ObndBundle> from_entries(NamedBytes entries);
};

// Format tag, model digests, and a manifest entry with a matching digest for every
// front-end file.
Result<void> validate_obnd_bundle(const ObndBundle& bundle);
Result<Bytes> encode_obnd_bytes(const ObndBundle& bundle);
// The bundle's vocab.json (when it has one) against the manifest and the built-in vocabulary.
Result<void> check_obnd_frontend_vocab(const ObndBundle& bundle);

// Steps shared with the acoustic-only bundle.

// Removes and returns the entry `name`, if present.
std::optional<Bytes> take_entry(NamedBytes& entries, std::string_view name);

// Every front-end file must have a manifest entry ("frontend {} thiếu manifest entry")
// whose digest matches.
Result<void> check_frontend_digests(const NamedBytes& frontend, const FrontendFiles& listed);

// Takes the file of every listed front-end key out of the entries and checks its digest;
// `missing` gives the error text for a key whose file is absent.
Result<NamedBytes> take_frontend_files(NamedBytes& entries, const FrontendFiles& listed,
                                       const std::function<std::string(const std::string& key, const BundleFile& file)>& missing);

// Writes manifest.json, acoustic.onnx, vocoder.onnx when given, then the front-end files
// under their manifest entry names; a failure to finish is "{finish_context}: {e}".
Result<Bytes> encode_bundle_entries(std::string_view manifest_text, const Bytes& acoustic, const Bytes* vocoder,
                                    const NamedBytes& frontend, const FrontendFiles& listed,
                                    std::string_view finish_context);

// The front-end vocab.json's "version" and "hash" against the manifest's, then the hash
// against the built-in vocabulary's canonical hash.
Result<void> check_frontend_vocab(const NamedBytes& frontend, std::string_view vocab_version,
                                  std::string_view vocab_hash);

}  // namespace orvane::obnd
