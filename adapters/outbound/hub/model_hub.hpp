#pragma once
// The hub service over one models directory: search and repository listing forwarded to the
// hub client, verified downloads into the directory, and the bundles installed there. Every
// operation blocks and keeps nothing between calls; a ModelHub is a plain value that may be
// copied into a worker thread or a blocking pool's task.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/outbound/hub/hub_client.hpp"
#include "adapters/outbound/hub/hub_records.hpp"
#include "core/common/error.hpp"

namespace orvane::hub {

// One bundle file on disk.
struct InstalledBundle {
  std::string name;             // the file name; bytes that are not UTF-8 shown as U+FFFD
  std::filesystem::path path;   // the models directory joined with the name
  std::string kind;             // "obnd" or "oac": the extension, lower-cased
  std::uint64_t size_bytes = 0;

  bool operator==(const InstalledBundle&) const = default;
};

struct ModelHub {
  std::filesystem::path models_dir;  // need not exist yet
  HubSite site = process_hub_site();

  Result<std::vector<HfModel>> search(std::string_view query, std::size_t limit) const;
  Result<std::vector<HfFile>> list_files(std::string_view repo) const;

  // Downloads the file and stores it as models_dir/{its file name}: written beside the
  // target under a temporary name, examined by `check` there (the downloaded bytes are let go
  // first), then renamed over the target. A failed download or check leaves the directory as
  // it was (a bundle already installed under that name included), apart from the directory
  // itself having been created. Temporaries that killed downloads left in the directory are
  // removed on the way.
  Result<std::filesystem::path> download_to_dir(
      std::string_view repo, std::string_view path,
      const std::function<Result<void>(const std::filesystem::path& target, const std::filesystem::path& written)>&
          check) const;
  // A download that opens as a bundle of its kind (.obnd full, .oac acoustic-only).
  Result<InstalledBundle> download_and_verify(std::string_view repo, std::string_view path) const;

  // Nothing unless the path's extension is "obnd" or "oac" in any case and its metadata
  // can be read (following links).
  static std::optional<InstalledBundle> describe_bundle(const std::filesystem::path& path);
  // The bundles of models_dir in the file system's order; empty when it cannot be listed.
  std::vector<InstalledBundle> list_installed() const;
};

}  // namespace orvane::hub
