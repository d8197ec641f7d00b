/*
 * Tests for the shared archive layer. They cover entry-name safety, exact digest comparison and
 * whole-file reads with their OS errors, and collecting the front-end directory, including names
 * and file types it skips. The writer tests check fixed entry options and byte-for-byte
 * reproducibility. A parameterized suite runs every reader case twice, from memory and from a
 * file, and expects the same result from both.
 */
#include "core/domain/obnd/archive.hpp"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/domain/obnd/test_support.hpp"

namespace orvane::obnd {
namespace {

using namespace orvane::obnd::testing;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(EntryNames, SafetyTest) {
  // "." components, a drive-like "C:" prefix and non-ASCII names are all accepted.
  for (std::string_view name : {"frontend/vocab.json", "a/./b", "C:x.json", "manifest.json", "ễ.json"}) {
    EXPECT_TRUE(is_safe_entry_name(name)) << name;
  }
  // "dir/" and "a//b.json" fail on an empty component, and "a/.." on its final component.
  for (std::string_view name : {"", "/abs", "a\\b", "a//b.json", "../x", "a/../b", "..", "dir/", "a/.."}) {
    EXPECT_FALSE(is_safe_entry_name(name)) << name;
  }
}

TEST(Digests, ExactLowerCaseComparison) {
  const Bytes data = bytes_of("abc");
  const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(sha256_hex(data), digest);
  EXPECT_TRUE(check_sha256("acoustic", data, digest));
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // In the message, the computed lower-case digest comes first and the upper-case expected one
  // second.
  EXPECT_EQ(check_sha256("acoustic", data, upper).error().text(),
            "acoustic: sha256 " + digest + " != manifest " + upper);
}

TEST(ReadFileBytes, WholeFileOrOsError) {
  ScratchDir dir;
  write_file(dir / "f.bin", std::string("a\0b", 3));
  EXPECT_EQ(read_file_bytes(dir / "f.bin").value(), bytes_of(std::string("a\0b", 3)));
  EXPECT_EQ(read_file_bytes(dir / "missing").error().text(),
            "đọc " + (dir / "missing").string() + ": No such file or directory");
  // A directory fails as a file read, not as a missing file.
  EXPECT_EQ(read_file_bytes(dir.path()).error().text(), "đọc " + dir.path().string() + ": Is a directory");
}

// A bundle file is named in its errors as the caller shows it; one too large for the archive
// limit is refused from its size, before it is read.
TEST(ReadBundleFileEntries, NamesTheFileAsShownAndRefusesFilesBeyondTheArchiveLimit) {
  ScratchDir dir;
  const fs::path big = dir / "big.obnd";
  write_file(big, "");
  // The file is sparse and one byte over the bound, so only its size can trigger the refusal.
  fs::resize_file(big, MAX_BUNDLE_FILE_BYTES + 1);
  EXPECT_EQ(read_bundle_file_entries(big, BundleKind::full, "shown.obnd").error().text(),
            fmt::format("đọc shown.obnd: File too large (more than {} bytes)", MAX_BUNDLE_FILE_BYTES));
  EXPECT_EQ(read_bundle_file_entries(dir / "missing", BundleKind::full, "shown.obnd").error().text(),
            "đọc shown.obnd: No such file or directory");
  // A directory opens as a stream but is not a regular file, so it goes through the bounded whole
  // read, which fails with "Is a directory".
  EXPECT_EQ(read_bundle_file_entries(dir.path(), BundleKind::full, "shown").error().text(), "đọc shown: Is a directory");
}

TEST(CollectFrontendDir, JsonFilesInNameOrder) {
  ScratchDir dir;
  // Each file's content is its own name. That way a lookup shows which file was read, and c.JSON,
  // .json and notes.txt should all be skipped.
  for (std::string_view name : {"b.json", "a.json", "notes.txt", "c.JSON", ".json"}) write_file(dir / name, name);
  NamedBytes files = collect_frontend_dir(dir.path()).value();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files.begin()->first, "a.json");
  EXPECT_EQ(text_of(files.at("b.json")), "b.json");

