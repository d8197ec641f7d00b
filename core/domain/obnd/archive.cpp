/*
 * This file holds the ZIP layer shared by both bundle kinds. ZipWriter builds an archive in a
 * libzip buffer source: create, then add for each entry, then finish to get the bytes. Every entry
 * gets the same fixed options, so equal inputs give equal bytes. Reading goes from memory or from
 * a file into read_source_entries and then read_entries. That path decodes and checks each name,
 * sums the declared sizes against the limit before reading an entry, and reads each entry to its
 * end so libzip verifies it. The same file also holds the digest check and the front-end directory
 * collection.
 */
#include "core/domain/obnd/archive.hpp"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "core/common/unicode.hpp"

namespace orvane::obnd {

namespace fs = std::filesystem;

namespace {

// Entry options fixed for reproducible archives: MS-DOS date 1980-01-01, time 00:00,
// a regular file rw-r--r-- recorded by an MS-DOS host, deflate at level 6.
constexpr zip_uint16_t ENTRY_DOS_DATE = 0x0021;
// Together with the date, this makes every entry carry the same timestamp, so the time of a build
// never reaches the archive bytes.
constexpr zip_uint16_t ENTRY_DOS_TIME = 0x0000;
// The Unix mode is placed in the high 16 bits of the external attributes.
constexpr zip_uint32_t ENTRY_EXTERNAL_ATTRIBUTES = 0100644u << 16;
constexpr zip_uint32_t ENTRY_DEFLATE_LEVEL = 6;
// Without ZIP64 an entry holds at most 4 GiB - 1 bytes.
constexpr std::uint64_t MAX_ENTRY_BYTES = 0xFFFFFFFFu;

// Code page 437, bytes 0x80 to 0xFF; the lower half is ASCII.
constexpr std::array<char16_t, 128> CP437_HIGH = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Stored entry names: UTF-8 when the bytes are valid UTF-8, else code page 437. The
// language-encoding flag is not consulted.
std::string decode_entry_name(std::string_view raw) {
  // Valid UTF-8 is kept as is, whether or not the archive's language-encoding flag is set.
  if (unicode::is_valid_utf8(raw)) return std::string(raw);
  std::string out;
  for (unsigned char byte : raw) {
    // Bytes below 0x80 stay themselves. A higher byte is looked up at index byte - 0x80; for
    // example, 0x82 uses entry 2.
    unicode::append_utf8(out, byte < 0x80 ? char32_t{byte} : char32_t{CP437_HIGH[byte - 0x80]});
  }
  return out;
}

// Message templates per bundle kind. The first two are formatted later with fmt::runtime, each
// with one {} placeholder. The limit message is complete as it stands.
struct KindMessages {
  std::string_view not_an_archive;
  std::string_view unsafe_entry;
  std::string limit_exceeded;
};

KindMessages messages_of(BundleKind kind) {
  if (kind == BundleKind::full) {
    return {"không phải ZIP/.obnd hợp lệ: {}", "entry .obnd không an toàn: {}",
            fmt::format(".obnd giải nén vượt giới hạn {} MB", MAX_BUNDLE_UNCOMPRESSED_BYTES / (1024 * 1024))};
  }
  return {"không phải ZIP/.oac hợp lệ: {}", "entry .oac không an toàn: {}", ".oac vượt giới hạn giải nén"};
}

struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct ZipDiscarder {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;
using ZipPtr = std::unique_ptr<zip_t, ZipDiscarder>;

// Reads an entry to its end, refusing data beyond the declared size. Reading to the end is
// what makes libzip compare the CRC-32 and the size.
Result<Bytes> read_entry_data(zip_file_t* file, std::uint64_t declared) {
  Bytes data;
  // The reserve is bounded because read_entries refuses declared totals beyond
  // MAX_BUNDLE_UNCOMPRESSED_BYTES before calling this function.
  data.reserve(declared);
  std::array<std::uint8_t, 65536> chunk;
  for (;;) {
    // data.size() never exceeds declared here, so the subtraction cannot wrap. For example, with
    // declared = 10, the first request is for 11 bytes; receiving all 11 trips the check below.
    std::uint64_t room = declared - data.size() + 1;  // one byte more reveals overlong data
    zip_int64_t got = zip_fread(file, chunk.data(), std::min<std::uint64_t>(room, chunk.size()));
    if (got < 0) return fail(zip_error_strerror(zip_file_get_error(file)));
    // A zero-byte read marks the end of the entry, and the length is compared only after that.
    if (got == 0) break;
    if (data.size() + static_cast<std::uint64_t>(got) > declared) {
      return fail("entry data longer than its declared size");
    }
    data.insert(data.end(), chunk.begin(), chunk.begin() + got);
  }
  // This catches data that ends early, such as a declared 2000 bytes with fewer actually present,
  // when libzip itself reports no error first.
  if (data.size() != declared) return fail("entry data shorter than its declared size");
  return data;
}

Result<Bytes> with_path_context(const fs::path& path, Result<Bytes> content) {
  // The path is prefixed to the read error, giving "đọc {path}: {error}".
  if (!content) return fail(fmt::format("đọc {}: {}", path.string(), content.error().text()));
  return content;
}

}  // namespace

Result<void> check_sha256(std::string_view name, std::span<const std::uint8_t> bytes, std::string_view expected) {
  // Both sides are compared as given, with no case folding, so an upper-case expected digest never
  // matches.
  std::string actual = sha256_hex(bytes);
  if (actual != expected) return fail(fmt::format("{}: sha256 {} != manifest {}", name, actual, expected));
  return {};
}

Result<Bytes> read_file_bytes(const fs::path& path) { return with_path_context(path, read_file_content(path)); }

Result<NamedBytes> collect_frontend_dir(const std::optional<fs::path>& dir) {
  NamedBytes files;
  // Without a directory there are no files, which is not an error.
  if (!dir) return files;
  std::error_code ec;
  // A path that is missing, or that names a regular file, gets the same "does not exist" message.
  if (!fs::is_directory(*dir, ec)) return fail(fmt::format("frontend dir không tồn tại: {}", dir->string()));
  fs::directory_iterator listing(*dir, ec);
  if (ec) return fail(fmt::format("đọc {}: {}", dir->string(), ec.message()));
  std::vector<fs::path> kept;
  // A listing that fails part-way ends there (nothing more can be listed); what it gave is kept.
  for (; listing != fs::directory_iterator(); listing.increment(ec)) {
    const fs::path& entry = listing->path();
    // The extension check is case-sensitive, so c.JSON is skipped. A file named just ".json" has
    // an empty extension under std::filesystem, so it is skipped as well.
    if (entry.filename().extension() != ".json") continue;
    // Only regular files: a pipe named "x.json" would be waited on for ever.
    std::error_code status_ec;
    // directory_entry::status follows symbolic links. A link to a regular file is kept under the
    // link's own name, while a dangling or looping link gives an error or a non-regular status and
    // is skipped.
    if (fs::is_regular_file(listing->status(status_ec)) && !status_ec) kept.push_back(entry);
  }
  // Files are read in path order, so when several names or reads fail, the first reported failure
  // is the same on every run.
  std::ranges::sort(kept);
  for (const fs::path& path : kept) {
    std::string name = path.filename().string();
    // A name that is not valid UTF-8 stops the whole collection, not just that file.
    if (!unicode::is_valid_utf8(name)) return fail(fmt::format("tên frontend không UTF-8: {}", path.string()));
    auto bytes = read_file_bytes(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    files.emplace(std::move(name), std::move(*bytes));
  }
  return files;
}

bool is_safe_entry_name(std::string_view name) {
  // Backslashes are refused anywhere in a name, so a Windows-style separator cannot hide a parent
  // step.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
  for (std::size_t start = 0;;) {
    std::size_t end = name.find('/', start);
    std::string_view component = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // An empty component rejects "a//b" and a trailing "dir/". "." is allowed, so "a/./b" passes,
    // while ".." fails in any position.
    if (component.empty() || component == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

struct ZipWriter::State {
  // zip_source_keep in create gives this pointer its own reference, so the buffer is still
  // readable after zip_close has dropped the archive's reference.
  zip_source_t* buffer = nullptr;  // the archive bytes; kept alive past zip_close
  zip_t* archive = nullptr;        // null once finished
  // The archive is discarded before the buffer is freed, so the archive's reference is released
  // first and ours is released last.
  ~State() {
    if (archive != nullptr) zip_discard(archive);
    if (buffer != nullptr) zip_source_free(buffer);
  }
};

ZipWriter::ZipWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

Result<ZipWriter> ZipWriter::create() {
  auto state = std::make_unique<State>();
  zip_error_t error;
  zip_error_init(&error);
  state->buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (state->buffer == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    // The buffer is still null, so the destructor of State has nothing to free.
    return fail(text);
  }
  state->archive = zip_open_from_source(state->buffer, ZIP_TRUNCATE, &error);
  // If opening fails, archive stays null and State's destructor frees the buffer.
  if (state->archive == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(text);
  }
  zip_source_keep(state->buffer);  // the archive releases its reference on close; ours stays
  zip_error_fini(&error);
  return ZipWriter(std::move(state));
}

Result<void> ZipWriter::add(std::string_view name, std::span<const std::uint8_t> bytes) {
  zip_t* archive = state_->archive;
  // Once finish has succeeded, the archive is null, so any later add is refused with this message.
  if (archive == nullptr) return fail(fmt::format("tạo entry {}: archive already finished", name));
  if (bytes.size() > MAX_ENTRY_BYTES) return fail(fmt::format("ghi entry {}: entry too large without ZIP64", name));
  // libzip reads the data when the archive is closed: give it its own copy.
  void* copy = std::malloc(std::max<std::size_t>(bytes.size(), 1));
  if (copy == nullptr) return fail(fmt::format("ghi entry {}: out of memory", name));
  std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(copy));
  // The final argument 1 hands the copy to libzip, which frees it along with the source.
  zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
  if (source == nullptr) {
    std::free(copy);
    return fail(fmt::format("ghi entry {}: {}", name, zip_strerror(archive)));
  }
  std::string name_text(name);
  // This fails for a name already in the archive. The tests expect the second "a" to be refused
  // with "tạo entry a: ".
  zip_int64_t index = zip_file_add(archive, name_text.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // After a failed zip_file_add the source is still ours, and freeing it also frees the copy.
    zip_source_free(source);
    return fail(fmt::format("tạo entry {}: {}", name, zip_strerror(archive)));
  }
  auto entry = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, ENTRY_DEFLATE_LEVEL) < 0 ||
      zip_file_set_dostime(archive, entry, ENTRY_DOS_TIME, ENTRY_DOS_DATE, 0) < 0 ||
      zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_DOS, ENTRY_EXTERNAL_ATTRIBUTES) < 0) {
    return fail(fmt::format("tạo entry {}: {}", name, zip_strerror(archive)));
  }
  return {};
}

Result<Bytes> ZipWriter::finish() {
  zip_t* archive = state_->archive;
  if (archive == nullptr) return fail("archive already finished");
  if (zip_close(archive) < 0) {
    std::string text = zip_strerror(archive);
    // Because archive is left non-null, a second finish tries to close again instead of reporting
    // the archive as finished.
    return fail(text);  // the archive stays open and is discarded with the writer
  }
  // From here on, add and finish both report the archive as finished.
  state_->archive = nullptr;
  zip_source_t* buffer = state_->buffer;
  zip_stat_t stat;
  if (zip_source_stat(buffer, &stat) < 0 || zip_source_open(buffer) < 0) {
    return fail(zip_error_strerror(zip_source_error(buffer)));
  }
  // The buffer source now holds the complete archive, so its reported size is the number of bytes
  // to copy out.
  Bytes out(stat.size);
  zip_int64_t got = zip_source_read(buffer, out.data(), out.size());
  zip_source_close(buffer);
  // A short read is treated as a failure, so the caller never receives a truncated archive.
  if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) return fail(zip_error_strerror(zip_source_error(buffer)));
  return out;
}

Result<void> write_zip_entry(ZipWriter& writer, std::string_view name, std::span<const std::uint8_t> bytes) {
  return writer.add(name, bytes);
}

namespace {

// Every entry of the opened archive, read and checked one after another.
Result<NamedBytes> read_entries(zip_t* archive, const KindMessages& messages) {
  NamedBytes entries;
  std::uint64_t declared_total = 0;
  // Entries are visited in central-directory order. A name that repeats is overwritten by its
  // later entry.
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The stat is taken with raw names and supplies the declared uncompressed size used below.
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) < 0) {
      return fail(fmt::format("đọc ZIP entry {}: {}", i, zip_strerror(archive)));
    }
    ZipFilePtr file(zip_fopen_index(archive, index, 0));
    if (!file) return fail(fmt::format("đọc ZIP entry {}: {}", i, zip_strerror(archive)));

