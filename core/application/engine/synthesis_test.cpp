#include "core/application/engine/synthesis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/application/engine/inference.hpp"
#include "core/application/engine/streaming.hpp"
#include "adapters/outbound/ort/test_models.hpp"
#include "core/domain/audio/wav.hpp"

namespace orvane::engine {
namespace {

using testing::demo_engine;

text::SyllableToken token(std::string word) {
  text::SyllableToken t;
  t.text = std::move(word);
  t.normalized = t.text;
  return t;
}

TEST(BuildTimedUnits, PlacesTokensByTheirSlotFrames) {
  const std::vector<text::SyllableToken> tokens{token("xin")};
  const std::vector<std::int64_t> slots{10, 5, 5, 10, 10, 20};
  const auto units = build_timed_units(tokens, slots, 256, 24000, 25600, 0);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].text, "xin");
  EXPECT_EQ(units[0].start_ms, 106u);  // sample 2560
  EXPECT_EQ(units[0].end_ms, 426u);    // sample 10240
  EXPECT_EQ(units[0].kind, text::TimedUnitKind::syllable);
}

TEST(BuildTimedUnits, CountsFromTheChunkStartAndSkipsTheGaps) {
  text::SyllableToken second = token("");
  second.normalized = "chào";
  second.punctuation = ".";
  second.sentence_end = true;
  second.phrase_end = true;
  const std::vector<text::SyllableToken> tokens{token("xin"), second};
  // Lead-in 2; "xin" 4 frames then a gap of 3; "chào" 4 frames then a gap of 1.
  const std::vector<std::int64_t> slots{2, 1, 1, 1, 1, 3, 1, 1, 1, 1, 1};
  const auto units = build_timed_units(tokens, slots, 100, 1000, 100000, 5000);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].start_ms, 5200u);
  EXPECT_EQ(units[0].end_ms, 5600u);
  EXPECT_EQ(units[1].text, "chào");
  EXPECT_EQ(units[1].start_ms, 5900u);
  EXPECT_EQ(units[1].end_ms, 6300u);
  EXPECT_EQ(units[1].punctuation, ".");
  EXPECT_TRUE(units[1].sentence_end);
  EXPECT_TRUE(units[1].phrase_end);
}

TEST(BuildTimedUnits, ClampsToTheChunkEndAndDropsWhatStartsAfterIt) {
  const std::vector<text::SyllableToken> tokens{token("a"), token("b"), token("c")};
  // At 100 samples a frame the chunk of 650 samples ends inside "b"; "c" starts after it.
  const std::vector<std::int64_t> slots{0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0};
  const auto units = build_timed_units(tokens, slots, 100, 1000, 650, 0);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].end_ms, 400u);
  EXPECT_EQ(units[1].start_ms, 400u);
  EXPECT_EQ(units[1].end_ms, 650u);
}

// A later part of a written word read as several tokens.
text::SyllableToken part_of(std::string word, std::optional<std::string> punctuation = std::nullopt) {
  text::SyllableToken t = token(std::move(word));
  t.continues_word = true;
  t.punctuation = std::move(punctuation);
  return t;
}

