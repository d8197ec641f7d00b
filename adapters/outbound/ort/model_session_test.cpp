/*
 * Tests loading, hashing and running of the model pair against test models on disk. load_demo_pair
 * loads the demo acoustic and vocoder files or aborts, and most tests start from it. Variant
 * indexes supply broken or accepted pairs, each listed with the step it should fail at and its
 * expected message. Temporary files carry the process id under the system temp directory and are
 * removed by the test that made them. The runtime log level is set through the environment before
 * any test runs, and the log-hook test depends on that.
 */
#include "adapters/outbound/ort/model_session.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/common/digest.hpp"
#include "adapters/outbound/ort/test_models.hpp"
#include "core/common/json_reader.hpp"
#include "core/domain/text/vocab.hpp"

namespace orvane::ort {
namespace {

namespace fs = std::filesystem;

// The runtime reads its threshold once, when the environment is created: every test of this
// program runs with verbose runtime messages, so the log hook has something to carry.
[[maybe_unused]] const bool verbose_runtime_log = [] { return ::setenv("ORT_LOG", "verbose", 1) == 0; }();

using namespace orvane::testing;

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}


// Turns success and failure into one string so each can be compared directly; "(loaded)" marks
// success.
std::string error_text(const Result<Engine>& engine) { return engine ? "(loaded)" : engine.error().text(); }

// Records the failure and then aborts, since every caller needs a real engine to go on.
Engine load_demo_pair() {
  auto engine = load_engine_from_files(test_models_dir() / "acoustic.onnx", test_models_dir() / "vocoder.onnx");
  if (!engine) {
    ADD_FAILURE() << engine.error().text();
    std::abort();
  }
  return std::move(*engine);
}

// The pid in the name keeps concurrent test processes apart. The stream is a temporary closed at
// the end of the statement, so the file is complete when the path is returned.
fs::path temporary_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const fs::path path = fs::temp_directory_path() / ("orvane-ort-" + std::to_string(::getpid()) + "-" + name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Besides the info fields, this checks that both sessions carry the same info as the engine and
// that the inputs and outputs appear in their declared order.
TEST(ModelLoading, DemoPairSatisfiesTheContract) {
  const Engine engine = load_demo_pair();
  const ModelInfo& info = engine.info;
  EXPECT_EQ(info.arch, "v2_slot5");
  EXPECT_EQ(info.vocab_hash, text::compute_vocab_hash());
  EXPECT_EQ(info.vocab_version, text::builtin_vocab_version());
  EXPECT_EQ(info.acoustic_sha256, sha256_hex(read_bytes(test_models_dir() / "acoustic.onnx")));
  EXPECT_EQ(info.vocoder_sha256, sha256_hex(read_bytes(test_models_dir() / "vocoder.onnx")));
  EXPECT_EQ(info.runtime_build, onnxruntime_build_info());
  EXPECT_FALSE(info.runtime_build.empty());
  EXPECT_EQ(info.n_mels, 100u);
  EXPECT_EQ(info.n_fft, 1024u);
  EXPECT_EQ(info.hop_length, 256u);
  EXPECT_EQ(info.sample_rate, 24000u);
  EXPECT_EQ(info.acoustic_metadata.at("arch"), "v2_slot5");
  EXPECT_EQ(engine.acoustic_session.info, info);
  EXPECT_EQ(engine.vocoder_session.info, info);
  EXPECT_EQ(engine.acoustic_session.input_names, (std::vector<std::string>{"features", "speed", "gate"}));
  EXPECT_EQ(engine.acoustic_session.output_names,
            (std::vector<std::string>{"mel", "slot_durations", "durations"}));
  EXPECT_EQ(engine.vocoder_session.input_names, (std::vector<std::string>{"mel"}));
  EXPECT_EQ(engine.vocoder_session.output_names, (std::vector<std::string>{"spec_real", "spec_imag"}));
}

// The bytes route has to give identical info, including both digests, even though the files route
// hashes from disk.
TEST(ModelLoading, FilesAndBytesGiveTheSameInfo) {
  const Engine from_files = load_demo_pair();
  const auto acoustic = read_bytes(test_models_dir() / "acoustic.onnx");
  const auto vocoder = read_bytes(test_models_dir() / "vocoder.onnx");
  auto from_bytes = load_engine_from_bytes(acoustic, vocoder);
  ASSERT_TRUE(from_bytes) << from_bytes.error().text();
  EXPECT_EQ(from_bytes->info, from_files.info);
  // One environment, two independent pairs of sessions.
  EXPECT_EQ(from_bytes->acoustic_session.environment.get(), from_files.acoustic_session.environment.get());
  EXPECT_NE(from_bytes->acoustic_session.session.get(), from_files.acoustic_session.session.get());
}

// Every load-time contract and input/output message, each through a real model pair, loaded
// both from files and from bytes. Variants that fail only while synthesizing must load.
TEST(ModelLoading, BrokenVariantsGiveTheirMessages) {
  // Every variant is loaded by both routes. Those not meant to fail at load must load, and load
  // failures must give the listed message from both routes.
  const VariantIndex index = read_variant_index("broken");
  ASSERT_FALSE(index.variants.empty());
  std::size_t load_failures = 0;
  for (const auto& [name, variant] : index.variants) {
    SCOPED_TRACE(name);
    const fs::path acoustic = test_models_dir() / variant.acoustic;
    const fs::path vocoder = test_models_dir() / variant.vocoder;
    const auto from_files = load_engine_from_files(acoustic, vocoder);
    const auto from_bytes = load_engine_from_bytes(read_bytes(acoustic), read_bytes(vocoder));
    if (variant.fails_at != "load") {
      EXPECT_TRUE(from_files) << error_text(from_files);
      EXPECT_TRUE(from_bytes) << error_text(from_bytes);
      continue;
    }
    ++load_failures;
    ASSERT_TRUE(variant.message.has_value());
    EXPECT_EQ(error_text(from_files), *variant.message);
    EXPECT_EQ(error_text(from_bytes), *variant.message);
  }
  // Guards against an index with no load-failure variants, which would otherwise pass without
  // checking any message.
  EXPECT_GT(load_failures, 0u);
}

// Each accepted variant must load and end up with the default audio numbers; a missing vocab
// version becomes an empty string.
TEST(ModelLoading, AcceptedVariantsLoadWithDefaults) {
  const VariantIndex index = read_variant_index("accepted");
  ASSERT_FALSE(index.variants.empty());
  for (const auto& [name, variant] : index.variants) {
    SCOPED_TRACE(name);
    auto engine = load_engine_from_files(test_models_dir() / variant.acoustic, test_models_dir() / variant.vocoder);
    ASSERT_TRUE(engine) << engine.error().text();
    // Unparsable or absent numbers fall back to the defaults; the vocoder gives the FFT numbers.
    EXPECT_EQ(engine->info.sample_rate, 24000u);
    EXPECT_EQ(engine->info.n_mels, 100u);
    EXPECT_EQ(engine->info.n_fft, 1024u);
    EXPECT_EQ(engine->info.hop_length, 256u);
    if (name == "acoustic_vocab_version_missing") {
      EXPECT_EQ(engine->info.vocab_version, "");
    }
  }
}

// The messages of the session steps themselves: missing and unreadable model files or bytes.
TEST(ModelLoading, SessionStepMessages) {
  const fs::path good_acoustic = test_models_dir() / "acoustic.onnx";
  const fs::path good_vocoder = test_models_dir() / "vocoder.onnx";
  // Bytes that are not a model, written to disk to test the file route and used directly for the
  // bytes route.
  const std::vector<std::uint8_t> garbage{'n', 'o', 't', ' ', 'o', 'n', 'n', 'x'};
  const fs::path garbage_file = temporary_file("garbage.onnx", garbage);
  const fs::path missing = test_models_dir() / "missing.onnx";

  // A missing acoustic model stops the load before the vocoder is looked at.
  EXPECT_EQ(error_text(load_engine_from_files(missing, missing)),
            "nạp acoustic " + missing.string() + ": file does not exist");
  // With a good acoustic model, the failure names the vocoder role and its path.
  EXPECT_EQ(error_text(load_engine_from_files(good_acoustic, missing)),
            "nạp vocoder " + missing.string() + ": file does not exist");
  // The runtime's own message follows the prefix, so only the prefix is checked.
  EXPECT_TRUE(error_text(load_engine_from_files(garbage_file, good_vocoder))
                  .starts_with("nạp acoustic " + garbage_file.string() + ": "));
  EXPECT_TRUE(error_text(load_engine_from_files(good_acoustic, garbage_file))
                  .starts_with("nạp vocoder " + garbage_file.string() + ": "));
  const auto good_acoustic_bytes = read_bytes(good_acoustic);
  const auto good_vocoder_bytes = read_bytes(good_vocoder);
  EXPECT_TRUE(error_text(load_engine_from_bytes(garbage, good_vocoder_bytes)).starts_with("nạp acoustic từ bytes: "));
  // An empty span for the vocoder is rejected by the runtime under the bytes prefix.
  EXPECT_TRUE(error_text(load_engine_from_bytes(good_acoustic_bytes, {})).starts_with("nạp vocoder từ bytes: "));
  fs::remove(garbage_file);
}

TEST(ModelFileDigest, HashedThroughTheBufferAndReportsOpenAndReadErrors) {
  // Spans three reads of the 1 MiB buffer.
  std::vector<std::uint8_t> bytes((2u << 20) + 123);
  // A varying byte pattern, so a digest that dropped or repeated part of a buffer would not match.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
  const fs::path file = temporary_file("digest.bin", bytes);
  auto digest = sha256_file_hex(file);
  ASSERT_TRUE(digest) << digest.error().text();
  // Hashing from disk must match both in-memory hashers over the same bytes.
  EXPECT_EQ(*digest, sha256_hex(bytes));
  EXPECT_EQ(*digest, hash_model_bytes(bytes));
  fs::remove(file);

  // A missing file fails at open; the directory below opens read-only but fails on read, so it
  // gets the read prefix.
  const fs::path missing = fs::temp_directory_path() / "orvane-ort-no-such-file";
  EXPECT_EQ(sha256_file_hex(missing).error().text(), "mở " + missing.string() + ": No such file or directory");
  const fs::path folder = fs::temp_directory_path();
  EXPECT_EQ(sha256_file_hex(folder).error().text(), "đọc " + folder.string() + ": Is a directory");
  // Empty input is hashed rather than refused.
  EXPECT_EQ(hash_model_bytes({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(SessionRun, DemoPairRunsByPositionAndReadsTypedOutputs) {
  const Engine engine = load_demo_pair();
  // Fourteen values for shape [1, 2, 7]; speed and gate are single values of shape [1].
  const std::vector<std::int64_t> features{1, 0, 0, 0, 0, 1, 0, 2, 0, 3, 1, 2, 3, 2};
  const std::vector<std::int64_t> features_shape{1, 2, 7};
  const std::vector<float> one{1.0f};
  const std::vector<float> gate{0.5f};
  const std::vector<std::int64_t> scalar_shape{1};
  auto features_tensor = make_int64_tensor(features_shape, features);
  auto speed_tensor = make_float_tensor(scalar_shape, one);
  auto gate_tensor = make_float_tensor(scalar_shape, gate);
  ASSERT_TRUE(features_tensor && speed_tensor && gate_tensor);
  std::vector<Tensor> inputs;
  inputs.push_back(std::move(*features_tensor));
  inputs.push_back(std::move(*speed_tensor));
  inputs.push_back(std::move(*gate_tensor));
  auto outputs = run_session(engine.acoustic_session, inputs);
  ASSERT_TRUE(outputs) << outputs.error().text();
  EXPECT_EQ(outputs->find("absent"), nullptr);
  const OrtValue* mel_value = outputs->find("mel");
  ASSERT_NE(mel_value, nullptr);
  auto mel = read_float_tensor(*mel_value);
  ASSERT_TRUE(mel) << mel.error().text();
  ASSERT_EQ(mel->shape.size(), 3u);
  EXPECT_EQ(mel->shape[0], 1);
  EXPECT_EQ(mel->shape[2], 100);
  // The mel output is [1, frames, 100], so it holds frames times 100 values.
  EXPECT_EQ(mel->values.size(), static_cast<std::size_t>(mel->shape[1] * 100));
  auto slots = read_int64_tensor(*outputs->find("slot_durations"));
  ASSERT_TRUE(slots) << slots.error().text();
  // The test expects 11 slot-duration values for this input.
  EXPECT_EQ(slots->values.size(), 1u + 5u * 2u);
  // The element type is checked before any value is read.
  EXPECT_EQ(read_int64_tensor(*mel_value).error().text(), "tensor of float where int64 is expected");
  EXPECT_EQ(read_float_tensor(*outputs->find("durations")).error().text(), "tensor of int64 where float is expected");

  // The mel values are copied into a new tensor for the vocoder, keeping the acoustic outputs
  // untouched.
  auto vocoder_mel = make_float_tensor(mel->shape, mel->values);
  ASSERT_TRUE(vocoder_mel) << vocoder_mel.error().text();
  std::vector<Tensor> vocoder_inputs;
  vocoder_inputs.push_back(std::move(*vocoder_mel));
  auto spectrum = run_session(engine.vocoder_session, vocoder_inputs);
  ASSERT_TRUE(spectrum) << spectrum.error().text();
  auto real = read_float_tensor(*spectrum->find("spec_real"));
  ASSERT_TRUE(real) << real.error().text();
  // The vocoder output keeps the frame count of the mel as its last dimension, with 513 rows.
  EXPECT_EQ(real->shape, (std::vector<std::int64_t>{1, 513, mel->shape[1]}));
  // The borrowed view shows the same shape and values, in the output's own memory.
  auto real_view = view_float_tensor(*spectrum->find("spec_real"));
  ASSERT_TRUE(real_view) << real_view.error().text();
  EXPECT_EQ(real_view->shape, real->shape);
  EXPECT_TRUE(std::ranges::equal(real_view->values, real->values));
  // The copy lives in its own vector, so its data pointer must differ from the borrowed one.
  EXPECT_NE(real_view->values.data(), real->values.data());
  EXPECT_EQ(view_float_tensor(*outputs->find("durations")).error().text(), "tensor of int64 where float is expected");
}

TEST(SessionRun, TensorAndRunErrors) {
  const Engine engine = load_demo_pair();
  const std::vector<std::int64_t> shape{1, 2, 7};
  const std::vector<std::int64_t> too_few(13, 0);
  EXPECT_EQ(make_int64_tensor(shape, too_few).error().text(), "shape [1, 2, 7] holds 14 values, 13 given");
  const std::vector<std::int64_t> negative{1, -1};
  EXPECT_EQ(make_float_tensor(negative, {}).error().text(), "shape [1, -1] has a negative dimension");
  // A zero-size dimension is allowed and needs no values.
  auto empty = make_float_tensor(std::vector<std::int64_t>{1, 0, 100}, {});
  ASSERT_TRUE(empty) << empty.error().text();
  // A float tensor where the model wants int64 features: the runtime's own message.
  std::vector<Tensor> wrong;
  wrong.push_back(std::move(*empty));
  auto ran = run_session(engine.acoustic_session, wrong);
  ASSERT_FALSE(ran);
  EXPECT_FALSE(ran.error().text().empty());
  // Four default Tensors hold no values, and the count check refuses them before the runtime sees
  // them.
  std::vector<Tensor> too_many(4);
  EXPECT_EQ(run_session(engine.acoustic_session, too_many).error().text(), "the model takes 3 inputs, 4 given");
}

TEST(WritableFloatTensor, HoldsWhatIsWrittenInPlace) {
  ASSERT_TRUE(onnxruntime_environment());  // tensors are made by the loaded runtime
  const std::vector<std::int64_t> shape{1, 2, 3};
  auto tensor = make_writable_float_tensor(shape);
  ASSERT_TRUE(tensor) << tensor.error().text();
  ASSERT_EQ(tensor->values.size(), 6u);
  // Writes go straight into the tensor's storage through the span, and reading the tensor back
  // must return them.
  for (std::size_t i = 0; i < 6; ++i) tensor->values[i] = 0.5f * static_cast<float>(i);
  auto read = read_float_tensor(*tensor->tensor.value);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->shape, shape);
  EXPECT_EQ(read->values, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f}));

  // A zero-size dimension gives an empty span, not an error.
  auto empty = make_writable_float_tensor(std::vector<std::int64_t>{1, 0, 100});
  ASSERT_TRUE(empty) << empty.error().text();
  EXPECT_TRUE(empty->values.empty());
  EXPECT_EQ(make_writable_float_tensor(std::vector<std::int64_t>{1, -1}).error().text(),
            "shape [1, -1] has a negative dimension");
}

TEST(RuntimeLogHook, CarriesTheRuntimeMessages) {
  std::mutex mutex;
  std::size_t messages = 0;
  // The counter is guarded by a mutex and read under it only after the hook has been cleared.
  set_runtime_log_hook([&](LogSeverity, std::string_view, std::string_view message) {
    std::lock_guard lock(mutex);
    if (!message.empty()) ++messages;
  });
  { const Engine engine = load_demo_pair(); }
  // Passing nullptr removes the hook, so later tests do not call into this test's locals.
  set_runtime_log_hook(nullptr);
  std::lock_guard lock(mutex);
  EXPECT_GT(messages, 0u);
}

}  // namespace
}  // namespace orvane::ort
