/*
 * Checks the streaming sink and streamed synthesis through a callback that records every event it
 * gets. The sink tests push known runs of samples at 24000 Hz and check where the 240-sample
 * fade-in and the 480-sample hold-back show up in the deliveries and in the summary. The synthesis
 * tests compare a stream with the blocking synthesize result. They count model runs to show that
 * audio leaves before later chunks are inferred and that a stop ends the work, and they check the
 * refusals that come before any event.
 */
#include "core/application/engine/streaming.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/application/engine/inference.hpp"
#include "core/application/engine/synthesis.hpp"
#include "adapters/outbound/ort/test_models.hpp"

namespace orvane::engine {
namespace {

using testing::demo_engine;

// What a caller that keeps every event collects, with the answer it gives to each audio event.
struct Collected {
  std::vector<float> samples;
  std::vector<text::TimedUnit> units;
  std::vector<std::size_t> audio_sizes;
  std::vector<char> order;  // 'u' or 'a', in the order received
  std::size_t refuse_audio_event = SIZE_MAX;  // index of the audio event answered with stop

  // The lambda captures this, so a Collected must outlive every stream that uses its callback. A
  // refused audio event is recorded in audio_sizes and order, but its samples are not kept, so
  // samples holds only what was accepted.
  StreamCallback callback() {
    return [this](SynthStreamEvent event) {
      if (auto* units_event = std::get_if<StreamUnits>(&event)) {
        order.push_back('u');
        units.insert(units.end(), units_event->units.begin(), units_event->units.end());
        return StreamControl::go_on;
      }
      auto& audio = std::get<StreamAudio>(event);
      EXPECT_EQ(audio.sample_rate, 24000u);
      order.push_back('a');
      // audio_sizes.size() is the index of this audio event, because every audio event, refused or
      // not, adds one entry.
      if (audio_sizes.size() == refuse_audio_event) {
        audio_sizes.push_back(audio.samples.size());
        return StreamControl::stop;
      }
      audio_sizes.push_back(audio.samples.size());
      samples.insert(samples.end(), audio.samples.begin(), audio.samples.end());
      return StreamControl::go_on;
    };
  }
};

TEST(StreamSink, FadesInAcrossPushesAndHoldsBackTheFadeOut) {
  Collected collected;
  StreamSink sink = StreamSink::create(24000, collected.callback());
  // 10 ms and 20 ms at 24000 Hz are 240 and 480 samples.
  EXPECT_EQ(sink.fade_in_len, 240u);
  EXPECT_EQ(sink.hold_len, 480u);
  sink.push(std::vector<float>(100, 1.0f));  // within the hold-back: nothing yet
  EXPECT_TRUE(collected.audio_sizes.empty());
  // 10000 samples are now pending and all but the newest 480 go out, as one delivery of 9520.
  sink.push(std::vector<float>(9900, 1.0f));
  ASSERT_EQ(collected.audio_sizes, (std::vector<std::size_t>{9520}));
  EXPECT_EQ(collected.samples[0], 0.0f);
  // The fade-in rises linearly over samples 0 to 239, so on a run of ones sample 120 is 120/239
  // and sample 239 is already 1.
  EXPECT_FLOAT_EQ(collected.samples[120], 120.0f / 239.0f);
  EXPECT_EQ(collected.samples[239], 1.0f);
  EXPECT_EQ(collected.samples[240], 1.0f);
  const StreamSummary summary = std::move(sink).finish();
  ASSERT_EQ(collected.audio_sizes, (std::vector<std::size_t>{9520, 480}));
  EXPECT_EQ(collected.samples[9520], 1.0f);
  // The 480 held-back samples fall from 1 to 0 in steps of 1/479, so the one 240 into them is 1 −
  // 240/479.
  EXPECT_FLOAT_EQ(collected.samples[9520 + 240], 1.0f - 240.0f / 479.0f);
  EXPECT_EQ(collected.samples.back(), 0.0f);
  EXPECT_EQ(summary.chunks, 2u);
  // Both deliveries were accepted: 9520 + 480 = 10000 samples in 2 chunks.
  EXPECT_EQ(summary.samples, 10000u);
  EXPECT_EQ(summary.sample_rate, 24000u);
  EXPECT_FALSE(summary.cancelled);
}

TEST(StreamSink, KeepsStreamOrderAcrossPushesOfAnySize) {
  // Pushes shorter than, across and longer than the held-back part: every sample comes out
  // once, in order; only the ramps at both ends change values.
  Collected collected;
  StreamSink sink = StreamSink::create(24000, collected.callback());
  std::vector<float> pushed;
  for (std::size_t size : {100u, 300u, 50u, 1000u, 10u, 700u, 480u, 1u}) {
    std::vector<float> part(size);
    // Each value is the sample's position in the stream (samples pushed before plus its offset in
    // this part), so a lost, repeated or reordered sample would show in the comparison below.
    for (float& x : part) x = static_cast<float>(pushed.size() + (&x - part.data()));
    pushed.insert(pushed.end(), part.begin(), part.end());
    sink.push(part);
  }
  const StreamSummary summary = std::move(sink).finish();
  ASSERT_EQ(collected.samples.size(), pushed.size());
  EXPECT_EQ(summary.samples, pushed.size());
  // Only the samples outside the first 240 and the last 480 keep their pushed values.
  for (std::size_t i = 240; i + 480 < pushed.size(); ++i) ASSERT_EQ(collected.samples[i], pushed[i]) << i;
  EXPECT_EQ(collected.audio_sizes.back(), 480u);
}

TEST(StreamSink, AShortStreamComesWholeAtTheEndWithOnlyTheFadeOut) {
  Collected collected;
  StreamSink sink = StreamSink::create(24000, collected.callback());
  // 300 samples are fewer than the 480 held back, so the whole run waits for finish.
  sink.push(std::vector<float>(300, 1.0f));
  EXPECT_TRUE(collected.audio_sizes.empty());
  const StreamSummary summary = std::move(sink).finish();
  ASSERT_EQ(collected.audio_sizes, (std::vector<std::size_t>{300}));
  // The stream never grew past the hold-back, and its first sample comes out unfaded; only the
  // fade-out ramp touches it.
  EXPECT_EQ(collected.samples.front(), 1.0f);
  EXPECT_EQ(collected.samples.back(), 0.0f);
  EXPECT_EQ(summary.chunks, 1u);
  EXPECT_EQ(summary.samples, 300u);
}

TEST(StreamSink, ARefusedPushStopsDeliveryAndCountsTheHeldBackSamples) {
  Collected collected;
  collected.refuse_audio_event = 0;
  StreamSink sink = StreamSink::create(24000, collected.callback());
  // The first delivery, of 4520 samples, is answered with stop, and the sink keeps its newest 480.
  sink.push(std::vector<float>(5000, 1.0f));
  EXPECT_TRUE(sink.stopped);
  // After the stop this push reaches neither the callback nor the sample count.
  sink.push(std::vector<float>(5000, 1.0f));
  const StreamSummary summary = std::move(sink).finish();
  EXPECT_EQ(collected.audio_sizes.size(), 1u);
  EXPECT_EQ(summary.chunks, 0u);
  // No delivery was accepted, so the count is only the 480 held back at the stop.
  EXPECT_EQ(summary.samples, 480u);
  EXPECT_TRUE(summary.cancelled);
}

TEST(StreamSink, ARefusedFinalDeliveryIsCancelledWithoutCountingIt) {
  Collected collected;
  collected.refuse_audio_event = 1;
  StreamSink sink = StreamSink::create(24000, collected.callback());
  // 520 samples go out and are accepted; finish's 480 are refused and so are left out of the
  // count.
  sink.push(std::vector<float>(1000, 1.0f));
  const StreamSummary summary = std::move(sink).finish();
  EXPECT_EQ(summary.chunks, 1u);
  EXPECT_EQ(summary.samples, 520u);
  EXPECT_TRUE(summary.cancelled);
}

const std::string three_chunk_text = "xin chào các bạn. hôm nay trời đẹp, chúng ta đi chơi!";

SynthOptions three_chunk_options() {
  SynthOptions options = SynthOptions::defaults();
  // At 20 characters at most, the sample text is cut at its '.' and ',' into three chunks.
  options.max_chars = 20;
  return options;
}

TEST(SynthesizeStream, CollectsToTheBlockingResult) {
  struct Case {
    std::string text;
    std::string order;  // 'u' units, 'a' audio, as received
  };
  const std::vector<Case> cases{
      // Chunk audio, then its pause, each beyond the hold-back; every chunk's units before its audio.
      {three_chunk_text, "uaauaauaa"},
      // 330 digits read as one number give more tokens than the acoustic model reads at once:
      // the chunk goes out in two pieces without a pause between them.
      {"xin chào các bạn. " + std::string(330, '7') + ".", "uaauauaa"},
  };
  // In both orders the final 'a' is finish's delivery of the held-back samples, because no pause
  // follows the last chunk. In the second case the long chunk sends units before each of its two
  // pieces.
  for (const Case& c : cases) {
    const auto blocking = synthesize(demo_engine(), c.text, three_chunk_options());
    ASSERT_TRUE(blocking.has_value()) << blocking.error().text();
    Collected collected;
    const auto summary = synthesize_stream(demo_engine(), c.text, three_chunk_options(), collected.callback());
    ASSERT_TRUE(summary.has_value()) << summary.error().text();
    EXPECT_FALSE(summary->cancelled);
    EXPECT_EQ(summary->sample_rate, 24000u);
    EXPECT_EQ(summary->samples, blocking->samples.size());
    EXPECT_EQ(summary->chunks, collected.audio_sizes.size());
    // Both carry the same 10 ms fade-in and 20 ms fade-out, so the signals agree sample for sample.
    ASSERT_EQ(collected.samples.size(), blocking->samples.size());
    for (std::size_t i = 0; i < collected.samples.size(); ++i) {
      ASSERT_NEAR(collected.samples[i], blocking->samples[i], 1e-6f) << i;
    }
    ASSERT_TRUE(blocking->karaoke.has_value());
    // The units of all StreamUnits events, joined, equal the blocking karaoke units, because
    // stream units are already placed from the start of the stream.
    EXPECT_EQ(collected.units, blocking->karaoke->units);
    EXPECT_EQ(std::string(collected.order.begin(), collected.order.end()), c.order);
  }
}

TEST(SynthesizeStream, DeliversTheFirstAudioBeforeTheSecondChunkIsInferred) {
  std::uint64_t runs_at_first_audio = 0;
  const std::uint64_t runs_before = runtime_run_stats().runs;
  const auto summary = synthesize_stream(demo_engine(), three_chunk_text, three_chunk_options(),
                                         [&](const SynthStreamEvent& event) {
                                           if (std::holds_alternative<StreamAudio>(event) && runs_at_first_audio == 0) {
                                             // Only the first audio event sets it. The difference
                                             // from runs_before counts the model runs this stream
                                             // has made so far.
                                             runs_at_first_audio = runtime_run_stats().runs - runs_before;
                                           }
                                           return StreamControl::go_on;
                                         });
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(runs_at_first_audio, 2u);  // the first chunk's acoustic and vocoder runs only
  // Three chunks, each with one acoustic run and one vocoder run.
  EXPECT_EQ(runtime_run_stats().runs - runs_before, 6u);
}

TEST(SynthesizeStream, AStopEndsTheStreamWithinTheChunk) {
  // Refusing the first audio event (chunk 1's audio), then the second (the pause after it).
  for (std::size_t refused : {0u, 1u}) {
    Collected collected;
    collected.refuse_audio_event = refused;
    const std::uint64_t runs_before = runtime_run_stats().runs;
    const auto summary = synthesize_stream(demo_engine(), three_chunk_text, three_chunk_options(), collected.callback());
    ASSERT_TRUE(summary.has_value()) << summary.error().text();
    EXPECT_TRUE(summary->cancelled);
    EXPECT_EQ(runtime_run_stats().runs - runs_before, 2u) << "no chunk after the stop is synthesized";
    EXPECT_EQ(collected.audio_sizes.size(), refused + 1) << "nothing reaches the callback after a stop";
    EXPECT_EQ(summary->chunks, refused);
    // The refused event's samples are not in collected.samples, and the summary counts the
    // accepted samples plus the 480 held back at the stop.
    EXPECT_EQ(summary->samples, collected.samples.size() + 480);
    // The stream ends on the refused audio event; no units of a later chunk follow it.
    EXPECT_EQ(collected.order.back(), 'a');
  }
}

TEST(SynthesizeStream, AModelWithoutSlotDurationsSendsNoUnits) {
  Collected collected;
  const auto summary =
      synthesize_stream(testing::no_timings_engine(), three_chunk_text, three_chunk_options(), collected.callback());
  ASSERT_TRUE(summary.has_value()) << summary.error().text();
  EXPECT_TRUE(collected.units.empty());
  // Without slot durations no StreamUnits event is sent at all, not even an empty one.
  EXPECT_EQ(std::count(collected.order.begin(), collected.order.end(), 'u'), 0);
  EXPECT_GT(summary->samples, 0u);
}

TEST(SynthesizeStream, RefusesPeakNormalisationAndBadTextsBeforeAnyEvent) {
  struct Case {
    std::string text;
    bool peak_normalize;
    std::size_t max_chars;
    std::string message;
  };
  const std::vector<Case> cases{
      {"", true, 300, "peak_normalize chưa hỗ trợ streaming"},
      {"xin chào", true, 300, "peak_normalize chưa hỗ trợ streaming"},
      {"  ", false, 300, "Không có nội dung để đọc"},
      {"xin chào", false, 0, "max_chars phải > 0"},
  };
  // The first two cases show that peak normalisation is refused before the text is examined, even
  // when the text is empty. order stays empty because no refusal lets any event reach the
  // callback.
  for (const Case& c : cases) {
    SynthOptions options = SynthOptions::defaults();
    options.peak_normalize = c.peak_normalize;
    options.max_chars = c.max_chars;
    Collected collected;
    const auto summary = synthesize_stream(demo_engine(), c.text, options, collected.callback());
    ASSERT_FALSE(summary.has_value());
    EXPECT_EQ(summary.error().text(), c.message);
    EXPECT_TRUE(collected.order.empty());
  }
}

TEST(SynthesizeStream, AChunkWithoutTokensStillGivesItsPause) {
  SynthOptions options = SynthOptions::defaults();
  options.max_chars = 10;
  Collected collected;
  // At 10 characters at most, the text is cut into "xin chào.", "..." and "xin chào.".
  const auto summary = synthesize_stream(demo_engine(), "xin chào. ... xin chào.", options, collected.callback());
  ASSERT_TRUE(summary.has_value()) << summary.error().text();
  const auto chunk = synthesize_chunk(demo_engine(), options, "xin chào.", 0);
  ASSERT_TRUE(chunk.has_value());
  // Chunk, its pause, no audio for "..." but its pause, then the chunk again.
  EXPECT_EQ(summary->samples, 2 * chunk->samples.size() + 3600 + 3600);
  // The second spoken chunk starts after the first chunk and both 3600-sample pauses (0.15 s each
  // at 24000 Hz), so synthesize_chunk started there gives its units at the same times.
  const auto again = synthesize_chunk(demo_engine(), options, "xin chào.", chunk->samples.size() + 7200);
  ASSERT_TRUE(again.has_value());
  ASSERT_EQ(collected.units.size(), 2 * chunk->units.size());
  EXPECT_EQ(std::vector<text::TimedUnit>(collected.units.begin() + chunk->units.size(), collected.units.end()),
            again->units);
}

}  // namespace
}  // namespace orvane::engine
