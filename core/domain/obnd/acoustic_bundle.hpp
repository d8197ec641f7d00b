#pragma once
// The acoustic-only bundle (.oac): manifest, acoustic model and the front end's resource
// files; the vocoder is shared, named in the manifest by its SHA-256 and supplied apart.
// Entries in the order manifest.json, acoustic.onnx, then the front-end files in key order.

#include <cstdint>
#include <span>

#include "core/common/error.hpp"
#include "core/domain/obnd/archive.hpp"
#include "core/domain/obnd/manifest.hpp"

namespace orvane::obnd {

struct OacBundle {
  OacManifest manifest;
  Bytes acoustic;
  NamedBytes frontend;  // plain file name -> bytes

  // Opens the bytes of a whole .oac file: entries, manifest, format tag, every digest.
  static Result<OacBundle> parse(std::span<const std::uint8_t> archive);
  // The same over the entries of an archive already read with the acoustic-only bundle's
  // messages; the members move into the bundle, so each is held once.
  static Result<OacBundle> from_entries(NamedBytes entries);
};

Result<void> validate_oac_bundle(const OacBundle& bundle);
Result<Bytes> encode_oac_bytes(const OacBundle& bundle);
Result<void> check_oac_frontend_vocab(const OacBundle& bundle);
// The vocoder file's SHA-256 against the manifest's reference, and nothing else.
Result<void> verify_oac_vocoder_digest(const OacBundle& bundle, std::span<const std::uint8_t> vocoder);

}  // namespace orvane::obnd
