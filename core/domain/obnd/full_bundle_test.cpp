/*
 * Tests the full bundle end to end: a sample bundle is encoded, its central directory is read for
 * entry order, and the archive is parsed back and compared member by member. Helpers build
 * archives by hand from entry lists, so parse can be given manifests and entry sets that the
 * encoder would refuse to write. Table-driven cases pin the exact error texts of parse. Later
 * tests cover the rules of validate_obnd_bundle and encode_obnd_bytes, and
 * check_obnd_frontend_vocab against the hash of the built-in vocabulary.
 */
#include "core/domain/obnd/full_bundle.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/domain/obnd/test_support.hpp"
#include "core/domain/text/vocab.hpp"

namespace orvane::obnd {
namespace {

using namespace orvane::obnd::testing;
using ::testing::StartsWith;

// The sample's front end becomes the entries frontend/letters.json and frontend/vocab.json, which
// the entry-order test expects.
ObndBundle sample_bundle() {
  return sample_obnd_bundle(bytes_of("acoustic model bytes"), bytes_of("vocoder model bytes"), sample_frontend());
}

// The archive entries of a bundle as the encoder writes them, for tests that alter them.
std::vector<std::pair<std::string, Bytes>> entries_of(const ObndBundle& bundle, std::string manifest_text) {
  // The three fixed entries come first, as the encoder writes them. Each front-end file goes under
  // "frontend/" + key, so an unchanged sample manifest still finds every file.
  std::vector<std::pair<std::string, Bytes>> entries = {
      {"manifest.json", bytes_of(manifest_text)}, {"acoustic.onnx", bundle.acoustic}, {"vocoder.onnx", bundle.vocoder}};
  for (const auto& [key, bytes] : bundle.frontend) entries.emplace_back("frontend/" + key, bytes);
  return entries;
}

// Compares each member on its own, so a failure names the part that differed instead of one opaque
// bundle mismatch.
void expect_same(const ObndBundle& got, const ObndBundle& expected) {
  EXPECT_EQ(got.manifest, expected.manifest);
  EXPECT_EQ(got.acoustic, expected.acoustic);
  EXPECT_EQ(got.vocoder, expected.vocoder);
  EXPECT_EQ(got.frontend, expected.frontend);
}

TEST(FullBundle, EncodesInEntryOrderAndParsesBack) {
  const ObndBundle bundle = sample_bundle();
  const Bytes archive = encode_obnd_bytes(bundle).value();
  std::vector<std::string> names;
  for (const auto& record : central_records(archive)) names.push_back(record.name);
  // The two front-end entries follow the fixed three, letters.json before vocab.json in byte-wise
  // key order.
  EXPECT_EQ(names, (std::vector<std::string>{"manifest.json", "acoustic.onnx", "vocoder.onnx", "frontend/letters.json",
                                             "frontend/vocab.json"}));
  // A second encoding of the same bundle must give identical bytes, so the archive depends only on
  // the bundle's contents.
  EXPECT_EQ(encode_obnd_bytes(bundle).value(), archive);

  auto parsed = ObndBundle::parse(archive);
  ASSERT_TRUE(parsed) << parsed.error().text();
  expect_same(*parsed, bundle);
  // The sample's vocab.json passes the runtime check, so the vocabulary tests that alter it start
  // from a passing case.
  EXPECT_TRUE(check_obnd_frontend_vocab(*parsed));
}

TEST(FullBundle, ExtraEntriesAreDropped) {
  const ObndBundle bundle = sample_bundle();
  auto entries = entries_of(bundle, write_obnd_manifest_json(bundle.manifest));
  // No manifest entry names README.txt, so parse leaves it out and the result still equals the
  // sample exactly.
  entries.emplace_back("README.txt", bytes_of("hello"));
  auto parsed = ObndBundle::parse(zip_of(entries));
  ASSERT_TRUE(parsed) << parsed.error().text();
  expect_same(*parsed, bundle);
}

TEST(FullBundle, ModelEntriesFallBackToFixedNames) {
  ObndBundle bundle = sample_bundle();
  // The manifest now names model.onnx, yet the encoder still writes the acoustic model as
  // acoustic.onnx (entry index 1). Parse finds it there and keeps the manifest's file name
  // unchanged.
  bundle.manifest.acoustic.file = "model.onnx";
  const Bytes archive = encode_obnd_bytes(bundle).value();
  EXPECT_EQ(central_records(archive)[1].name, "acoustic.onnx");
  auto parsed = ObndBundle::parse(archive);
  ASSERT_TRUE(parsed) << parsed.error().text();
  EXPECT_EQ(parsed->manifest.acoustic.file, "model.onnx");
  EXPECT_EQ(parsed->acoustic, bundle.acoustic);
}

// The sample bundle's archive after `change` has altered its manifest.
Bytes with_manifest(const std::function<void(ObndManifest&)>& change) {
  ObndBundle bundle = sample_bundle();
  change(bundle.manifest);
  return zip_of(entries_of(bundle, write_obnd_manifest_json(bundle.manifest)));
}

std::string upper(std::string text) {
  // Each char is converted to unsigned char before std::toupper, since passing a negative char
  // value is undefined behaviour.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(FullBundle, ParseRefusals) {
  const ObndBundle sample = sample_bundle();
  const std::string acoustic_digest = sha256_hex(sample.acoustic);
  std::string without_license = write_obnd_manifest_json(sample.manifest);
  // Swaps the 9-character key "license" (with its quotes) for "licence", which is also 9
  // characters. The required member goes missing while the rest of the text stays valid JSON.
  without_license.replace(without_license.find("\"license\""), 9, "\"licence\"");
  ObndManifest renamed = sample.manifest;
  renamed.acoustic.file = "model.onnx";
  ObndManifest shared = sample.manifest;
  // Both models name acoustic.onnx. With only that entry present, the vocoder lookup fails,
  // because the acoustic step already took the entry out.
  shared.vocoder.file = "acoustic.onnx";

  struct Case {
    const char* name;
    Bytes archive;
    std::string error;  // the whole message, or its start for reader messages with positions
  };
  // The format is compared case-sensitively, and the acoustic-only tag is refused. Digests must
  // match the computed lower-case hex exactly, so an upper-case manifest digest fails. A front-end
  // file named manifest.json counts as missing, because the manifest entry has already been
  // removed.
  const std::vector<Case> cases = {
      {"unsafe_entry", raw_zip({stored("a/../../b", "x")}), "entry .obnd không an toàn: a/../../b"},
      {"no_manifest", zip_of({{"acoustic.onnx", bytes_of("x")}}), "thiếu manifest.json"},
      {"manifest_without_license", zip_of(entries_of(sample, without_license)),
       "parse manifest.json: missing field `license` at line"},
      {"format_case", with_manifest([](ObndManifest& m) { m.format = "Orvane-Model-v1"; }),
       "format Orvane-Model-v1 không hỗ trợ (cần orvane-model-v1)"},
      {"format_of_acoustic_only", with_manifest([](ObndManifest& m) { m.format = "orvane-acoustic-v1"; }),
       "format orvane-acoustic-v1 không hỗ trợ (cần orvane-model-v1)"},
      {"acoustic_missing",
       zip_of({{"manifest.json", bytes_of(write_obnd_manifest_json(renamed))}, {"vocoder.onnx", sample.vocoder}}),
       "thiếu acoustic: model.onnx"},
      {"one_entry_for_both_models",
       zip_of({{"manifest.json", bytes_of(write_obnd_manifest_json(shared))}, {"acoustic.onnx", sample.acoustic}}),
       "thiếu vocoder: acoustic.onnx"},
      {"upper_case_digest", with_manifest([](ObndManifest& m) { m.acoustic.sha256 = upper(m.acoustic.sha256); }),
       "acoustic: sha256 " + acoustic_digest + " != manifest " + upper(acoustic_digest)},
      {"vocoder_digest", with_manifest([](ObndManifest& m) { m.vocoder.sha256 = "00"; }),
       "vocoder: sha256 " + sha256_hex(sample.vocoder) + " != manifest 00"},
      {"frontend_file_missing", with_manifest([](ObndManifest& m) { m.frontend["vocab.json"].file = "frontend/gone.json"; }),
       "thiếu frontend vocab.json: frontend/gone.json"},
      {"frontend_digest", with_manifest([](ObndManifest& m) { m.frontend["letters.json"].sha256 = "x"; }),
       "letters.json: sha256 " + sha256_hex(sample.frontend.at("letters.json")) + " != manifest x"},
      {"frontend_entry_is_manifest", with_manifest([](ObndManifest& m) { m.frontend["letters.json"].file = "manifest.json"; }),
       "thiếu frontend letters.json: manifest.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = ObndBundle::parse(c.archive);
    ASSERT_FALSE(parsed);
    EXPECT_THAT(parsed.error().text(), StartsWith(c.error));
    // Reader messages end in a position after "at line", so only their start is checked; every
    // other message must match in full.
    if (!c.error.ends_with("at line")) {
      EXPECT_EQ(parsed.error().text(), c.error);
    }
  }
}

TEST(FullBundle, ValidationRules) {
  ObndBundle bundle = sample_bundle();
  bundle.frontend.emplace("extra.json", bytes_of("{}"));
  EXPECT_EQ(validate_obnd_bundle(bundle).error().text(), "frontend extra.json thiếu manifest entry");
  // Encoding runs the same validation first and refuses before writing anything.
  EXPECT_EQ(encode_obnd_bytes(bundle).error().text(), "frontend extra.json thiếu manifest entry");

  bundle = sample_bundle();
  bundle.manifest.format = "orvane-acoustic-v1";
  // The validator words its format error differently from parse's "format X không hỗ trợ (cần
  // ...)" message.
  EXPECT_EQ(validate_obnd_bundle(bundle).error().text(), "format không hỗ trợ: orvane-acoustic-v1");

  // A listed front-end key without a file is not the validator's concern.
  bundle = sample_bundle();
  // Validation goes from files to manifest entries, not the other way, so a listed key whose file
  // is gone still passes.
  bundle.frontend.erase("letters.json");
  EXPECT_TRUE(validate_obnd_bundle(bundle));
}

TEST(FullBundle, VocabularyCheck) {
  ObndBundle bundle = sample_bundle();
  // The canonical hash of the built-in vocabulary; every vocab.json hash must finally equal it.
  const std::string runtime = text::compute_vocab_hash();
  // Replaces only vocab.json and the manifest's vocab_hash. The manifest's vocab_version stays the
  // sample's, which the cases below give as "vi-q25-v1".
  auto with_vocab = [&](std::string_view vocab_json, std::string_view manifest_hash) {
    ObndBundle b = sample_bundle();
    b.frontend["vocab.json"] = bytes_of(vocab_json);
    b.manifest.vocab_hash = manifest_hash;
    return check_obnd_frontend_vocab(b);
  };
  EXPECT_TRUE(check_obnd_frontend_vocab(bundle));

  bundle.frontend.erase("vocab.json");
  bundle.manifest.vocab_hash = "anything";
  // With no vocab.json, the manifest hash is not compared at all, whatever it holds.
  EXPECT_TRUE(check_obnd_frontend_vocab(bundle)) << "no vocab.json: nothing to compare";

  EXPECT_EQ(with_vocab(R"({"version":"vi-q25-v1","hash":5})", runtime).error().text(), "vocab frontend không khớp manifest");
  // A numeric "hash" reads as empty. It therefore matches an empty manifest hash and fails only
  // the runtime step, where the bundle hash prints as empty (two spaces).
  EXPECT_EQ(with_vocab(R"({"version":"vi-q25-v1","hash":5})", "").error().text(),
            "vocab bundle  != runtime " + runtime + "; cần đúng frontend");
  EXPECT_EQ(with_vocab(R"({"version":"vi-q25-v1","hash":"ab"})", "ab").error().text(),
            "vocab bundle ab != runtime " + runtime + "; cần đúng frontend");
  EXPECT_EQ(with_vocab(R"({"version":"other","hash":")" + runtime + "\"}", runtime).error().text(),
            "vocab frontend không khớp manifest");
  // A JSON array is valid JSON but not an object, so it is reported as a manifest mismatch rather
  // than a parse error.
  EXPECT_EQ(with_vocab(R"([1,2])", runtime).error().text(), "vocab frontend không khớp manifest");
  // Only the top-level "hash" counts: the nested one is ignored, and of the repeated keys the last
  // one is used.
  EXPECT_TRUE(with_vocab(R"({"hash":1,"version":"vi-q25-v1","x":{"hash":2},"hash":")" + runtime + "\"}", runtime))
      << "the later of a repeated key counts";
  // JSON syntax errors carry the entry path frontend/vocab.json in front of the reader's message.
  EXPECT_THAT(with_vocab(R"({"version":)", runtime).error().text(), StartsWith("frontend/vocab.json: EOF while parsing"));
  EXPECT_THAT(with_vocab(R"({} x)", runtime).error().text(), StartsWith("frontend/vocab.json: trailing characters"));
}

}  // namespace
}  // namespace orvane::obnd
