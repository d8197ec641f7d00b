/*
 * Runs the pack, write, open and unpack round trip for both bundle kinds against a fixture that
 * writes fake model files and a resource directory into a scratch directory. Error texts are
 * compared exactly or by prefix to pin down which step failed. The tests also check that packing
 * twice gives identical bytes, and that failed writes and unsafe front-end keys leave no stray
 * files. The last test runs only when demo models exist and reads the archive's central records to
 * check entry order.
 */
#include "core/domain/obnd/bundle_ops.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/common/test_support.hpp"

#include "core/domain/obnd/test_support.hpp"
#include "core/domain/text/vocab.hpp"

namespace orvane::obnd {
namespace {

using namespace orvane::obnd::testing;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Fake model files and a resource directory with the built-in vocab.json.
struct PackFixture : ::testing::Test {
  // Every path below is built from dir and members initialise in declaration order, so dir has to
  // stay first.
  ScratchDir dir;
  fs::path acoustic = dir / "in/acoustic.onnx";
  fs::path vocoder = dir / "in/vocoder.onnx";
  fs::path resources = dir / "in/resources";

  void SetUp() override {
    write_file(acoustic, "acoustic model bytes");
    write_file(vocoder, "vocoder model bytes");
    for (const auto& [name, bytes] : sample_frontend()) write_file(resources / name, text_of(bytes));
    // Not part of the packed front-end set: the built manifest lists two front-end files, so
    // collect_frontend_dir leaves this one out.
    write_file(resources / "notes.txt", "not packed");
  }

  // Returns sorted paths of regular files relative to root, so comparisons do not depend on
  // iteration order and empty directories do not count.
  std::vector<std::string> files_under(const fs::path& root) const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
    }
    std::ranges::sort(files);
    return files;
  }
};

TEST(PackDefaults, Values) {
  const ObndPackOptions obnd = ObndPackOptions::defaults();
  // Two calls give equal options, so the defaults hold nothing that varies between calls.
  EXPECT_EQ(obnd, ObndPackOptions::defaults());
  EXPECT_EQ(obnd.arch, "v2_slot5");
  EXPECT_EQ(obnd.vocab_version, "vi-q25-v1");
  EXPECT_EQ(obnd.vocab_hash, text::compute_vocab_hash());
  EXPECT_EQ(obnd.ort_tested, "1.31.1");
  EXPECT_EQ(obnd.license, "research/non-commercial; dataset CC-BY-NC-4.0");
  EXPECT_EQ(std::tuple(obnd.n_mels, obnd.n_fft, obnd.hop_length, obnd.sample_rate), std::tuple(100u, 1024u, 256u, 24000u));

  const OacPackOptions oac = OacPackOptions::defaults();
  EXPECT_EQ(oac, OacPackOptions::defaults());
  EXPECT_EQ(oac.vocab_hash, obnd.vocab_hash);
  EXPECT_EQ(oac.license, obnd.license);
  EXPECT_EQ(oac.vocoder.id, "vocos-mel-24khz");
  // Only the length is pinned: 64 hex digits, the slot build_oac_bundle overwrites with the real
  // vocoder digest.
  EXPECT_EQ(oac.vocoder.sha256.size(), 64u);
  EXPECT_EQ(std::tuple(oac.vocoder.sample_rate, oac.vocoder.n_mels, oac.vocoder.n_fft, oac.vocoder.hop_length),
            std::tuple(24000u, 100u, 1024u, 256u));
  EXPECT_FALSE(oac.vocoder.mel_hash.has_value());
}