TEST(BuildTimedUnits, TheTokensOfOneWrittenWordMakeOneUnit) {
  text::SyllableToken last_part = part_of("XYZ", ",");
  last_part.phrase_end = true;
  text::SyllableToken opened = token("XYZ");
  opened.punctuation = "(";
  struct Case {
    const char* name;
    std::vector<text::SyllableToken> tokens;
    std::vector<std::string> expected;  // text, punctuation and span of every unit
    std::uint64_t chunk_samples = 100000;
  };
  // Every token sounds 4 frames of 100 ms and is followed by a gap of 1 frame.
  const Case cases[] = {
      {"a spelled word: first start, last end, last flags",
       {token("cổng"), token("XYZ"), part_of("XYZ"), last_part, token("mới")},
       {"cổng 0-400", "XYZ, 500-1900 phrase", "mới 2000-2400"}},
      {"two equal words written in a row stay two",
       {token("XYZ"), part_of("XYZ"), token("XYZ"), part_of("XYZ")},
       {"XYZ 0-900", "XYZ 1000-1900"}},
      {"table readings and syllables keep one unit each",
       {token("diu"), token("ét"), token("bi")},
       {"diu 0-400", "ét 500-900", "bi 1000-1400"}},
      {"marks of every part stay, in order",
       {opened, part_of("XYZ"), part_of("XYZ", ")")},
       {"XYZ() 0-1400"}},
      {"a word that the chunk end cuts ends there",
       {token("a"), token("XYZ"), part_of("XYZ"), part_of("XYZ")},
       {"a 0-400", "XYZ 500-1700"},
       1700},
  };
  for (const Case& c : cases) {
    std::vector<std::int64_t> slots{0};
    for (std::size_t i = 0; i < c.tokens.size(); ++i) slots.insert(slots.end(), {1, 1, 1, 1, 1});
    std::vector<std::string> got;
    for (const auto& unit : build_timed_units(c.tokens, slots, 100, 1000, c.chunk_samples, 0)) {
      got.push_back(unit.text + unit.punctuation.value_or("") + " " + std::to_string(unit.start_ms) + "-" +
                    std::to_string(unit.end_ms) + (unit.phrase_end ? " phrase" : ""));
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(BuildTimedUnits, GivesNothingOrLessForBadInputWithoutFailing) {
  const std::vector<text::SyllableToken> one{token("a")};
  EXPECT_TRUE(build_timed_units(one, std::vector<std::int64_t>{1, 1, 1, 1, 1}, 256, 24000, 1000, 0).empty());
  EXPECT_TRUE(build_timed_units(one, std::vector<std::int64_t>{0, 1, 1, 1, 1, 0}, 256, 0, 1000, 0).empty());
  EXPECT_TRUE(build_timed_units({}, std::vector<std::int64_t>{0}, 256, 24000, 1000, 0).empty());
  // Negative slots count as 0: the token's span is empty.
  EXPECT_TRUE(build_timed_units(one, std::vector<std::int64_t>{0, -5, -5, 0, 0, 0}, 256, 24000, 1000, 0).empty());
  // Slot values and positions near the limits saturate instead of wrapping back inside the chunk.
  const std::int64_t huge = INT64_MAX;
  const std::vector<text::SyllableToken> two{token("a"), token("b")};
  const auto units = build_timed_units(two, std::vector<std::int64_t>{0, 1, 0, 0, 0, huge, huge, huge, 0, 0, 0},
                                       256, 24000, 1000, 0);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].end_ms, 10u);
  const auto far = build_timed_units(one, std::vector<std::int64_t>{0, 1, 0, 0, 0, 0}, 256, 24000, 1000,
                                     UINT64_MAX - 10);
  ASSERT_EQ(far.size(), 1u);
  // ⌊n × 1000 / 24000⌋ is ⌊n / 24⌋, exactly, even at the top of the range.
  EXPECT_EQ(far[0].start_ms, (UINT64_MAX - 10) / 24);
  EXPECT_EQ(far[0].end_ms, UINT64_MAX / 24);
}

TEST(AudioAccumulator, FinishFailsWithoutSamples) {
  AudioAccumulator accumulator;
  accumulator.sample_rate = 24000;
  accumulator.push_silence(0.0);
  const auto output = std::move(accumulator).finish();
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error().text(), "Không có âm thanh nào được tạo");
}

TEST(AudioAccumulator, NormalisesThePeakWhenAsked) {
  AudioAccumulator accumulator;
  accumulator.sample_rate = 24000;
  accumulator.options.peak_normalize = true;
  std::vector<float> chunk(4800, 0.0f);
  chunk[2400] = 0.25f;
  accumulator.push_chunk(chunk, {}, std::nullopt);
  const auto output = std::move(accumulator).finish();
  ASSERT_TRUE(output.has_value());
  EXPECT_NEAR(output->samples[2400], 0.70794576f, 1e-6f);
  EXPECT_FALSE(output->karaoke.has_value());
}

