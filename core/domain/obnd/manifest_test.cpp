/*
 * Checks the manifest writers' exact pretty text and the readers' rules. The writer tests use full
 * and acoustic-only samples and compare either the whole expected text or key substrings. The
 * reader tests cover round trips, members in any order, skipped unknown keys, and the array form.
 * A parameterized table pins exact error messages, comparing only the prefix where a message ends
 * in a position. The helper obnd_with edits a single value in the written text, so each error case
 * differs from a valid manifest in one place only.
 */
#include "core/domain/obnd/manifest.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orvane::obnd {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// 64-character strings shaped like hex SHA-256 digests; the readers store them without checking,
// since the bundle code checks values.
const std::string DIGEST_A(64, 'a');
const std::string DIGEST_B(64, 'b');

// The license holds a quote and a newline, and one front-end key is non-ASCII, so the round trip
// covers string escaping and UTF-8 text.
ObndManifest sample_obnd() {
  return ObndManifest{
      .format = "orvane-model-v1",
      .arch = "v2_slot5",
      .sample_rate = 24000,
      .n_mels = 100,
      .n_fft = 1024,
      .hop_length = 256,
      .vocab_version = "vi-q25-v1",
      .vocab_hash = DIGEST_A,
      .acoustic = {"acoustic.onnx", DIGEST_A},
      .vocoder = {"vocoder.onnx", DIGEST_B},
      .ort = {"1.31.1", "load-dynamic"},
      .license = "giấy phép \"x\"\n",
      .frontend = {{"vocab.json", {"frontend/vocab.json", DIGEST_A}}, {"ễ.json", {"frontend/ễ.json", DIGEST_B}}},
  };
}

// An absent mel_hash and an empty front end make the writer's null and {} output testable.
OacManifest sample_oac() {
  return OacManifest{
      .format = "orvane-acoustic-v1",
      .arch = "v2_slot5",
      .sample_rate = 24000,
      .n_mels = 100,
      .n_fft = 1024,
      .hop_length = 256,
      .vocab_version = "vi-q25-v1",
      .vocab_hash = DIGEST_A,
      .acoustic = {"acoustic.onnx", DIGEST_A},
      .vocoder = {"vocos-mel-24khz", DIGEST_B, 24000, 100, 1024, 256, std::nullopt},
      .license = "research",
      .frontend = {},
  };
}

TEST(ManifestWrite, PrettyTextInMemberOrder) {
  ObndManifest manifest = sample_obnd();
  manifest.license = "ễ";
  // A one-character license and a single front-end file keep the expected text short.
  manifest.frontend = {{"vocab.json", {"frontend/vocab.json", "h"}}};
  // Two-space indent per level, ": " after each key, non-ASCII text written as raw UTF-8, and no
  // newline after the final brace.
  const std::string expected =
      "{\n"
      "  \"format\": \"orvane-model-v1\",\n"
      "  \"arch\": \"v2_slot5\",\n"
      "  \"sample_rate\": 24000,\n"
      "  \"n_mels\": 100,\n"
      "  \"n_fft\": 1024,\n"
      "  \"hop_length\": 256,\n"
      "  \"vocab_version\": \"vi-q25-v1\",\n"
      "  \"vocab_hash\": \"" + DIGEST_A + "\",\n"
      "  \"acoustic\": {\n"
      "    \"file\": \"acoustic.onnx\",\n"
      "    \"sha256\": \"" + DIGEST_A + "\"\n"
      "  },\n"
      "  \"vocoder\": {\n"
      "    \"file\": \"vocoder.onnx\",\n"
      "    \"sha256\": \"" + DIGEST_B + "\"\n"
      "  },\n"
      "  \"ort\": {\n"
      "    \"tested\": \"1.31.1\",\n"
      "    \"mode\": \"load-dynamic\"\n"
      "  },\n"
      "  \"license\": \"ễ\",\n"
      "  \"frontend\": {\n"
      "    \"vocab.json\": {\n"
      "      \"file\": \"frontend/vocab.json\",\n"
      "      \"sha256\": \"h\"\n"
      "    }\n"
      "  }\n"
      "}";
  EXPECT_EQ(write_obnd_manifest_json(manifest), expected);
}