  EXPECT_TRUE(collect_frontend_dir(std::nullopt).value().empty());
  fs::create_directories(dir / "empty");
  EXPECT_TRUE(collect_frontend_dir(dir / "empty").value().empty());
  EXPECT_EQ(collect_frontend_dir(dir / "nope").error().text(), "frontend dir không tồn tại: " + (dir / "nope").string());
  // A regular file given as the directory gets the "does not exist" message.
  EXPECT_EQ(collect_frontend_dir(dir / "a.json").error().text(),
            "frontend dir không tồn tại: " + (dir / "a.json").string());
}

TEST(CollectFrontendDir, RefusesNonUtf8Names) {
  ScratchDir dir;
  write_file(dir / "ok.json", "{}");
  // The byte 0xff on its own is never valid UTF-8, so this name triggers the refusal.
  write_file(dir / "\xff.json", "{}");
  EXPECT_EQ(collect_frontend_dir(dir.path()).error().text(),
            "tên frontend không UTF-8: " + (dir / "\xff.json").string());
}

// Only regular files are collected (through links too); a pipe, a directory and links that
// lead nowhere are passed over, and the listing goes on after them.
TEST(CollectFrontendDir, PassesOverWhatIsNotARegularFile) {
  ScratchDir dir;
  write_file(dir / "a.json", "a");
  fs::create_symlink("a.json", dir / "link.json");
  fs::create_symlink("missing.json", dir / "dangling.json");
  fs::create_symlink("loop.json", dir / "loop.json");
  fs::create_directories(dir / "sub.json");
  ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  write_file(dir / "z.json", "z");
  NamedBytes files = collect_frontend_dir(dir.path()).value();
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  // The directory, the fifo and both broken links are skipped, while the file after them in name
  // order is still read.
  EXPECT_EQ(names, (std::vector<std::string>{"a.json", "link.json", "z.json"}));
  EXPECT_EQ(text_of(files.at("link.json")), "a");
}

Bytes write_archive(const std::vector<std::pair<std::string, std::string>>& entries) {
  ZipWriter writer = ZipWriter::create().value();
  for (const auto& [name, data] : entries) EXPECT_TRUE(write_zip_entry(writer, name, bytes_of(data)));
  return writer.finish().value();
}

TEST(ZipWriter, FixedEntryOptionsAndReproducibleBytes) {
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"manifest.json", "{}"}, {"acoustic.onnx", std::string(5000, 'x')}, {"frontend/ễ.json", "[]"}};
  const Bytes archive = write_archive(entries);
  EXPECT_EQ(write_archive(entries), archive);

  const auto records = central_records(archive);
  ASSERT_EQ(records.size(), 3u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const CentralRecord& r = records[i];
    EXPECT_EQ(r.name, entries[i].first);
    EXPECT_EQ(r.method, 8u);
    EXPECT_EQ(r.dos_time, 0u);
    EXPECT_EQ(r.dos_date, 0x21u);
    EXPECT_EQ(r.version_made_by >> 8, 0u) << "host system MS-DOS";
    EXPECT_EQ(r.external_attributes, 0100644u << 16);
    EXPECT_EQ(r.extra_length, 0u);
    EXPECT_EQ(r.comment_length, 0u);
    // Bit 11 of the general-purpose flags is set only for the third name, the one containing a
    // non-ASCII character.
    EXPECT_EQ((r.flags >> 11) & 1u, i == 2 ? 1u : 0u) << "language-encoding flag only for non-ASCII names";
    EXPECT_EQ(r.flags & 0x8u, 0u) << "no data descriptor";
    // Offset 42 of a central record holds the local header's offset, and offset 28 of the local
    // header holds its extra-field length.
    const std::size_t local = get_u32(archive, r.offset + 42);
    EXPECT_EQ(get_u16(archive, local + 28), 0u) << "no local extra field";
  }
  // The 5000 identical bytes shrink far below 100 bytes, which shows the deflate setting took
  // effect.
  EXPECT_LT(records[1].compressed_size, 100u);

  const NamedBytes read = read_bundle_entries(archive, BundleKind::full).value();
  EXPECT_EQ(text_of(read.at("acoustic.onnx")), entries[1].second);
  EXPECT_EQ(text_of(read.at("frontend/ễ.json")), "[]");
}

TEST(ZipWriter, RefusesDuplicateNamesAndUseAfterFinish) {
  ZipWriter writer = ZipWriter::create().value();
  ASSERT_TRUE(write_zip_entry(writer, "a", bytes_of("1")));
  // The second add with the same name fails at entry creation.
  EXPECT_THAT(write_zip_entry(writer, "a", bytes_of("2")).error().text(), StartsWith("tạo entry a: "));
  ASSERT_TRUE(writer.finish());
  // After finish, add reports the archive as finished, using the same "tạo entry" prefix.
  EXPECT_THAT(write_zip_entry(writer, "b", bytes_of("3")).error().text(), StartsWith("tạo entry b: "));
}

// A deflated one-entry archive from the writer, for the corruptions libzip itself never writes.
Bytes deflated_entry(std::string name, std::string data) { return write_archive({{std::move(name), std::move(data)}}); }

struct ReaderCase {
  const char* name;
  Bytes archive;
  BundleKind kind;
  // When error is non-empty, the read must fail with a message starting with it. Otherwise the
  // read must succeed with exactly these entries.
  std::string error;  // empty: the read succeeds
  std::map<std::string, std::string> entries = {};
  friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
};

