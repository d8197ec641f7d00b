/*
 * Tests the two model runs and the per-thread runtime counters against test models: demo_engine
 * for the normal path, no_timings_engine for a model without timing outputs, and an index of
 * broken variants that must fail during synthesis. rows_of turns words into feature rows through
 * the same encode_tokens the synthesis uses. The counter test reads runtime_run_stats before and
 * after one acoustic and one vocoder run on the same thread.
 */
#include "core/application/engine/inference.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/application/engine/options.hpp"
#include "core/application/engine/streaming.hpp"
#include "core/application/engine/synthesis.hpp"
#include "adapters/outbound/ort/test_models.hpp"
#include "core/common/json_reader.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::engine {
namespace {

using testing::demo_engine;
using testing::engine_for;
using testing::expect_variant_message;
using testing::test_models_dir;

// Each word must parse as one syllable; the rows come from the built-in vocabulary, one per word.
std::vector<text::FeatureRow> rows_of(std::initializer_list<const char*> words) {
  std::vector<text::SyllableToken> tokens;
  for (const char* word : words) tokens.push_back(text::parse_syllable(word).value());
  return encode_tokens(tokens);
}

// Every model that loads but cannot synthesize fails with its own message, blocking or streamed.
TEST(BrokenModels, FailAtSynthesisWithTheirMessage) {
  const auto index = testing::read_variant_index("broken");
  int checked = 0;
  for (const auto& [name, variant] : index.variants) {
    // Variants marked to fail at another stage are left out here.
    if (variant.fails_at != "synthesis") continue;
    ++checked;
    const ort::Engine& engine = engine_for(variant.acoustic, variant.vocoder);
    const auto blocking = synthesize(engine, "xin chào các bạn", SynthOptions::defaults());
    ASSERT_FALSE(blocking.has_value()) << name;
    expect_variant_message(blocking.error(), variant, name);

    // The streamed run must fail with the same message as the blocking one and hand no event to
    // the callback before the error.
    int events = 0;
    const auto streamed = synthesize_stream(engine, "xin chào các bạn", SynthOptions::defaults(),
                                            [&](SynthStreamEvent) {
                                              ++events;
                                              return StreamControl::go_on;
                                            });
    ASSERT_FALSE(streamed.has_value()) << name;
    expect_variant_message(streamed.error(), variant, name);
    EXPECT_EQ(events, 0) << name;
  }
  // The floor keeps the test from passing when the index loses entries and the loop checks
  // nothing.
  EXPECT_GE(checked, 17);
}

TEST(RunAcoustic, RefusesAnEmptyChunk) {
  const auto output = run_acoustic(demo_engine(), {}, 1.0f, 0.5f);
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error().text(), "không có âm tiết");
}

TEST(RunAcoustic, GivesTheMelGridAndOptionalOutputs) {
  const auto rows = rows_of({"xin", "chào"});
  const auto output = run_acoustic(demo_engine(), rows, 1.0f, 0.5f);
  ASSERT_TRUE(output.has_value()) << output.error().text();
  EXPECT_EQ(output->n_mels, 100u);
  EXPECT_GT(output->frames, 1u);
  EXPECT_EQ(output->mel.size(), output->frames * output->n_mels);
  ASSERT_TRUE(output->slot_durations.has_value());
  // Two rows give 1 + 5 × 2 = 11 slot durations.
  EXPECT_EQ(output->slot_durations->size(), 1 + 5 * rows.size());
  EXPECT_TRUE(output->durations.has_value());

  const auto without = run_acoustic(testing::no_timings_engine(), rows, 1.0f, 0.5f);
  ASSERT_TRUE(without.has_value()) << without.error().text();
  EXPECT_FALSE(without->slot_durations.has_value());
  EXPECT_FALSE(without->durations.has_value());
}

TEST(RunVocoder, GivesHopLengthSamplesPerFrameAfterTheFirst) {
  const auto acoustic = run_acoustic(demo_engine(), rows_of({"xin", "chào"}), 1.0f, 0.5f);
  ASSERT_TRUE(acoustic.has_value()) << acoustic.error().text();
  const auto samples = run_vocoder(demo_engine(), *acoustic, 1.5f);
  ASSERT_TRUE(samples.has_value()) << samples.error().text();
  // With the demo's 256 samples per frame, 10 frames would give 256 × 9 = 2304 samples.
  EXPECT_EQ(samples->size(), 256 * (acoustic->frames - 1));
}

TEST(RunVocoder, RefusesAGridWhoseSizeDisagreesWithItsShape) {
  // Three frames of 100 mels need 300 floats; 299 must be refused by the size check.
  const std::vector<float> grid(299, 0.0f);
  AcousticOutput output;
  output.frames = 3;
  output.n_mels = 100;
  output.mel = grid;
  const auto samples = run_vocoder(demo_engine(), output, 1.5f);
  ASSERT_FALSE(samples.has_value());
  EXPECT_EQ(samples.error().text(), mel_length_error_message());
}

TEST(RuntimeRunStats, CountsEverySessionRun) {
  const RuntimeRunStats before = runtime_run_stats();
  const auto acoustic = run_acoustic(demo_engine(), rows_of({"xin"}), 1.0f, 0.5f);
  ASSERT_TRUE(acoustic.has_value());
  // An alpha of 0 still runs the vocoder, so the two calls add exactly two session runs on this
  // thread.
  ASSERT_TRUE(run_vocoder(demo_engine(), *acoustic, 0.0f).has_value());
  const RuntimeRunStats after = runtime_run_stats();
  EXPECT_EQ(after.runs - before.runs, 2u);
  EXPECT_GT(after.run_time, before.run_time);
}

}  // namespace
}  // namespace orvane::engine
