/*
 * Tests the model-manifest reader and the check of a manifest against loaded model info. The
 * fixtures build a full bundle manifest, write it with the bundle writer and read it back through
 * read_model_manifest_json, so each test starts from a manifest that matches model_info() field
 * for field. The read-error test feeds malformed files through read_model_manifest and checks
 * message prefixes. The order test changes one or two fields per case to show which mismatch
 * verify_manifest_against_model reports first.
 */
#include "adapters/outbound/ort/model_manifest.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/domain/obnd/manifest.hpp"
#include "core/domain/obnd/test_support.hpp"

namespace orvane::ort {
namespace {

using namespace orvane::obnd::testing;
using ::testing::StartsWith;

// Three different 64-character digests, so a swapped acoustic and vocoder digest shows up as a
// mismatch.
const std::string ACOUSTIC_DIGEST(64, 'a');
const std::string VOCODER_DIGEST(64, 'b');
const std::string VOCAB_HASH(64, 'c');

// Agrees with bundle_manifest() in arch, vocab hash, both digests and all four audio numbers;
// every test relies on this pair verifying without error.
ModelInfo model_info() {
  ModelInfo info;
  info.arch = "v2_slot5";
  info.vocab_hash = VOCAB_HASH;
  info.acoustic_sha256 = ACOUSTIC_DIGEST;
  info.vocoder_sha256 = VOCODER_DIGEST;
  info.n_mels = 100;
  info.n_fft = 1024;
  info.hop_length = 256;
  info.sample_rate = 24000;
  return info;
}

// The frontend entry is written but is not part of ModelManifest, so the round trip also shows
// that the reader skips it.
obnd::ObndManifest bundle_manifest() {
  return obnd::ObndManifest{
      .format = "orvane-model-v1",
      .arch = "v2_slot5",
      .sample_rate = 24000,
      .n_mels = 100,
      .n_fft = 1024,
      .hop_length = 256,
      .vocab_version = "vi-q25-v1",
      .vocab_hash = VOCAB_HASH,
      .acoustic = {"acoustic.onnx", ACOUSTIC_DIGEST},
      .vocoder = {"vocoder.onnx", VOCODER_DIGEST},
      .ort = {"1.31.1", "load-dynamic"},
      .license = "l",
      .frontend = {{"vocab.json", {"frontend/vocab.json", "d"}}},
  };
}

// The .value() call throws on a failed round trip, which fails every test that builds on this
// fixture.
ModelManifest model_manifest() { return read_model_manifest_json(obnd::write_obnd_manifest_json(bundle_manifest())).value(); }

TEST(ModelManifest, ReadsAFullBundleManifestSkippingFrontend) {
  const ModelManifest manifest = model_manifest();
  EXPECT_EQ(manifest.acoustic, (ManifestFile{"acoustic.onnx", ACOUSTIC_DIGEST}));
  EXPECT_EQ(manifest.ort, (OrtManifestRef{"1.31.1", "load-dynamic"}));
  EXPECT_EQ(manifest.hop_length, 256u);
  EXPECT_TRUE(verify_manifest_against_model(manifest, model_info()));
}

TEST(ModelManifest, ReadErrors) {
  ScratchDir dir;
  const fs::path path = dir / "manifest.json";
  // A missing file fails at the read step, and the system's own error text follows the path.
  EXPECT_EQ(read_model_manifest(path).error().text(), "đọc manifest " + path.string() + ": No such file or directory");

  auto parse_error = [&](const std::string& text) {
    write_file(path, text);
    return read_model_manifest(path).error().text();
  };
  // A manifest of another shape, holding only a format, is rejected at the first field the model
  // reader needs.
  obnd::OacManifest oac{.format = "orvane-acoustic-v1"};
  EXPECT_THAT(parse_error(obnd::write_oac_manifest_json(oac)),
              StartsWith("parse manifest " + path.string() + ": missing field `file` at line"));
  std::string text = obnd::write_obnd_manifest_json(bundle_manifest());
  // Rewriting the first 24000 as 24000.0 shows that integer fields refuse floating-point values.
  text.replace(text.find("24000"), 5, "24000.0");
  EXPECT_THAT(parse_error(text), StartsWith("parse manifest " + path.string() + ": invalid type: floating point `24000.0`"));
  text = obnd::write_obnd_manifest_json(bundle_manifest());
  // Dropping the closing brace and appending a second license makes a repeated key an error rather
  // than letting the last one win.
  EXPECT_THAT(parse_error(text.substr(0, text.size() - 1) + ",\"license\":\"x\"}"),
              StartsWith("parse manifest " + path.string() + ": duplicate field `license`"));
  // The reader also accepts a positional array; eleven elements, one short of twelve, is a length
  // error.
  EXPECT_THAT(parse_error(R"(["f","a",1,2,3,4,"v","h",["a","x"],["v","y"],["t","m"]])"),
              StartsWith("parse manifest " + path.string() + ": invalid length 11, expected struct ModelManifest with 12 elements"));

  // Twelve elements in field order, with the license last, read successfully.
  write_file(path, R"(["f","a",24000,100,1024,256,"v","h",["a","x"],["v","y"],["t","m"],"l"])");
  EXPECT_TRUE(read_model_manifest(path));
}

TEST(ModelManifest, ChecksInOrder) {
  struct Case {
    const char* name;
    std::function<void(ModelManifest&)> change;
    std::string error;
  };
  // Each case pairs a change with the first message expected. arch_first and vocab_hash each break
  // two fields to show that the earlier check wins. upper_case_digest shows that digests are
  // compared case-sensitively.
  const std::vector<Case> cases = {
      {"arch_first", [](ModelManifest& m) { m.arch = "x"; m.vocab_hash = "y"; }, "manifest arch x != model v2_slot5"},
      {"vocab_hash", [](ModelManifest& m) { m.vocab_hash = "y"; m.hop_length = 1; }, "manifest vocab_hash != model"},
      {"hop_length", [](ModelManifest& m) { m.hop_length = 128; }, "manifest audio contract != model metadata"},
      {"sample_rate", [](ModelManifest& m) { m.sample_rate = 22050; }, "manifest audio contract != model metadata"},
      {"upper_case_digest", [](ModelManifest& m) { m.acoustic.sha256 = std::string(64, 'A'); }, "manifest acoustic sha256 != file"},
      {"vocoder_digest", [](ModelManifest& m) { m.vocoder.sha256 = ACOUSTIC_DIGEST; }, "manifest vocoder sha256 != file"},
      {"format_ort_license_files_ignored",
       [](ModelManifest& m) {
         // These fields are changed too, yet the check passes, so verification must look only at
         // arch, vocab hash, audio numbers and digests.
         m.format = "orvane-acoustic-v1";
         m.ort = {"0", "x"};
         m.license = "";
         m.acoustic.file = "elsewhere.onnx";
         m.vocab_version = "other";
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelManifest manifest = model_manifest();
    c.change(manifest);
    auto checked = verify_manifest_against_model(manifest, model_info());
    // Success maps to an empty string, so passing and failing cases compare through one EXPECT.
    EXPECT_EQ(checked ? std::string() : checked.error().text(), c.error);
  }
}

}  // namespace
}  // namespace orvane::ort