Bytes with_size(std::uint32_t size) {
  Bytes archive = deflated_entry("big.bin", std::string(1000, 'z'));
  // Entry 0's declared size is changed, but its deflated data still holds 1000 bytes.
  patch_entry(archive, 0, std::nullopt, size);
  return archive;
}
Bytes with_crc(std::uint32_t crc) {
  Bytes archive = deflated_entry("a.bin", "payload");
  // The stored CRC no longer matches the data, so reading the entry to its end fails.
  patch_entry(archive, 0, crc, std::nullopt);
  return archive;
}
RawEntry declared(std::string name, std::uint64_t size) {
  RawEntry entry = stored(std::move(name), "tiny");
  // The entry holds four bytes but claims the given size, so the limit is tested without writing
  // large data.
  entry.declared_size = size;
  return entry;
}

class ArchiveReader : public ::testing::TestWithParam<ReaderCase> {};

// The archive read from memory and read from its file, with the same outcome.
TEST_P(ArchiveReader, RefusalsAndDecodings) {
  const ReaderCase& c = GetParam();
  ScratchDir dir;
  write_file(dir / "bundle", text_of(c.archive));
  // Both readers must agree. The file path goes through fstat and a file source, while the memory
  // path uses a buffer source.
  for (auto read : {read_bundle_entries(c.archive, c.kind), read_bundle_file_entries(dir / "bundle", c.kind, "b")}) {
    if (!c.error.empty()) {
      ASSERT_FALSE(read) << "read succeeded";
      // Only the prefix is compared where the rest of the message is libzip's own text.
      EXPECT_THAT(read.error().text(), StartsWith(c.error));
      continue;
    }
    ASSERT_TRUE(read) << read.error().text();
    std::map<std::string, std::string> got;
    for (const auto& [name, data] : *read) got.emplace(name, text_of(data));
    EXPECT_EQ(got, c.entries);
  }
}

// The limit is checked against the sum of declared sizes across all entries, not against each
// entry alone.
constexpr std::uint64_t LIMIT = MAX_BUNDLE_UNCOMPRESSED_BYTES;

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveReader,
    ::testing::Values(
        ReaderCase{"not_a_zip", bytes_of("not a zip at all, just text"), BundleKind::full, "không phải ZIP/.obnd hợp lệ: "},
        ReaderCase{"not_a_zip_oac", bytes_of(""), BundleKind::acoustic_only, "không phải ZIP/.oac hợp lệ: "},
        ReaderCase{"unsafe_parent", raw_zip({stored("ok", "1"), stored("../evil", "2")}), BundleKind::full,
                   "entry .obnd không an toàn: ../evil"},
        ReaderCase{"unsafe_absolute_oac", raw_zip({stored("/etc/x", "2")}), BundleKind::acoustic_only,
                   "entry .oac không an toàn: /etc/x"},
        ReaderCase{"unsafe_backslash", raw_zip({stored("a\\b", "2")}), BundleKind::full, "entry .obnd không an toàn: a\\b"},
        ReaderCase{"directory_entry", raw_zip({stored("frontend/", "")}), BundleKind::full,
                   "entry .obnd không an toàn: frontend/"},
        ReaderCase{"declared_size_too_small", with_size(10), BundleKind::full,
                   "đọc big.bin: entry data longer than its declared size"},
        ReaderCase{"declared_size_too_large", with_size(2000), BundleKind::full, "đọc big.bin: "},
        ReaderCase{"bad_crc", with_crc(0x12345678), BundleKind::full, "đọc a.bin: "},
        ReaderCase{"cp437_name", raw_zip({stored("caf\x82/\xe0\xe1.json", "x")}), BundleKind::full, "", {{"café/αß.json", "x"}}},
        ReaderCase{"utf8_name_without_flag", raw_zip({stored("ễ.json", "x")}), BundleKind::full, "", {{"ễ.json", "x"}}},
        ReaderCase{"duplicate_later_wins", raw_zip({stored("a", "first"), stored("b", "b"), stored("a", "second")}),
                   BundleKind::full, "", {{"a", "second"}, {"b", "b"}}},
        ReaderCase{"limit_exactly_reached_then_read", raw_zip({stored("a", "12345"), declared("big", LIMIT - 5)}),
                   BundleKind::full, "đọc big: "},
        ReaderCase{"limit_passed_before_reading", raw_zip({stored("a", "12345"), declared("big", LIMIT - 4)}),
                   BundleKind::full, ".obnd giải nén vượt giới hạn 512 MB"},
        ReaderCase{"limit_oac", raw_zip({declared("big", 0xFFFFFFF0u)}), BundleKind::acoustic_only,
                   ".oac vượt giới hạn giải nén"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane::obnd