    const char* raw_name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (raw_name == nullptr) return fail(fmt::format("tên ZIP entry {}: {}", i, zip_strerror(archive)));
    std::string name = decode_entry_name(raw_name);
    // Safety is judged on the decoded name, the one that becomes the key.
    if (!is_safe_entry_name(name)) return fail(fmt::format(fmt::runtime(messages.unsafe_entry), name));

    std::uint64_t declared = stat.size;
    // The running total saturates at the maximum instead of wrapping, so an enormous declared size
    // can only push the total over the limit. For example, 5 + (LIMIT - 5) equals LIMIT and is
    // read, while 5 + (LIMIT - 4) is refused before any data is read.
    declared_total = declared > std::numeric_limits<std::uint64_t>::max() - declared_total
                         ? std::numeric_limits<std::uint64_t>::max()
                         : declared_total + declared;
    if (declared_total > MAX_BUNDLE_UNCOMPRESSED_BYTES) return fail(messages.limit_exceeded);

    auto data = read_entry_data(file.get(), declared);
    // The entry name is prefixed to the read error, such as a CRC or size mismatch.
    if (!data) return fail(fmt::format("đọc {}: {}", name, data.error().text()));
    // insert_or_assign lets a later entry with the same name replace an earlier one.
    entries.insert_or_assign(std::move(name), std::move(*data));
  }
  return entries;
}

