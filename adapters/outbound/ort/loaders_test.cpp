/*
 * Tests the loaders against the generated demo models, skipping when they are absent. The fixture
 * makes a scratch folder the current directory and clears both vocoder variables, so
 * `vocoder_candidates` yields only the six fixed paths unless a test sets a variable. Tests pack
 * full and acoustic-only bundles from the demo models. They compare the loaded digests with the
 * manifest and check the exact error of each failing step, including which step fails first.
 */
#include "adapters/outbound/ort/loaders.hpp"

#include <unistd.h>

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/common/debug_format.hpp"
#include "core/common/test_support.hpp"
#include "core/domain/obnd/bundle_ops.hpp"
#include "core/domain/obnd/test_support.hpp"

namespace orvane::ort {
namespace {

using namespace orvane::obnd::testing;
using namespace orvane::testing;
using ::testing::StartsWith;


// Packing with the source tree's vocabulary resources makes the bundle's front-end vocabulary
// match the built-in one.
const fs::path RESOURCES = fs::path(ORVANE_SOURCE_DIR) / "core/domain/text/resources";

// Members initialise in declaration order, so `dir` exists before `in_scratch` makes it the
// current directory.
class Loaders : public ::testing::Test {
 protected:
  ScratchDir dir;
  fs::path acoustic = test_models_dir() / "acoustic.onnx";
  fs::path vocoder = test_models_dir() / "vocoder.onnx";
  // Cleared so the caller's environment cannot add vocoder candidates.
  ScopedEnv no_vocoder{"ORVANE_VOCODER", std::nullopt};
  ScopedEnv no_vocoder_path{"ORVANE_VOCODER_PATH", std::nullopt};
  ScopedCurrentDir in_scratch{dir.path()};

  void SetUp() override {
    if (!fs::exists(acoustic)) GTEST_SKIP() << "demo models not generated";
  }