TEST(ManifestWrite, AcousticOnlyWithEmptyFrontendAndAbsentMelHash) {
  const std::string text = write_oac_manifest_json(sample_oac());
  EXPECT_THAT(text, HasSubstr("  \"vocoder\": {\n    \"id\": \"vocos-mel-24khz\",\n"));
  // mel_hash is written as null and is the vocoder object's last member.
  EXPECT_THAT(text, HasSubstr("    \"hop_length\": 256,\n    \"mel_hash\": null\n  },\n  \"license\""));
  EXPECT_THAT(text, HasSubstr("\"license\": \"research\",\n  \"frontend\": {}\n}"));
  EXPECT_EQ(text.find("\"ort\""), std::string::npos);
  EXPECT_NE(text.back(), '\n');
}

TEST(ManifestRead, RoundTrips) {
  const ObndManifest obnd = sample_obnd();
  EXPECT_EQ(read_obnd_manifest_json(write_obnd_manifest_json(obnd)).value(), obnd);

  OacManifest oac = sample_oac();
  EXPECT_EQ(read_oac_manifest_json(write_oac_manifest_json(oac)).value(), oac);
  // A present mel_hash must round-trip as a string too.
  oac.vocoder.mel_hash = "mel";
  EXPECT_EQ(read_oac_manifest_json(write_oac_manifest_json(oac)).value(), oac);
}

TEST(ManifestRead, MembersInAnyOrderUnknownKeysSkippedFrontendOptional) {
  // Members come in reverse order, and unknown keys are nested at several depths. The duplicate
  // "a.json" sits inside the frontend map, where the later value wins; a repeated top-level member
  // is an error, as the duplicate_even_when_equal case shows.
  const std::string text = R"({"license":"l","frontend":{"a.json":{"sha256":"1","file":"x"},"a.json":{"file":"y","sha256":"2"}},
    "ort":{"mode":"m","tested":"t","extra":[1,{"z":null}]},"vocoder":{"file":"v","sha256":"s"},
    "acoustic":{"file":"a","sha256":"s"},"vocab_hash":"h","vocab_version":"v","hop_length":256,
    "n_fft":1024,"n_mels":100,"sample_rate":24000,"arch":"x","format":"f","other":{"deep":[true]}})";
  auto manifest = read_obnd_manifest_json(text);
  ASSERT_TRUE(manifest) << manifest.error().text();
  EXPECT_EQ(manifest->format, "f");
  EXPECT_EQ(manifest->ort, (OrtRef{"t", "m"}));
  ASSERT_EQ(manifest->frontend.size(), 1u);
  EXPECT_EQ(manifest->frontend.at("a.json"), (BundleFile{"y", "2"}));  // the later duplicate key wins

  // An acoustic-only manifest skips `ort`; without `frontend` the map is empty.
  std::string oac = write_oac_manifest_json(sample_oac());
  // 14 is the length of "frontend": {} including the quotes, colon and space. The replacement
  // drops frontend and adds an ort member, which the acoustic-only reader skips.
  oac.replace(oac.find("\"frontend\": {}"), 14, "\"ort\": {\"a\": [1, 2]}");
  auto read = read_oac_manifest_json(oac);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_TRUE(read->frontend.empty());
}

TEST(ManifestRead, ArrayForm) {
  // Twelve positional elements with no frontend are accepted; the short_array case shows that
  // eleven are refused against the 13 members.
  const std::string twelve =
      R"(["f","a",24000,100,1024,256,"v","h",["acoustic.onnx","x"],["vocoder.onnx","y"],["t","m"],"l"])";
  auto manifest = read_obnd_manifest_json(twelve);
  ASSERT_TRUE(manifest) << manifest.error().text();
  EXPECT_EQ(manifest->vocoder.file, "vocoder.onnx");
  EXPECT_TRUE(manifest->frontend.empty());

  // Six elements, with the optional seventh (mel_hash) left out.
  auto vocoder = read_vocoder_ref_json(R"(["id","s",1,2,3,4])");
  ASSERT_TRUE(vocoder) << vocoder.error().text();
  EXPECT_FALSE(vocoder->mel_hash.has_value());
}

struct ReadErrorCase {
  const char* name;
  std::string text;
  bool acoustic_only;
  std::string expected;  // the whole message, or its start when `prefix_only`
  bool prefix_only = false;
  // Lets gtest print a failing case by its name instead of dumping its bytes.
  friend void PrintTo(const ReadErrorCase& c, std::ostream* os) { *os << c.name; }
};

