#pragma once
// What both bundle kinds share: the ZIP archive written in memory and read from memory or
// from its file (fixed entry options, entry-name safety, the limit on declared sizes),
// member digests, whole-file reads and the collection of the front end's resource files.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/digest.hpp"
#include "core/common/error.hpp"
#include "core/common/files.hpp"

namespace orvane::obnd {

using Bytes = std::vector<std::uint8_t>;

// Name -> bytes, byte-wise name order: archive entries and front-end resource files.
using NamedBytes = std::map<std::string, Bytes>;

// The largest allowed sum of the declared uncompressed sizes of one archive (512 MiB).
inline constexpr std::uint64_t MAX_BUNDLE_UNCOMPRESSED_BYTES = 536870912;
// The largest bundle file opened: contents within the limit above take at most that much plus
// their ZIP headers and what deflate adds to data that does not compress (about 0.03 %);
// 16 MiB leaves room for a hundred thousand entries besides.
inline constexpr std::uint64_t MAX_BUNDLE_FILE_BYTES = MAX_BUNDLE_UNCOMPRESSED_BYTES + (std::uint64_t{16} << 20);

enum class BundleKind { full, acoustic_only };

using orvane::sha256_hex;

// Views of the same bytes as text and as bytes.
inline std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// "{name}: sha256 {actual} != manifest {expected}" unless the digest matches exactly.
Result<void> check_sha256(std::string_view name, std::span<const std::uint8_t> bytes, std::string_view expected);

// The whole file; "đọc {path}: {os error}" on failure.
Result<Bytes> read_file_bytes(const std::filesystem::path& path);

// The "*.json" regular files of a resource directory (not recursive, symbolic links
// followed), by file name; none without a directory. Entries of another type, and entries
// whose type cannot be read (a dangling link), are passed over.
Result<NamedBytes> collect_frontend_dir(const std::optional<std::filesystem::path>& dir);

// Not empty, not absolute, no backslash, no empty or ".." component.
bool is_safe_entry_name(std::string_view name);

// An in-memory ZIP writer. Entries are deflated at level 6 with the fixed time
// 1980-01-01 00:00, mode 0644 and no extra fields, so equal inputs give equal archives.
class ZipWriter {
 public:
  static Result<ZipWriter> create();
  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) noexcept;
  ~ZipWriter();

  // "tạo entry {name}: {e}" / "ghi entry {name}: {e}". The bytes are copied.
  Result<void> add(std::string_view name, std::span<const std::uint8_t> bytes);
  // Writes the central directory and hands back the archive; the error is libzip's text.
  Result<Bytes> finish();

 private:
  struct State;
  explicit ZipWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

Result<void> write_zip_entry(ZipWriter& writer, std::string_view name, std::span<const std::uint8_t> bytes);

// Every entry of an archive by decoded name (the later of two equal names wins), with the
// messages of the given kind.
Result<NamedBytes> read_bundle_entries(std::span<const std::uint8_t> archive, BundleKind kind);
// The same for the bundle file at `path`, read where it lies: the archive is never held in
// memory, only its entries. A file that cannot be opened is "đọc {shown}: {os error}"; a
// file larger than MAX_BUNDLE_FILE_BYTES is refused from its size. A pipe or a device, which
// cannot be read at random, is read whole within that bound first.
Result<NamedBytes> read_bundle_file_entries(const std::filesystem::path& path, BundleKind kind,
                                            const std::filesystem::path& shown);

}  // namespace orvane::obnd