// The chunk texts of the multi-chunk sample, and the samples each gives on its own.
const std::vector<std::string> three_chunks{"xin chào các bạn.", "hôm nay trời đẹp,", "chúng ta đi chơi!"};
const std::string three_chunk_text = "xin chào các bạn. hôm nay trời đẹp, chúng ta đi chơi!";

SynthOptions three_chunk_options() {
  SynthOptions options = SynthOptions::defaults();
  options.max_chars = 20;
  return options;
}

std::vector<std::size_t> chunk_sample_counts() {
  std::vector<std::size_t> counts;
  for (const std::string& chunk : three_chunks) {
    auto result = synthesize_chunk(demo_engine(), three_chunk_options(), chunk, 0);
    EXPECT_TRUE(result.has_value());
    counts.push_back(result ? result->samples.size() : 0);
  }
  return counts;
}

TEST(Synthesize, JoinsChunksWithTheirPausesAndTimesEveryChunkWithinItself) {
  const auto output = synthesize(demo_engine(), three_chunk_text, three_chunk_options());
  ASSERT_TRUE(output.has_value()) << output.error().text();
  const std::vector<std::size_t> counts = chunk_sample_counts();
  ASSERT_EQ(counts.size(), 3u);
  for (std::size_t count : counts) EXPECT_GT(count, 720u);
  // Chunk 1, 0.15 s after ".", chunk 2, 0.08 s after ",", chunk 3 and no trailing silence.
  const std::size_t chunk2_start = counts[0] + 3600;
  const std::size_t chunk3_start = chunk2_start + counts[1] + 1920;
  EXPECT_EQ(output->samples.size(), chunk3_start + counts[2]);
  EXPECT_EQ(output->sample_rate, 24000u);
  // The pauses are silent.
  EXPECT_TRUE(std::all_of(output->samples.begin() + counts[0], output->samples.begin() + chunk2_start,
                          [](float s) { return s == 0.0f; }));
  EXPECT_EQ(output->samples.front(), 0.0f);
  EXPECT_EQ(output->samples.back(), 0.0f);

  const auto wav = audio::encode_wav_pcm16(output->samples, 24000);
  ASSERT_TRUE(wav.has_value());
  EXPECT_EQ(output->wav, *wav);

  ASSERT_TRUE(output->karaoke.has_value());
  const text::KaraokeDocument& karaoke = *output->karaoke;
  EXPECT_EQ(karaoke.sample_rate, 24000u);
  EXPECT_EQ(karaoke.duration_ms, output->samples.size() * 1000 / 24000);
  EXPECT_FALSE(karaoke.lines.empty());
  ASSERT_EQ(karaoke.units.size(), 12u);
  // Each chunk's four units lie within that chunk's samples.
  const std::vector<std::pair<std::size_t, std::size_t>> spans{
      {0, counts[0]}, {chunk2_start, chunk2_start + counts[1]}, {chunk3_start, chunk3_start + counts[2]}};
  for (std::size_t i = 0; i < karaoke.units.size(); ++i) {
    const auto& [first, last] = spans[i / 4];
    EXPECT_GE(karaoke.units[i].start_ms, first * 1000 / 24000) << i;
    EXPECT_LE(karaoke.units[i].end_ms, last * 1000 / 24000) << i;
    EXPECT_LT(karaoke.units[i].start_ms, karaoke.units[i].end_ms) << i;
  }
  EXPECT_EQ(karaoke.units[3].punctuation, ".");
  EXPECT_TRUE(karaoke.units[3].sentence_end);
}

TEST(Synthesize, AModelWithoutSlotDurationsGivesNoKaraoke) {
  const auto output = synthesize(testing::no_timings_engine(), three_chunk_text, three_chunk_options());
  ASSERT_TRUE(output.has_value()) << output.error().text();
  EXPECT_FALSE(output->karaoke.has_value());
  EXPECT_FALSE(output->samples.empty());
}