// The entries of the archive that `source` gives; the source is the archive's from here on.
Result<NamedBytes> read_source_entries(zip_source_t* source, zip_error_t& error, BundleKind kind) {
  const KindMessages messages = messages_of(kind);
  // A null source (empty input) goes straight to the error already placed in error.
  zip_t* opened = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
  if (opened == nullptr) {
    std::string text = fmt::format(fmt::runtime(messages.not_an_archive), zip_error_strerror(&error));
    // After a failed open the source still belongs to the caller, so it is freed here.
    if (source != nullptr) zip_source_free(source);
    zip_error_fini(&error);
    return fail(text);
  }
  zip_error_fini(&error);
  // On success the archive owns the source, and discarding the archive releases both.
  ZipPtr archive(opened);
  return read_entries(archive.get(), messages);
}

}  // namespace

Result<NamedBytes> read_bundle_entries(std::span<const std::uint8_t> archive_bytes, BundleKind kind) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = nullptr;
  if (archive_bytes.empty()) {
    // An empty input is reported as "not a zip" through the kind's usual message.
    zip_error_set(&error, ZIP_ER_NOZIP, 0);  // libzip would take no bytes for an empty archive
  } else {
    // The buffer is not copied (freep 0). That is enough because the entries are fully read before
    // this call returns.
    source = zip_source_buffer_create(archive_bytes.data(), archive_bytes.size(), 0, &error);
  }
  return read_source_entries(source, error, kind);
}