class ManifestReadErrors : public ::testing::TestWithParam<ReadErrorCase> {};

TEST_P(ManifestReadErrors, ExactMessages) {
  const ReadErrorCase& c = GetParam();
  auto message = c.acoustic_only ? read_oac_manifest_json(c.text).error().text()
                                 : read_obnd_manifest_json(c.text).error().text();
  if (c.prefix_only) {
    EXPECT_THAT(message, StartsWith(c.expected));
  } else {
    EXPECT_EQ(message, c.expected);
  }
}

// Replaces the first value written after key up to the next ",\n". This only works for a member
// that is followed by a comma on its own line, so it cannot edit frontend, the last member.
std::string obnd_with(std::string_view key, std::string_view replacement) {
  std::string text = write_obnd_manifest_json(sample_obnd());
  const std::string needle = fmt::format("\"{}\": ", key);
  std::size_t at = text.find(needle) + needle.size();
  std::size_t end = text.find(",\n", at);
  text.replace(at, end - at, replacement);
  return text;
}

// Column 14 is the closing brace of the 14-character text, where the first missing member in
// record order (arch) is reported. sample_rate must fit u32, so 2^32 and -1 are refused and a
// float is refused even when its value is whole. For frontend_null, the inserted null comes before
// the original frontend member, and its type error is what gets reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestReadErrors,
    ::testing::Values(
        ReadErrorCase{"first_missing_in_member_order", R"({"format":"f"})", false, "missing field `arch` at line 1 column 14"},
        ReadErrorCase{"duplicate_even_when_equal", R"({"license":"l","license":"l"})", false,
                      "duplicate field `license`", true},
        ReadErrorCase{"sample_rate_too_large", obnd_with("sample_rate", "4294967296"), false, "invalid value: integer `4294967296`, expected u32", true},
        ReadErrorCase{"sample_rate_negative", obnd_with("sample_rate", "-1"), false, "invalid value: integer `-1`, expected u32", true},
        ReadErrorCase{"sample_rate_float", obnd_with("sample_rate", "24000.0"), false, "invalid type: floating point `24000.0`, expected u32", true},
        ReadErrorCase{"vocoder_as_string", R"({"vocoder":"x"})", true, "invalid type: string \"x\", expected struct VocoderRef at line 1 column 14"},
        ReadErrorCase{"frontend_null", obnd_with("license", "\"l\",\n  \"frontend\": null"), false, "invalid type: null, expected a map", true},
        ReadErrorCase{"short_array",
                      R"(["f","a",24000,100,1024,256,"v","h",["a","x"],["v","y"],["t","m"]])", false,
                      "invalid length 11, expected struct ObndManifest with 13 elements", true},
        ReadErrorCase{"short_nested_array",
                      R"(["f","a",24000,100,1024,256,"v","h",["a"]])", false,
                      "invalid length 1, expected struct BundleFile with 2 elements", true},
        ReadErrorCase{"trailing_text", write_obnd_manifest_json(sample_obnd()) + " x", false, "trailing characters", true},
        ReadErrorCase{"not_an_object", "3", false, "invalid type: integer `3`, expected struct ObndManifest at line 1 column 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both members are renamed into unknown keys, yet only one missing field is reported: arch, which
// comes first in record order.
TEST(ManifestRead, MissingLicenseAndArchNamesArch) {
  std::string text = write_obnd_manifest_json(sample_obnd());
  for (std::string key : {"\"license\"", "\"arch\""}) {
    std::size_t at = text.find(key);
    text.replace(at, key.size(), "\"ignored_" + key.substr(1));
  }
  EXPECT_THAT(read_obnd_manifest_json(text).error().text(), StartsWith("missing field `arch` at line"));
}

TEST(ManifestRead, WideIntegersAccepted) {
  // n_fft is u64, so its maximum value 2^64 - 1 reads without error.
  auto manifest = read_obnd_manifest_json(obnd_with("n_fft", "18446744073709551615"));
  ASSERT_TRUE(manifest) << manifest.error().text();
  EXPECT_EQ(manifest->n_fft, 18446744073709551615ull);
}

}  // namespace
}  // namespace orvane::obnd
