/*
 * Builds and inspects ZIP bytes for the bundle tests, always little-endian as ZIP stores integers.
 * raw_zip lays out stored entries whose headers say exactly what a RawEntry says. central_records
 * reads the central directory back by scanning for the end record, and patch_entry uses it to
 * rewrite an entry's CRC or size in both of its headers. zip_of goes through the real ZipWriter
 * instead. The two sample bundles hash each member with sha256_hex to build the manifest a default
 * pack writes.
 */
#pragma once
// Helpers of the bundle tests: ZIP bytes written by hand where the writer would never
// produce the form a test needs.

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/common/digest.hpp"
#include "core/common/test_support.hpp"
#include "core/domain/obnd/acoustic_bundle.hpp"
#include "core/domain/obnd/archive.hpp"
#include "core/domain/obnd/full_bundle.hpp"
#include "core/domain/obnd/pack_defaults.hpp"
#include "core/domain/text/resources.hpp"

namespace orvane::obnd::testing {

namespace fs = std::filesystem;

using orvane::testing::ScratchDir;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

using orvane::testing::read_file;
using orvane::testing::write_file;

// Keeps only the low 16 bits of v, low byte first.
inline void put_u16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_u32(Bytes& out, std::uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}
// Bytes promote to int before the shift, so the high byte survives: bytes 0x34, 0x12 read as
// 0x1234.
inline std::uint32_t get_u16(const Bytes& in, std::size_t at) { return in[at] | (in[at + 1] << 8); }
inline std::uint32_t get_u32(const Bytes& in, std::size_t at) { return get_u16(in, at) | (get_u16(in, at + 2) << 16); }
inline void set_u32(Bytes& in, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) in[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Bitwise CRC-32 as ZIP uses it, reflected polynomial 0xEDB88320 with inverted start and result.
// The term 0u - (crc & 1u) is all ones only when the low bit is set, so the polynomial is XORed in
// only then. "123456789" gives 0xCBF43926.
inline std::uint32_t crc32_of(std::string_view data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// One stored entry of a hand-made archive. `declared_size` is what the headers claim.
struct RawEntry {
  std::string raw_name;  // stored name bytes as they are
  std::string data;
  // May differ from data.size(). raw_zip writes it, cut to 32 bits, as the uncompressed size,
  // while the compressed size stays the real length.
  std::uint64_t declared_size;
  std::uint16_t flags = 0;
};
// An entry whose headers tell the truth: declared_size equals the data's length.
inline RawEntry stored(std::string raw_name, std::string data) {
  std::uint64_t size = data.size();
  return RawEntry{std::move(raw_name), std::move(data), size};
}

// A ZIP archive of stored (method 0) entries with the given headers, no ZIP64.
inline Bytes raw_zip(const std::vector<RawEntry>& entries) {
  Bytes out;
  Bytes central;
  for (const RawEntry& e : entries) {
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc32_of(e.data);
    const auto size = static_cast<std::uint32_t>(e.declared_size);
    // The compressed size is the real length, so a reader still finds the next header after the
    // data. Only the uncompressed size carries a false claim.
    const auto stored_size = static_cast<std::uint32_t>(e.data.size());
    put_u32(out, 0x04034b50);
    put_u16(out, 10);
    put_u16(out, e.flags);
    put_u16(out, 0);       // stored
    put_u16(out, 0);       // time
    put_u16(out, 0x0021);  // date
    put_u32(out, crc);
    put_u32(out, stored_size);
    put_u32(out, size);
    put_u16(out, static_cast<std::uint32_t>(e.raw_name.size()));
    put_u16(out, 0);
    out.insert(out.end(), e.raw_name.begin(), e.raw_name.end());
    out.insert(out.end(), e.data.begin(), e.data.end());

    put_u32(central, 0x02014b50);
    // Version made by 20 and needed 10, then the same flags, method, time, date, CRC and sizes as
    // the local header.
    put_u16(central, 20);
    put_u16(central, 10);
    put_u16(central, e.flags);
    put_u16(central, 0);
    put_u16(central, 0);
    put_u16(central, 0x0021);
    put_u32(central, crc);
    put_u32(central, stored_size);
    put_u32(central, size);
    put_u16(central, static_cast<std::uint32_t>(e.raw_name.size()));
    put_u16(central, 0);
    put_u16(central, 0);
    put_u16(central, 0);
    put_u16(central, 0);
    // A Unix file mode in the high 16 bits of the external attributes.
    put_u32(central, 0100644u << 16);
    put_u32(central, offset);
    central.insert(central.end(), e.raw_name.begin(), e.raw_name.end());
  }
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  put_u32(out, 0x06054b50);
  put_u16(out, 0);
  put_u16(out, 0);
  // The entry counts on this disk and in total, both cut to 16 bits.
  put_u16(out, static_cast<std::uint32_t>(entries.size()));
  put_u16(out, static_cast<std::uint32_t>(entries.size()));
  put_u32(out, static_cast<std::uint32_t>(central.size()));
  put_u32(out, central_offset);
  put_u16(out, 0);
  return out;
}

// The central-directory records of an archive, in archive order.
struct CentralRecord {
  std::string name;
  std::uint32_t version_made_by;
  std::uint32_t flags;
  std::uint32_t method;
  std::uint32_t dos_time;
  std::uint32_t dos_date;
  std::uint32_t crc;
  std::uint32_t compressed_size;
  std::uint32_t size;
  std::uint32_t extra_length;
  std::uint32_t comment_length;
  std::uint32_t external_attributes;
  std::size_t offset;  // of the record itself
};
inline std::vector<CentralRecord> central_records(const Bytes& archive) {
  // The end record is at least 22 bytes, so the scan starts there and steps back past any archive
  // comment to the signature.
  std::size_t end = archive.size() - 22;
  while (get_u32(archive, end) != 0x06054b50) --end;
  // The total entry count and the directory's start offset, read from the end record.
  std::size_t count = get_u16(archive, end + 10);
  std::size_t at = get_u32(archive, end + 16);
  std::vector<CentralRecord> records;
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_EQ(get_u32(archive, at), 0x02014b50u);
    CentralRecord r{};
    r.offset = at;
    r.version_made_by = get_u16(archive, at + 4);
    r.flags = get_u16(archive, at + 8);
    r.method = get_u16(archive, at + 10);
    r.dos_time = get_u16(archive, at + 12);
    r.dos_date = get_u16(archive, at + 14);
    r.crc = get_u32(archive, at + 16);
    r.compressed_size = get_u32(archive, at + 20);
    r.size = get_u32(archive, at + 24);
    std::size_t name_length = get_u16(archive, at + 28);
    r.extra_length = get_u16(archive, at + 30);
    r.comment_length = get_u16(archive, at + 32);
    r.external_attributes = get_u32(archive, at + 38);
    r.name.assign(archive.begin() + at + 46, archive.begin() + at + 46 + name_length);
    records.push_back(r);
    // Each record is 46 fixed bytes, then its name, extra field and comment, of the lengths the
    // record gives.
    at += 46 + name_length + r.extra_length + r.comment_length;
  }
  return records;
}

// Sets CRC-32 and/or uncompressed size in both headers of entry `index`.
inline void patch_entry(Bytes& archive, std::size_t index, std::optional<std::uint32_t> crc,
                        std::optional<std::uint32_t> size) {
  const CentralRecord record = central_records(archive).at(index);
  // The local header's offset sits at byte 42 of the central record. In the local header the CRC
  // is at 14 and the uncompressed size at 22, so both copies change together.
  const std::size_t local = get_u32(archive, record.offset + 42);
  if (crc) {
    set_u32(archive, record.offset + 16, *crc);
    set_u32(archive, local + 14, *crc);
  }
  if (size) {
    set_u32(archive, record.offset + 24, *size);
    set_u32(archive, local + 22, *size);
  }
}

// An archive of the given entries in the given order, written by the bundle writer.
inline Bytes zip_of(const std::vector<std::pair<std::string, Bytes>>& entries) {
  // A failed write is recorded as a test failure, but the loop goes on.
  ZipWriter writer = ZipWriter::create().value();
  for (const auto& [name, data] : entries) EXPECT_TRUE(write_zip_entry(writer, name, data));
  return writer.finish().value();
}

// The built-in vocab.json and one other resource file, as a pack collects them.
inline NamedBytes sample_frontend() {
  // letters.json holds a one-letter map written here, while vocab.json is the built-in resource's
  // bytes.
  return {{"letters.json", bytes_of(R"({"a":"a"})")}, {"vocab.json", bytes_of(text::resource("vocab.json"))}};
}

inline FrontendFiles listing_of(const NamedBytes& frontend) {
  FrontendFiles listed;
  // Each key lists its path under frontend/ and the SHA-256 hex of its bytes, so "vocab.json"
  // becomes "frontend/vocab.json".
  for (const auto& [key, bytes] : frontend) listed.emplace(key, BundleFile{"frontend/" + key, sha256_hex(bytes)});
  return listed;
}

// A full bundle of these members with the manifest a pack with the defaults writes.
inline ObndBundle sample_obnd_bundle(Bytes acoustic, Bytes vocoder, NamedBytes frontend = {}) {
  const auto options = ObndPackOptions::defaults();
  ObndBundle bundle{.acoustic = std::move(acoustic), .vocoder = std::move(vocoder), .frontend = std::move(frontend)};
  // The format tag, member file names and "load-dynamic" mode are fixed here, beside the option
  // values, and every digest is taken from the bundle's own moved-in bytes.
  bundle.manifest = ObndManifest{
      .format = "orvane-model-v1",
      .arch = options.arch,
      .sample_rate = options.sample_rate,
      .n_mels = options.n_mels,
      .n_fft = options.n_fft,
      .hop_length = options.hop_length,
      .vocab_version = options.vocab_version,
      .vocab_hash = options.vocab_hash,
      .acoustic = {"acoustic.onnx", sha256_hex(bundle.acoustic)},
      .vocoder = {"vocoder.onnx", sha256_hex(bundle.vocoder)},
      .ort = {options.ort_tested, "load-dynamic"},
      .license = options.license,
      .frontend = listing_of(bundle.frontend),
  };
  return bundle;
}

// An acoustic-only bundle naming a shared vocoder of these bytes, with the defaults' manifest.
inline OacBundle sample_oac_bundle(Bytes acoustic, const Bytes& vocoder, NamedBytes frontend = {}) {
  const auto options = OacPackOptions::defaults();
  OacBundle bundle{.acoustic = std::move(acoustic), .frontend = std::move(frontend)};
  // The vocoder bytes are only hashed, never stored in the bundle. Their digest replaces the
  // default sha256 in this copy of the reference.
  VocoderRef vocoder_ref = options.vocoder;
  vocoder_ref.sha256 = sha256_hex(vocoder);
  bundle.manifest = OacManifest{
      .format = "orvane-acoustic-v1",
      .arch = options.arch,
      .sample_rate = options.sample_rate,
      .n_mels = options.n_mels,
      .n_fft = options.n_fft,
      .hop_length = options.hop_length,
      .vocab_version = options.vocab_version,
      .vocab_hash = options.vocab_hash,
      .acoustic = {"acoustic.onnx", sha256_hex(bundle.acoustic)},
      .vocoder = vocoder_ref,
      .license = options.license,
      .frontend = listing_of(bundle.frontend),
  };
  return bundle;
}

}  // namespace orvane::obnd::testing