  // Records `with_vocoder`'s digest in the bundle's manifest. It uses EXPECT, not ASSERT, so a
  // failed pack still returns the path.
  fs::path pack_oac(const fs::path& with_vocoder) {
    const fs::path out = dir / "voice.oac";
    auto bundle = obnd::build_oac_bundle(acoustic, with_vocoder, RESOURCES, obnd::OacPackOptions::defaults());
    EXPECT_TRUE(bundle && obnd::write_oac_file(*bundle, out));
    return out;
  }
};

std::string error_of(const Result<Engine>& engine) { return engine ? "(loaded)" : engine.error().text(); }

TEST_F(Loaders, FullBundleAndItsUnpackedDirectory) {
  const fs::path bundle_path = dir / "voice.obnd";
  auto bundle = obnd::build_obnd_bundle(acoustic, vocoder, RESOURCES, obnd::ObndPackOptions::defaults()).value();
  ASSERT_TRUE(obnd::write_obnd_file(bundle, bundle_path));
  auto engine = load_engine_from_obnd(bundle_path);
  ASSERT_TRUE(engine) << engine.error().text();
  // The engine's digests equal those the bundle's manifest recorded.
  EXPECT_EQ(engine->info.acoustic_sha256, bundle.manifest.acoustic.sha256);
  EXPECT_EQ(engine->info.vocoder_sha256, bundle.manifest.vocoder.sha256);

  const fs::path unpacked = dir / "unpacked";
  ASSERT_TRUE(obnd::unpack_obnd_to_dir(bundle, unpacked));
  // Unpacking leaves acoustic.onnx, vocoder.onnx and manifest.json, the layout
  // `load_engine_with_manifest` reads.
  auto with_manifest = load_engine_with_manifest(unpacked / "acoustic.onnx", unpacked / "vocoder.onnx", unpacked / "manifest.json");
  ASSERT_TRUE(with_manifest) << with_manifest.error().text();
  EXPECT_EQ(with_manifest->info, engine->info);

  // The models load fully before the manifest is looked at.
  EXPECT_THAT(error_of(load_engine_with_manifest(dir / "none.onnx", vocoder, dir / "none.json")),
              StartsWith("nạp acoustic " + (dir / "none.onnx").string() + ": "));
  // The models load, so the failure is the manifest read, prefixed with its path.
  EXPECT_EQ(error_of(load_engine_with_manifest(acoustic, vocoder, dir / "none.json")),
            "đọc manifest " + (dir / "none.json").string() + ": No such file or directory");
  std::string text = read_file(unpacked / "manifest.json");
  // `"hop_length": 256` is 17 characters, so the replace swaps exactly that key and value for 128,
  // breaking only the audio contract.
  text.replace(text.find("\"hop_length\": 256"), 17, "\"hop_length\": 128");
  write_file(unpacked / "manifest.json", text);
  EXPECT_EQ(error_of(load_engine_with_manifest(acoustic, vocoder, unpacked / "manifest.json")),
            "manifest audio contract != model metadata");
}

// A missing file fails at the read, a foreign vocabulary at the bundle check, and a
// contract-breaking model at the engine load.
TEST_F(Loaders, FullBundleErrorsInOrder) {
  EXPECT_EQ(error_of(load_engine_from_obnd(dir / "none.obnd")),
            "đọc " + (dir / "none.obnd").string() + ": No such file or directory");

  // A vocabulary whose hash is "other" makes the front-end check fail while the bundle itself is
  // well formed.
  write_file(dir / "vocab/vocab.json", R"({"version":"vi-q25-v1","hash":"other"})");
  auto bundle = obnd::build_obnd_bundle(acoustic, vocoder, dir / "vocab", obnd::ObndPackOptions::defaults()).value();
  ASSERT_TRUE(obnd::write_obnd_file(bundle, dir / "bad-vocab.obnd"));
  EXPECT_EQ(error_of(load_engine_from_obnd(dir / "bad-vocab.obnd")), "vocab frontend không khớp manifest");

  // A model that breaks the contract fails at the engine load, after the bundle checks.
  const fs::path broken = test_models_dir() / "broken/vocoder_no_spec_real.vocoder.onnx";
  // The broken vocoder still packs, so its failure comes only when the engine loads.
  bundle = obnd::build_obnd_bundle(acoustic, broken, RESOURCES, obnd::ObndPackOptions::defaults()).value();
  ASSERT_TRUE(obnd::write_obnd_file(bundle, dir / "broken.obnd"));
  EXPECT_EQ(error_of(load_engine_from_obnd(dir / "broken.obnd")), "vocoder thiếu spec_real/spec_imag");
}

TEST_F(Loaders, AcousticOnlyWithNamedVocoder) {
  const fs::path oac = pack_oac(vocoder);
  auto engine = load_engine_from_oac(oac, vocoder);
  ASSERT_TRUE(engine) << engine.error().text();
  // The reported vocoder digest is the SHA-256 of the file's bytes.
  EXPECT_EQ(engine->info.vocoder_sha256, obnd::sha256_hex(obnd::read_file_bytes(vocoder).value()));

  EXPECT_EQ(error_of(load_engine_from_oac(oac, dir / "none.onnx")),
            "đọc " + (dir / "none.onnx").string() + ": No such file or directory");
  // With the acoustic file given as vocoder, the message shows the file's digest, then the
  // manifest's.
  EXPECT_EQ(error_of(load_engine_from_oac(oac, acoustic)),
            "vocoder: sha256 " + obnd::sha256_hex(obnd::read_file_bytes(acoustic).value()) + " != manifest " +
                obnd::sha256_hex(obnd::read_file_bytes(vocoder).value()));
  // The bundle is opened before the vocoder is read, so its path is named even though both files
  // are missing.
  EXPECT_THAT(error_of(load_engine_from_oac(dir / "none.oac", dir / "none.onnx")), StartsWith("đọc " + (dir / "none.oac").string()));
}

// With both variables cleared, only the three current-directory paths and the three
// executable-folder paths remain.
TEST_F(Loaders, VocoderCandidates) {
  const fs::path executable_dir = fs::read_symlink("/proc/self/exe").parent_path();
  const std::vector<fs::path> fixed = {
      dir / "models/vocoder.onnx",         dir / "vocoder.onnx",           dir / "artifacts/onnx/n0_q/vocoder.onnx",
      executable_dir / "models/vocoder.onnx", executable_dir / "vocoder.onnx", executable_dir / "Resources/vocoder.onnx"};
  EXPECT_EQ(vocoder_candidates(), fixed);

  // The blank value, NBSP included, is dropped; " x " is kept padding and all.
  ScopedEnv blank("ORVANE_VOCODER", " \t\u00a0");
  ScopedEnv padded("ORVANE_VOCODER_PATH", " x ");
  std::vector<fs::path> expected = {" x "};
  expected.insert(expected.end(), fixed.begin(), fixed.end());
  EXPECT_EQ(vocoder_candidates(), expected);
}

// The first candidate matches, so the missing file named by the second variable is never read.
TEST_F(Loaders, SearchTakesTheFirstMatchingCandidate) {
  const fs::path oac = pack_oac(vocoder);
  {
    ScopedEnv first("ORVANE_VOCODER", vocoder.string());
    ScopedEnv second("ORVANE_VOCODER_PATH", (dir / "missing.onnx").string());
    auto engine = load_engine_from_oac_search_vocoder(oac);
    ASSERT_TRUE(engine) << engine.error().text();
  }
  {
    // A wrong file first is passed over; the current directory's vocoder.onnx matches.
    ScopedEnv wrong("ORVANE_VOCODER", acoustic.string());
    // Lands at the second current-directory candidate; models/vocoder.onnx before it does not
    // exist.
    fs::copy_file(vocoder, dir / "vocoder.onnx");
    auto engine = load_engine_from_oac_search_vocoder(oac);
    ASSERT_TRUE(engine) << engine.error().text();
  }
}

// Seven candidates: the one variable plus the six fixed paths.
TEST_F(Loaders, SearchReportsEveryPlaceTried) {
  const fs::path oac = pack_oac(vocoder);
  ScopedEnv wrong("ORVANE_VOCODER", acoustic.string());
  std::vector<std::string> tried;
  for (const fs::path& candidate : vocoder_candidates()) tried.push_back(candidate.string());
  ASSERT_EQ(tried.size(), 7u);
  EXPECT_EQ(error_of(load_engine_from_oac_search_vocoder(oac)),
            "không tìm thấy vocoder khớp " + obnd::sha256_hex(obnd::read_file_bytes(vocoder).value()) +
                "; đặt ORVANE_VOCODER hoặc --vocoder. Đã thử: " + debug_list(tried));
}

// The bundle records the broken vocoder's digest, so the search matches it, and its load error is
// returned as is.
TEST_F(Loaders, SearchStopsAtAMatchThatFailsToLoad) {
  const fs::path broken = test_models_dir() / "broken/vocoder_no_spec_real.vocoder.onnx";
  const fs::path oac = pack_oac(broken);
  ScopedEnv first("ORVANE_VOCODER", broken.string());
  EXPECT_EQ(error_of(load_engine_from_oac_search_vocoder(oac)), "vocoder thiếu spec_real/spec_imag");
}

}  // namespace
}  // namespace orvane::ort