TEST(Synthesize, PassesPlanningErrorsOnAndRefusesTextsWithoutSound) {
  SynthOptions options = SynthOptions::defaults();
  EXPECT_EQ(synthesize(demo_engine(), " ", options).error().text(), "Không có nội dung để đọc");
  EXPECT_EQ(synthesize(demo_engine(), "...", options).error().text(), "Không có âm thanh nào được tạo");
  options.max_chars = 0;
  EXPECT_EQ(synthesize(demo_engine(), "xin chào", options).error().text(), "max_chars phải > 0");
}

TEST(Synthesize, AChunkWithoutTokensAfterTheLastSpokenOneLeavesItsPause) {
  SynthOptions options = SynthOptions::defaults();
  options.max_chars = 10;
  const auto output = synthesize(demo_engine(), "xin chào. ...", options);
  ASSERT_TRUE(output.has_value()) << output.error().text();
  const auto chunk = synthesize_chunk(demo_engine(), options, "xin chào.", 0);
  ASSERT_TRUE(chunk.has_value());
  EXPECT_EQ(output->samples.size(), chunk->samples.size() + 3600);
}

TEST(Synthesize, AStopEndsTheSynthesisBeforeItsNextChunk) {
  std::stop_source stopped;
  stopped.request_stop();
  const std::uint64_t runs_before = runtime_run_stats().runs;
  auto output = synthesize(demo_engine(), three_chunk_text, three_chunk_options(), stopped.get_token());
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error().text(), "cancelled");
  EXPECT_EQ(runtime_run_stats().runs, runs_before);

  // Asked for while it runs, from another thread: the chunks after the one in hand are not
  // synthesized. 400 chunks take far longer than the moment before the stop.
  std::string long_text;
  for (int i = 0; i < 400 / 3; ++i) long_text += three_chunk_text + " ";
  std::stop_source stop;
  std::uint64_t runs = 0;
  std::jthread synthesizing([&] {
    const std::uint64_t start = runtime_run_stats().runs;  // counted per thread
    output = synthesize(demo_engine(), long_text, three_chunk_options(), stop.get_token());
    runs = runtime_run_stats().runs - start;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop.request_stop();
  synthesizing.join();
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error().text(), "cancelled");
  EXPECT_LT(runs, 400u);  // two runs a chunk
}

// The text of every cue of a subtitle file: the last line of each block after the WebVTT
// header, without the karaoke timestamps.
std::vector<std::string> cue_texts(const std::string& subtitles) {
  std::vector<std::string> texts;
  for (std::size_t at = 0; at < subtitles.size();) {
    const std::size_t end = std::min(subtitles.find("\n\n", at), subtitles.size());
    const std::string block = subtitles.substr(at, end - at);
    at = end + 2;
    if (block == "WEBVTT") continue;
    std::string text = block.substr(block.rfind('\n') + 1);
    for (std::size_t tag; (tag = text.find("<00:")) != std::string::npos;) text.erase(tag, text.find('>', tag) + 1 - tag);
    texts.push_back(std::move(text));
  }
  return texts;
}