TEST_F(PackFixture, FullBundlePackWriteOpenUnpack) {
  const ObndBundle bundle = build_obnd_bundle(acoustic, vocoder, resources, ObndPackOptions::defaults()).value();
  EXPECT_EQ(bundle.manifest.format, "orvane-model-v1");
  EXPECT_EQ(bundle.manifest.ort, (OrtRef{"1.31.1", "load-dynamic"}));
  EXPECT_EQ(bundle.manifest.vocoder, (BundleFile{"vocoder.onnx", sha256_hex(bytes_of("vocoder model bytes"))}));
  ASSERT_EQ(bundle.manifest.frontend.size(), 2u);
  EXPECT_EQ(bundle.manifest.frontend.begin()->first, "letters.json");
  EXPECT_EQ(bundle.manifest.frontend.at("vocab.json").file, "frontend/vocab.json");
  // The packed vocab.json agrees with both the manifest stamp and the runtime vocabulary hash.
  EXPECT_TRUE(check_obnd_frontend_vocab(bundle));

  const fs::path out = dir / "voice.obnd";
  ASSERT_TRUE(write_obnd_file(bundle, out));
  const std::string first = read_file(out);
  // A second build written over the same path must give byte-identical output.
  ASSERT_TRUE(write_obnd_file(build_obnd_bundle(acoustic, vocoder, resources, ObndPackOptions::defaults()).value(), out));
  EXPECT_EQ(read_file(out), first) << "packing is reproducible";
  // Six files: two model inputs, three resource files including notes.txt, and voice.obnd. A
  // temporary file left by the replacing write would make seven.
  EXPECT_EQ(files_under(dir.path()).size(), 6u) << "no temporary file left beside the bundle";

  const ObndBundle opened = open_obnd_file(out).value();
  EXPECT_EQ(opened.manifest, bundle.manifest);
  EXPECT_EQ(opened.acoustic, bundle.acoustic);
  EXPECT_EQ(opened.vocoder, bundle.vocoder);
  EXPECT_EQ(opened.frontend, bundle.frontend);

  const fs::path target = dir / "unpacked/deeper";
  ASSERT_TRUE(unpack_obnd_to_dir(opened, target));
  EXPECT_EQ(files_under(target), (std::vector<std::string>{"acoustic.onnx", "frontend/letters.json", "frontend/vocab.json",
                                                           "manifest.json", "vocoder.onnx"}));
  // Unpack writes the manifest re-serialised from the opened bundle, and it equals what the
  // builder produced.
  EXPECT_EQ(read_file(target / "manifest.json"), write_obnd_manifest_json(bundle.manifest));
  EXPECT_EQ(read_file(target / "vocoder.onnx"), "vocoder model bytes");
  // Unpacking into a directory that already holds the files replaces them instead of failing.
  ASSERT_TRUE(unpack_obnd_to_dir(opened, target)) << "unpacking again overwrites";
}

TEST_F(PackFixture, AcousticOnlyPackRecordsTheGivenVocoder) {
  // No front-end directory is given, so the bundle has no front-end files and the manifest writes
  // an empty map.
  const OacBundle bundle = build_oac_bundle(acoustic, vocoder, std::nullopt, OacPackOptions::defaults()).value();
  EXPECT_EQ(bundle.manifest.format, "orvane-acoustic-v1");
  EXPECT_EQ(bundle.manifest.vocoder.sha256, sha256_hex(bytes_of("vocoder model bytes")));
  EXPECT_EQ(bundle.manifest.vocoder.id, "vocos-mel-24khz");
  EXPECT_TRUE(bundle.frontend.empty());
  EXPECT_THAT(write_oac_manifest_json(bundle.manifest), HasSubstr("\"mel_hash\": null"));
  EXPECT_THAT(write_oac_manifest_json(bundle.manifest), HasSubstr("\"frontend\": {}"));

  const fs::path out = dir / "voice.oac";
  ASSERT_TRUE(write_oac_file(bundle, out));
  const OacBundle opened = open_oac_file(out).value();
  EXPECT_EQ(opened.manifest, bundle.manifest);
  // The recorded digest matches the vocoder file, which at pack time was only hashed.
  EXPECT_TRUE(verify_oac_vocoder_digest(opened, read_file_bytes(vocoder).value()));

  const fs::path target = dir / "unpacked";
  ASSERT_TRUE(unpack_oac_to_dir(opened, target));
  EXPECT_EQ(files_under(target), (std::vector<std::string>{"acoustic.onnx", "manifest.json"}));
  // With no front-end entries, unpack creates no frontend directory.
  EXPECT_FALSE(fs::exists(target / "frontend"));
}