Result<NamedBytes> read_bundle_file_entries(const fs::path& path, BundleKind kind, const fs::path& shown) {
  // The "e" mode flag asks glibc to open the file close-on-exec.
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return fail(fmt::format("đọc {}: {}", shown.string(), os_error_text(errno)));
  struct stat info {};
  if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > MAX_BUNDLE_FILE_BYTES) {
    // A pipe or a device cannot be read at random: it is read whole, within the bound that
    // also refuses a regular file too large for any bundle, from its size.
    std::fclose(file);
    // A regular file over the bound is refused by read_file_content from its size, and the error
    // names the file as shown. The tests expect "File too large (more than N bytes)".
    auto bytes = with_path_context(shown, read_file_content(path, MAX_BUNDLE_FILE_BYTES));
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return read_bundle_entries(*bytes, kind);
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = nullptr;
  if (info.st_size == 0) {
    // A zero-length regular file is treated like an empty buffer.
    zip_error_set(&error, ZIP_ER_NOZIP, 0);  // as for an empty buffer
  } else {
    // Length -1 reads from offset 0 to the end of the file.
    source = zip_source_filep_create(file, 0, -1, &error);
  }
  // When creation succeeds, the source owns the FILE and closes it with the archive. Otherwise the
  // file is closed here.
  if (source == nullptr) std::fclose(file);  // else the source owns it
  return read_source_entries(source, error, kind);
}

}  // namespace orvane::obnd