// Every subtitle shows a mark beside the word it belongs to: one that opens a word («(», «"»
// after a blank) before it, even across a cue's end, any other after the word before it.
// The cues are written as typed; the reading of each is what a cue shows, so numbers read by
// the rules are compared as they are read.
TEST(Synthesize, SubtitlesShowEveryMarkBesideItsWord) {
  struct Case {
    std::string text;
    std::vector<std::string> cues;
  };
  const Case cases[] = {
      {R"(Anh nói "Xin chào" rồi đi.)", {R"(Anh nói "Xin chào" rồi đi.)"}},
      {"Chị hỏi (khẽ thôi): «Ai đó?»", {"Chị hỏi (khẽ thôi):", "«Ai đó?»"}},
      {"Xem [một] và {hai} nhé", {"Xem [một] và {hai} nhé"}},
      {"Họ hát “Như có Bác” và ‘khẽ’ thôi", {R"(Họ hát "Như có Bác" và 'khẽ' thôi)"}},
      {R"(Anh nói: "Đi thôi." Rồi đi.)", {"Anh nói:", R"("Đi thôi.")", "Rồi đi."}},
      {R"-("(Xin chào)" anh nói, "mẹ dặn 'về sớm (trước mười giờ)' nhé" rồi cười.)-",
       {R"-("(Xin chào)" anh nói,)-", R"("mẹ dặn 'về sớm (trước mười giờ)' nhé" rồi cười.)"}},
      // A quote between letters, or one with a blank after it, opens nothing.
      {"Ông O'Neil nói \" hay", {"Ông O' Neil nói\" hay"}},
      {R"(Giá tăng (5%) từ ngày "20/11".)", {R"(Giá tăng (5%) từ ngày "20/11".)"}},
      // A word read through the out-of-vocabulary path is one unit, its marks around it.
      {R"(Mở "XKCD" (KQXS) đi)", {R"(Mở "XKCD" (KQXS) đi)"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected;
    for (const std::string& cue : c.cues) expected.push_back(SynthOptions::defaults().frontend.read(cue));
    // Whole, and cut into chunks at every blank: the marks that open a chunk are the same.
    for (const std::size_t max_chars : {default_max_chars, std::size_t{1}}) {
      SynthOptions options = SynthOptions::defaults();
      options.max_chars = max_chars;
      options.frontend.resolve_oov = true;
      const auto output = synthesize(demo_engine(), c.text, options);
      ASSERT_TRUE(output.has_value()) << output.error().text();
      ASSERT_TRUE(output->karaoke.has_value());
      const text::KaraokeDocument& karaoke = *output->karaoke;
      EXPECT_EQ(cue_texts(text::render_srt(karaoke)), expected) << c.text << ", chunks of " << max_chars;
      EXPECT_EQ(cue_texts(text::render_vtt(karaoke)), expected) << c.text << ", chunks of " << max_chars;
      EXPECT_EQ(cue_texts(text::render_vtt_karaoke(karaoke)), expected) << c.text << ", chunks of " << max_chars;
    }
  }
}

// Syllables `begin` to `end` of a run without any break, so the chunker keeps it whole.
std::string unbroken_syllables(std::size_t begin, std::size_t end) {
  static const std::vector<std::string> words{"xin", "chào", "các", "bạn", "hôm", "nay"};
  std::string text;
  for (std::size_t i = begin; i < end; ++i) text += (text.empty() ? "" : " ") + words[i % words.size()];
  return text;
}

TEST(Synthesize, AChunkOverTheTokenCapIsSpokenInPiecesWithoutAPauseAndTimedInPlace) {
  SynthOptions options = SynthOptions::defaults();
  options.max_chars = 100000;
  const std::size_t count = max_chunk_tokens + 1;
  const std::uint64_t runs_before = runtime_run_stats().runs;
  const auto output = synthesize(demo_engine(), unbroken_syllables(0, count), options);
  ASSERT_TRUE(output.has_value()) << output.error().text();
  EXPECT_EQ(runtime_run_stats().runs - runs_before, 4u) << "two pieces, each through both models";

  // The same two pieces spoken as chunks of their own, the second placed after the first.
  const auto first = synthesize_chunk(demo_engine(), options, unbroken_syllables(0, count / 2), 0);
  ASSERT_TRUE(first.has_value());
  const auto second =
      synthesize_chunk(demo_engine(), options, unbroken_syllables(count / 2, count), first->samples.size());
  ASSERT_TRUE(second.has_value());
  std::vector<float> joined = first->samples;
  joined.insert(joined.end(), second->samples.begin(), second->samples.end());
  ASSERT_EQ(output->samples.size(), joined.size());
  // Equal but for the 10 ms fade-in and the 20 ms fade-out.
  for (std::size_t i = 240; i + 480 < joined.size(); ++i) ASSERT_EQ(output->samples[i], joined[i]) << i;

  std::vector<text::TimedUnit> units = first->units;
  units.insert(units.end(), second->units.begin(), second->units.end());
  ASSERT_EQ(units.size(), count);
  ASSERT_TRUE(output->karaoke.has_value());
  EXPECT_EQ(output->karaoke->units, units);
  const auto whole = synthesize_chunk(demo_engine(), options, unbroken_syllables(0, count), 0);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->units, units);
}

}  // namespace
}  // namespace orvane::engine