TEST_F(PackFixture, BuildErrorsInOrder) {
  // Both model paths are missing; acoustic is read first, so its error is the one reported.
  EXPECT_EQ(build_obnd_bundle(dir / "none.onnx", dir / "none2.onnx", resources, ObndPackOptions::defaults()).error().text(),
            "đọc " + (dir / "none.onnx").string() + ": No such file or directory");
  EXPECT_EQ(build_oac_bundle(acoustic, dir / "none2.onnx", resources, OacPackOptions::defaults()).error().text(),
            "đọc " + (dir / "none2.onnx").string() + ": No such file or directory");
  // With both models readable, the missing front-end directory is what fails.
  EXPECT_EQ(build_obnd_bundle(acoustic, vocoder, dir / "nodir", ObndPackOptions::defaults()).error().text(),
            "frontend dir không tồn tại: " + (dir / "nodir").string());
}

TEST_F(PackFixture, FailedWritesLeaveTheExistingFile) {
  ObndBundle bundle = build_obnd_bundle(acoustic, vocoder, resources, ObndPackOptions::defaults()).value();
  const fs::path missing_dir = dir / "no/such/dir/voice.obnd";
  // The write does not create missing parents, and a failure leaves no part of the path behind.
  EXPECT_EQ(write_obnd_file(bundle, missing_dir).error().text(),
            "ghi " + missing_dir.string() + ": No such file or directory");
  EXPECT_FALSE(fs::exists(dir / "no"));

  const fs::path out = dir / "voice.obnd";
  write_file(out, "previous bundle");
  // An invalid format fails during encoding, before any file work, so the old file stays and the
  // message has no path prefix.
  bundle.manifest.format = "broken";
  EXPECT_EQ(write_obnd_file(bundle, out).error().text(), "format không hỗ trợ: broken");
  EXPECT_EQ(read_file(out), "previous bundle");

  // The rename onto a directory fails: the directory stays and no temporary file remains.
  bundle.manifest.format = "orvane-model-v1";
  // A non-empty directory sits where the bundle should go, so replacing it fails.
  fs::create_directories(dir / "taken.obnd/inside");
  EXPECT_THAT(write_obnd_file(bundle, dir / "taken.obnd").error().text(), StartsWith("ghi " + (dir / "taken.obnd").string()));
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_THAT(entry.path().filename().string(), ::testing::Not(::testing::EndsWith(".tmp")));
  }
}

TEST_F(PackFixture, UnpackRefusesKeysThatAreNotPlainFileNames) {
  const OacBundle built = build_oac_bundle(acoustic, vocoder, resources, OacPackOptions::defaults()).value();
  // Each key breaks one rule of is_plain_frontend_key. The last is built with explicit length 8 so
  // the NUL stays inside the key.
  for (const std::string& key : std::vector<std::string>{"../x.json", "sub/x.json", "/abs.json", "..", ".", "", "a\\b.json", "c:x.json",
                          std::string("a\0b.json", 8)}) {
    // A fresh copy and an emptied target on each pass keep one bad key per run, so no earlier pass
    // affects the next.
    OacBundle bundle = built;
    bundle.frontend.emplace(key, bytes_of("evil"));
    const fs::path target = dir / "out";
    fs::remove_all(target);
    auto unpacked = unpack_oac_to_dir(bundle, target);
    ASSERT_FALSE(unpacked) << key;
    EXPECT_EQ(unpacked.error().text(), "tên frontend không an toàn: " + key);
    // A refused key must not have written anything outside the unpack directory.
    EXPECT_FALSE(fs::exists(dir / "x.json"));
    EXPECT_FALSE(fs::exists(target / "frontend/sub"));
  }
  EXPECT_FALSE(fs::exists("/abs.json"));
}

