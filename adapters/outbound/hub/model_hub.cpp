#include "adapters/outbound/hub/model_hub.hpp"

#include <sys/stat.h>

#include <system_error>

#include <fmt/format.h>

#include "core/common/files.hpp"
#include "core/common/unicode.hpp"
#include "core/domain/obnd/bundle_ops.hpp"

namespace orvane::hub {
namespace {

namespace fs = std::filesystem;

// The text after the last "." of the file name; none for a name without one, for a name
// whose only "." comes first (".oac"), and for "..".
std::optional<std::string> extension_of(const fs::path& path) {
  const std::string name = path.filename().native();
  if (name.empty() || name == "..") return std::nullopt;
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

// Opens the written file as a bundle of the target's kind, its members read from the file
// itself; the bundle is dropped. Errors name the target, not the temporary.
Result<void> verify_bundle(const fs::path& target, const fs::path& written) {
  const auto extension = extension_of(target);
  if (extension != "obnd" && extension != "oac") return fail("không phải .oac/.obnd");
  if (*extension == "obnd") {
    if (auto bundle = obnd::open_obnd_file(written, target); !bundle) return std::unexpected(std::move(bundle.error()));
  } else if (auto bundle = obnd::open_oac_file(written, target); !bundle) {
    return std::unexpected(std::move(bundle.error()));
  }
  return {};
}

}  // namespace

Result<std::vector<HfModel>> ModelHub::search(std::string_view query, std::size_t limit) const {
  return hf_search_models(query, limit, site);
}

Result<std::vector<HfFile>> ModelHub::list_files(std::string_view repo) const { return hf_list_repo_bundles(repo, site); }

Result<fs::path> ModelHub::download_to_dir(
    std::string_view repo, std::string_view path,
    const std::function<Result<void>(const fs::path& target, const fs::path& written)>& check) const {
  auto bytes = hf_download_bundle(repo, path, site);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  std::error_code ec;
  fs::create_directories(models_dir, ec);
  if (ec) return fail(fmt::format("tạo {}: {}", models_dir.string(), ec.message()));
  // Only the remote path's last component names the file, so it lands in models_dir itself
  // (the hub client has refused a path whose last component is empty, "." or "..").
  const fs::path target = models_dir / fs::path(std::string(bundle_file_name(path)));
  remove_stale_temporaries(models_dir);
  std::optional<Error> refused;
  auto written = write_file_replacing(target, bytes->bytes(), [&](const fs::path& temporary) -> Result<void> {
    // The file now holds the download: one copy is enough while it is read back and checked.
    bytes->release();
    auto checked = check(target, temporary);
    if (!checked) refused = checked.error();
    return checked;
  });
  if (refused) return std::unexpected(std::move(*refused));
  if (!written) return fail(fmt::format("ghi {}: {}", target.string(), written.error().text()));
  return target;
}

Result<InstalledBundle> ModelHub::download_and_verify(std::string_view repo, std::string_view path) const {
  auto target = download_to_dir(repo, path, verify_bundle);
  if (!target) return std::unexpected(std::move(target.error()));
  auto installed = describe_bundle(*target);
  if (!installed) return fail("không mô tả được model");
  return std::move(*installed);
}

std::optional<InstalledBundle> ModelHub::describe_bundle(const fs::path& path) {
  const auto extension = extension_of(path);
  if (!extension || extension->empty() || !unicode::is_valid_utf8(*extension)) return std::nullopt;
  std::string kind = unicode::ascii_lower(*extension);
  if (kind != "obnd" && kind != "oac") return std::nullopt;
  // The metadata's length, whatever the entry is (a directory named "x.obnd" too).
  struct stat metadata {};
  if (::stat(path.c_str(), &metadata) != 0) return std::nullopt;
  return InstalledBundle{unicode::repair_utf8(path.filename().native()), path, std::move(kind),
                         static_cast<std::uint64_t>(metadata.st_size)};
}

std::vector<InstalledBundle> ModelHub::list_installed() const {
  std::vector<InstalledBundle> bundles;
  std::error_code ec;
  fs::directory_iterator listing(models_dir, ec);
  if (ec) return bundles;
  for (auto entry = fs::begin(listing); entry != fs::end(listing); entry.increment(ec)) {
    if (ec) break;
    if (auto bundle = describe_bundle(models_dir / entry->path().filename())) bundles.push_back(std::move(*bundle));
  }
  return bundles;
}

}  // namespace orvane::hub
