#pragma once
// Bundles and the file system: build a bundle from model files, a front-end resource
// directory and the pack values; write it to a file; open a bundle file; unpack a bundle
// into a directory. None of them checks the vocabulary: callers do where they need it.

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/common/error.hpp"
#include "core/domain/obnd/acoustic_bundle.hpp"
#include "core/domain/obnd/full_bundle.hpp"
#include "core/domain/obnd/pack_defaults.hpp"

namespace orvane::obnd {

Result<ObndBundle> build_obnd_bundle(const std::filesystem::path& acoustic, const std::filesystem::path& vocoder,
                                     const std::optional<std::filesystem::path>& frontend_dir, ObndPackOptions options);
// The vocoder file is only hashed: its digest replaces the sha256 of the options' reference.
Result<OacBundle> build_oac_bundle(const std::filesystem::path& acoustic, const std::filesystem::path& vocoder,
                                   const std::optional<std::filesystem::path>& frontend_dir, OacPackOptions options);

// Encodes the bundle and writes the file whole ("ghi {path}: {e}"); a failed write leaves
// any earlier regular file at the path as it was. Gives the number of bytes written.
Result<std::uint64_t> write_obnd_file(const ObndBundle& bundle, const std::filesystem::path& path);
Result<std::uint64_t> write_oac_file(const OacBundle& bundle, const std::filesystem::path& path);

// Opens the bundle file where it lies, each member read from it once (see
// `read_bundle_file_entries`); `shown` names the file in the errors of opening it.
Result<ObndBundle> open_obnd_file(const std::filesystem::path& path);
Result<ObndBundle> open_obnd_file(const std::filesystem::path& path, const std::filesystem::path& shown);
Result<OacBundle> open_oac_file(const std::filesystem::path& path);
Result<OacBundle> open_oac_file(const std::filesystem::path& path, const std::filesystem::path& shown);

// Writes manifest.json, acoustic.onnx, vocoder.onnx (full bundle) and frontend/{key} under
// the directory, creating it. Front-end keys must be plain file names. What was written
// before a failure stays; each file is replaced whole.
Result<void> unpack_obnd_to_dir(const ObndBundle& bundle, const std::filesystem::path& dir);
Result<void> unpack_oac_to_dir(const OacBundle& bundle, const std::filesystem::path& dir);

// A front-end key usable as a file name inside the unpack directory.
bool is_plain_frontend_key(std::string_view key);

}  // namespace orvane::obnd