TEST_F(PackFixture, UnpackReportsItsSteps) {
  const ObndBundle bundle = build_obnd_bundle(acoustic, vocoder, resources, ObndPackOptions::defaults()).value();
  write_file(dir / "file", "x");
  // dir/file is a regular file, so creating a directory beneath it fails with the create message.
  EXPECT_EQ(unpack_obnd_to_dir(bundle, dir / "file/sub").error().text(),
            "tạo " + (dir / "file/sub").string() + ": Not a directory");

  const fs::path target = dir / "out";
  // A directory at manifest.json makes the first write fail. The later cases block a later step
  // each, moving the failure to the vocoder, the frontend directory and one front-end file.
  fs::create_directories(target / "manifest.json/x");
  EXPECT_THAT(unpack_obnd_to_dir(bundle, target).error().text(), StartsWith("ghi manifest: "));
  fs::remove_all(target);
  fs::create_directories(target / "vocoder.onnx/x");
  EXPECT_THAT(unpack_obnd_to_dir(bundle, target).error().text(), StartsWith("ghi vocoder: "));
  fs::remove_all(target);
  // A regular file named frontend makes creating the front-end directory fail.
  write_file(target / "frontend", "a file");
  EXPECT_THAT(unpack_obnd_to_dir(bundle, target).error().text(), StartsWith("tạo frontend: "));
  fs::remove_all(target);
  fs::create_directories(target / "frontend/vocab.json/x");
  EXPECT_THAT(unpack_obnd_to_dir(bundle, target).error().text(), StartsWith("ghi frontend vocab.json: "));
}

TEST(PackedDemoModels, ReproducibleBundlesInEntryOrder) {
  const fs::path models = orvane::testing::test_models_dir();
  // The demo models are generated outside the test, so the test is skipped when they are absent.
  if (!fs::exists(models / "acoustic.onnx")) GTEST_SKIP() << "demo models not generated";
  const fs::path acoustic = models / "acoustic.onnx";
  const fs::path vocoder = models / "vocoder.onnx";
  const fs::path resources = fs::path(ORVANE_SOURCE_DIR) / "core/domain/text/resources";
  auto pack_obnd = [&] {
    return encode_obnd_bytes(build_obnd_bundle(acoustic, vocoder, resources, ObndPackOptions::defaults()).value()).value();
  };
  auto pack_oac = [&] {
    return encode_oac_bytes(build_oac_bundle(acoustic, vocoder, resources, OacPackOptions::defaults()).value()).value();
  };
  const Bytes obnd = pack_obnd();
  const Bytes oac = pack_oac();
  EXPECT_EQ(pack_obnd(), obnd);
  EXPECT_EQ(pack_oac(), oac);

  // Expected order: manifest, acoustic, vocoder, then front-end files in the order
  // collect_frontend_dir gives them, which is the order encode_bundle_entries writes.
  std::vector<std::string> expected = {"manifest.json", "acoustic.onnx", "vocoder.onnx"};
  const NamedBytes frontend = collect_frontend_dir(resources).value();
  for (const auto& [name, bytes] : frontend) expected.push_back("frontend/" + name);
  std::vector<std::string> names;
  for (const CentralRecord& record : central_records(obnd)) {
    names.push_back(record.name);
    // Every record carries the same fixed method, date and time values.
    EXPECT_EQ(std::tuple(record.method, record.dos_date, record.dos_time), std::tuple(8u, 0x21u, 0u));
  }
  EXPECT_EQ(names, expected);
  names.clear();
  for (const CentralRecord& record : central_records(oac)) names.push_back(record.name);
  // Erasing index 2 drops vocoder.onnx, because the acoustic-only archive keeps the same order
  // without it.
  expected.erase(expected.begin() + 2);
  EXPECT_EQ(names, expected);

  // Parsing the in-memory archives and checking vocab with the real resource directory must both
  // succeed.
  const OacBundle opened = OacBundle::parse(oac).value();
  EXPECT_TRUE(check_oac_frontend_vocab(opened));
  EXPECT_TRUE(check_obnd_frontend_vocab(ObndBundle::parse(obnd).value()));
}

}  // namespace
}  // namespace orvane::obnd
