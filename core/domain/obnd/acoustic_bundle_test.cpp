/*
 * Round-trip and refusal tests for the acoustic-only bundle. A sample bundle is encoded, and its
 * entry order is read back from the central directory and parsed again. Hand-built archives, made
 * with entries_of and zip_of, probe each refusal of the parser by its exact message. Separate
 * cases cover encode-time validation, the vocoder digest and the vocabulary check.
 */
#include "core/domain/obnd/acoustic_bundle.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/domain/obnd/pack_defaults.hpp"
#include "core/domain/obnd/test_support.hpp"

namespace orvane::obnd {
namespace {

using namespace orvane::obnd::testing;
using ::testing::StartsWith;

// The shared vocoder exists only outside the archive; the tests hand it to
// verify_oac_vocoder_digest and never encode it.
const Bytes VOCODER = bytes_of("shared vocoder bytes");

OacBundle sample_bundle() {
  return sample_oac_bundle(bytes_of("acoustic model bytes"), VOCODER, sample_frontend());
}

// This builds archive entries in the encoder's order, with each front-end key under "frontend/".
// The manifest text is given separately, so a test can pair unchanged members with an altered
// manifest.
std::vector<std::pair<std::string, Bytes>> entries_of(const OacBundle& bundle, const std::string& manifest_text) {
  std::vector<std::pair<std::string, Bytes>> entries = {{"manifest.json", bytes_of(manifest_text)},
                                                        {"acoustic.onnx", bundle.acoustic}};
  for (const auto& [key, bytes] : bundle.frontend) entries.emplace_back("frontend/" + key, bytes);
  return entries;
}

TEST(AcousticBundle, EncodesWithoutVocoderAndParsesBack) {
  const OacBundle bundle = sample_bundle();
  const Bytes archive = encode_oac_bytes(bundle).value();
  std::vector<std::string> names;
  for (const auto& record : central_records(archive)) names.push_back(record.name);
  // Entry order is fixed: manifest, acoustic model, then the front-end files in key order.
  EXPECT_EQ(names, (std::vector<std::string>{"manifest.json", "acoustic.onnx", "frontend/letters.json", "frontend/vocab.json"}));

  auto parsed = OacBundle::parse(archive);
  ASSERT_TRUE(parsed) << parsed.error().text();
  EXPECT_EQ(parsed->manifest, bundle.manifest);
  EXPECT_EQ(parsed->acoustic, bundle.acoustic);
  EXPECT_EQ(parsed->frontend, bundle.frontend);
  EXPECT_TRUE(check_oac_frontend_vocab(*parsed));
  // The round trip keeps the vocoder reference, so the original vocoder bytes still match the
  // parsed manifest.
  EXPECT_TRUE(verify_oac_vocoder_digest(*parsed, VOCODER));
}

TEST(AcousticBundle, VocoderEntryInArchiveIsDropped) {
  const OacBundle bundle = sample_bundle();
  auto entries = entries_of(bundle, write_oac_manifest_json(bundle.manifest));
  // A vocoder entry next to the others is not an error; parse ignores it, and the acoustic model
  // is still the one read.
  entries.emplace_back("vocoder.onnx", VOCODER);
  auto parsed = OacBundle::parse(zip_of(entries));
  ASSERT_TRUE(parsed) << parsed.error().text();
  EXPECT_EQ(parsed->acoustic, bundle.acoustic);
}

TEST(AcousticBundle, ParseRefusals) {
  const OacBundle bundle = sample_bundle();
  auto parse_message = [](const Bytes& archive) { return OacBundle::parse(archive).error().text(); };

  // An unsafe name stops the read inside the archive layer, with the .oac wording of that message.
  EXPECT_EQ(parse_message(raw_zip({stored("/abs", "x")})), "entry .oac không an toàn: /abs");
  EXPECT_EQ(parse_message(zip_of({{"acoustic.onnx", bundle.acoustic}})), "thiếu manifest.json");

  // A full bundle's manifest has no VocoderRef; the reverse holds for the full-bundle parser.
  ObndManifest full{.format = "orvane-model-v1"};
  // An empty full-bundle manifest lacks fields that the OAC manifest reader requires, so the
  // failure comes from the manifest reader and carries the "parse OAC manifest: " prefix.
  EXPECT_THAT(parse_message(zip_of({{"manifest.json", bytes_of(write_obnd_manifest_json(full))}})),
              StartsWith("parse OAC manifest: missing field `id` at line"));
  const Bytes oac_archive = encode_oac_bytes(bundle).value();
  // The reverse direction: the full-bundle parser rejects an .oac manifest because a field it
  // requires is absent.
  EXPECT_THAT(ObndBundle::parse(oac_archive).error().text(), StartsWith("parse manifest.json: missing field `file` at line"));

  OacManifest tagged = bundle.manifest;
  tagged.format = "orvane-model-v1";
  // The manifest parses, but its tag belongs to the full bundle, so it is refused before the
  // members are looked up.
  EXPECT_EQ(parse_message(zip_of(entries_of(bundle, write_oac_manifest_json(tagged)))),
            "format orvane-model-v1 không phải .oac");

  OacManifest renamed = bundle.manifest;
  renamed.acoustic.file = "model.onnx";
  // This archive holds only the manifest. Neither model.onnx nor the fallback acoustic.onnx
  // exists, so the model is reported missing.
  EXPECT_EQ(parse_message(zip_of({{"manifest.json", bytes_of(write_oac_manifest_json(renamed))}})), "thiếu acoustic.onnx");

  OacManifest moved = bundle.manifest;
  moved.frontend["vocab.json"].file = "frontend/gone.json";
  // The vocab.json key now points to an entry the archive lacks, and the error names the key
  // rather than the file.
  EXPECT_EQ(parse_message(zip_of(entries_of(bundle, write_oac_manifest_json(moved)))), "thiếu frontend vocab.json");

  OacManifest wrong = bundle.manifest;
  wrong.acoustic.sha256 = "ab";
  // The actual digest is printed first and the manifest's value second.
  EXPECT_EQ(parse_message(zip_of(entries_of(bundle, write_oac_manifest_json(wrong)))),
            "acoustic: sha256 " + bundle.manifest.acoustic.sha256 + " != manifest ab");
}

TEST(AcousticBundle, ValidationAndVocoderDigest) {
  OacBundle bundle = sample_bundle();
  bundle.manifest.format = "orvane-model-v1";
  // Encoding validates first, so a wrong format tag yields no archive at all.
  EXPECT_EQ(encode_oac_bytes(bundle).error().text(), "format không hỗ trợ: orvane-model-v1");

  bundle = sample_bundle();
  bundle.frontend.emplace("extra.json", bytes_of("{}"));
  // A front-end file without a manifest entry fails validation even though every listed file is
  // present.
  EXPECT_EQ(validate_oac_bundle(bundle).error().text(), "frontend extra.json thiếu manifest entry");

  bundle = sample_bundle();
  Bytes changed = VOCODER;
  // Flipping the lowest bit of the last byte changes the digest, and the message shows both
  // values.
  changed.back() ^= 1;
  EXPECT_EQ(verify_oac_vocoder_digest(bundle, changed).error().text(),
            "vocoder: sha256 " + sha256_hex(changed) + " != manifest " + bundle.manifest.vocoder.sha256);
  std::string upper = bundle.manifest.vocoder.sha256;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  bundle.manifest.vocoder.sha256 = upper;
  // The same digest in upper case is refused, because the comparison is exact and case-sensitive.
  EXPECT_FALSE(verify_oac_vocoder_digest(bundle, VOCODER));

  bundle = sample_bundle();
  bundle.frontend["vocab.json"] = bytes_of(R"({"version":"x","hash":"y"})");
  // The front-end vocab.json is replaced by a version and hash unlike the manifest's, so the
  // vocabulary check fails.
  EXPECT_EQ(check_oac_frontend_vocab(bundle).error().text(), "vocab frontend không khớp manifest");
}

}  // namespace
}  // namespace orvane::obnd
