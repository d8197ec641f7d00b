/*
 * Tests the text-planning rules of options.cpp: the default options, the errors of
 * SynthSession::create, the plans next_chunk and next_any_chunk give, and the helpers token_pieces
 * and pause_sample_count. all_plans drains a session with next_chunk, so chunks without tokens
 * vanish, while every_plan uses next_any_chunk and keeps them. The reading tests check that the
 * tokens of all chunks, joined in order, equal the tokens of the whole text read at once, whatever
 * max_chars and fixed pauses are.
 */
#include "core/application/engine/options.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/domain/text/reading_test_support.hpp"

namespace orvane::engine {
namespace {

TEST(SynthOptionsDefaults, AreTheDocumentedValues) {
  const SynthOptions options = SynthOptions::defaults();
  EXPECT_EQ(options.max_chars, 300u);
  EXPECT_EQ(options.clause_pause, 0.25);
  EXPECT_EQ(options.sentence_pause, 0.55);
  EXPECT_EQ(options.other_pause, 0.08);
  EXPECT_EQ(options.speed, 1.0f);
  EXPECT_EQ(options.alpha, 1.5f);
  EXPECT_EQ(options.gate, 0.5f);
  EXPECT_FALSE(options.fixed_pauses);
  EXPECT_FALSE(options.peak_normalize);
  EXPECT_EQ(options.frontend.dialect, text::Dialect::north);
  EXPECT_FALSE(options.frontend.custom_readings.has_value());
  EXPECT_FALSE(options.frontend.resolve_oov);
}

TEST(SynthSessionCreate, RefusesTextsWithoutChunksAndAZeroChunkSize) {
  struct Case {
    std::string text;
    std::size_t max_chars;
    bool fixed_pauses;
    std::string message;
  };
  // The max_chars check is waived only for blank text with fixed pauses, so "   " with 0 and fixed
  // pauses reports the blank-text message while the same text without fixed pauses reports the
  // size error; non-blank text with 0 always reports the size error.
  const std::vector<Case> cases{
      {"   ", 300, false, "Không có nội dung để đọc"},
      {"", 300, true, "Không có nội dung để đọc"},
      {"   ", 0, false, "max_chars phải > 0"},
      {"   ", 0, true, "Không có nội dung để đọc"},
      {"xin chào", 0, false, "max_chars phải > 0"},
      {"xin chào", 0, true, "max_chars phải > 0"},
  };
  for (const Case& c : cases) {
    SynthOptions options = SynthOptions::defaults();
    options.max_chars = c.max_chars;
    options.fixed_pauses = c.fixed_pauses;
    const auto session = SynthSession::create(c.text, options);
    ASSERT_FALSE(session.has_value()) << c.text << " " << c.max_chars;
    EXPECT_EQ(session.error().text(), c.message);
  }
}

// The session must be mutable: each call advances next_index.
std::vector<ChunkPlan> all_plans(SynthSession& session) {
  std::vector<ChunkPlan> plans;
  while (auto plan = session.next_chunk()) plans.push_back(std::move(*plan));
  return plans;
}

TEST(SynthSessionNextChunk, PlansTokensFeaturesPausesAndGate) {
  SynthOptions options = SynthOptions::defaults();
  options.max_chars = 20;
  auto session = SynthSession::create("xin chào các bạn. hôm nay trời đẹp, chúng ta đi chơi", options);
  ASSERT_TRUE(session.has_value()) << session.error().text();
  ASSERT_EQ(session->chunks.size(), 3u);
  const std::vector<ChunkPlan> plans = all_plans(*session);
  ASSERT_EQ(plans.size(), 3u);
  // Without fixed pauses the first two chunks take the default rule's pauses for their last
  // characters, and the last chunk takes none.
  const std::vector<double> pauses{0.15, 0.08, 0.0};
  for (std::size_t i = 0; i < plans.size(); ++i) {
    EXPECT_EQ(plans[i].text, session->chunks[i]);
    EXPECT_FALSE(plans[i].tokens.empty());
    EXPECT_EQ(plans[i].features.size(), plans[i].tokens.size());
    EXPECT_EQ(plans[i].pause_after, pauses[i]);
    EXPECT_EQ(plans[i].gate, 0.5f);
  }
  // Once next_index reaches the chunk count, every further call keeps returning none.
  EXPECT_FALSE(session->next_chunk().has_value());
  EXPECT_FALSE(session->next_chunk().has_value());
}

TEST(SynthSessionNextChunk, FixedPausesForceTheGateAndUseTheFixedLengths) {
  SynthOptions options = SynthOptions::defaults();
  options.fixed_pauses = true;
  options.gate = 0.5f;
  auto session = SynthSession::create("xin chào các bạn. hôm nay trời đẹp, chúng ta đi chơi", options);
  ASSERT_TRUE(session.has_value()) << session.error().text();
  const std::vector<ChunkPlan> plans = all_plans(*session);
  ASSERT_EQ(plans.size(), 3u);
  // With fixed pauses the options' sentence pause (0.55) and clause pause (0.25) are used, and the
  // last chunk still gets 0.
  const std::vector<double> pauses{0.55, 0.25, 0.0};
  for (std::size_t i = 0; i < plans.size(); ++i) {
    // The gate is forced to 1.01 even though the options ask for 0.5.
    EXPECT_EQ(plans[i].gate, 1.01f);
    EXPECT_EQ(plans[i].pause_after, pauses[i]);
  }
}

TEST(SynthSessionNextChunk, AChunkWithoutTokensIsSkippedAndTheOneBeforeKeepsItsPause) {
  SynthOptions options = SynthOptions::defaults();
  options.max_chars = 10;
  // The second chunk reads as no tokens, so next_chunk skips it; the first keeps 0.15 because the
  // last-chunk test looks at position in the list, not at whether later chunks speak.
  auto session = SynthSession::create("xin chào. ...", options);
  ASSERT_TRUE(session.has_value()) << session.error().text();
  ASSERT_EQ(session->chunks.size(), 2u);
  const std::vector<ChunkPlan> plans = all_plans(*session);
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].pause_after, 0.15);
}

// A single chunk is also the last, so its pause is 0 whatever punctuation ends it.
TEST(SynthSessionNextChunk, ASingleChunkHasNoPauseWhateverItsEnd) {
  for (const char* text : {"xin chào.", "xin chào,", "xin chào"}) {
    auto session = SynthSession::create(text, SynthOptions::defaults());
    ASSERT_TRUE(session.has_value());
    const auto plan = session->next_chunk();
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->pause_after, 0.0) << text;
  }
}

// The options a user's synthesis reads with (unknown-word reading on), cut one way.
SynthOptions cut_options(bool fixed_pauses, std::size_t max_chars) {
  SynthOptions options = SynthOptions::defaults();
  options.frontend = text::testing::reading_frontend(text::Dialect::north);
  options.fixed_pauses = fixed_pauses;
  options.max_chars = max_chars;
  return options;
}

// Every chunk of the text planned, those without tokens too.
std::vector<ChunkPlan> every_plan(std::string_view text, const SynthOptions& options) {
  // EXPECT rather than ASSERT because the helper returns a value; on failure the empty list it
  // returns makes the caller's own checks fail.
  auto session = SynthSession::create(text, options);
  EXPECT_TRUE(session.has_value()) << session.error().text();
  std::vector<ChunkPlan> plans;
  if (!session) return plans;
  while (auto plan = session->next_any_chunk()) plans.push_back(std::move(*plan));
  return plans;
}

// Tokens are concatenated in chunk order, so a reordered or duplicated chunk shows up as a
// mismatch.
std::vector<text::SyllableToken> joined_tokens(const std::vector<ChunkPlan>& plans) {
  std::vector<text::SyllableToken> tokens;
  for (const ChunkPlan& plan : plans) tokens.insert(tokens.end(), plan.tokens.begin(), plan.tokens.end());
  return tokens;
}

// The everyday sentences of the reading snapshot, joined into paragraphs of eight: wherever
// the chunks are cut, with fixed pauses or without, the chunks' tokens joined are the tokens
// of the whole paragraph read at once.
TEST(SynthSessionNextChunk, TheChunksTokensAreTheWholeTextsWhereverTheCutsFall) {
  const std::vector<std::string> sentences =
      text::testing::read_snapshot(std::string(ORVANE_SOURCE_DIR) + "/core/domain/text/testdata/everyday_sentences.txt")
          .texts;
  ASSERT_GT(sentences.size(), 100u);
  std::vector<std::string> paragraphs;
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    // Every eighth sentence opens a new paragraph: 100 sentences give 13 paragraphs, the last
    // holding four.
    if (i % 8 == 0) paragraphs.emplace_back();
    paragraphs.back() += (paragraphs.back().empty() ? "" : " ") + sentences[i];
  }
  for (const bool fixed_pauses : {false, true}) {
    for (const std::size_t max_chars : {50u, 120u, 300u}) {
      const SynthOptions options = cut_options(fixed_pauses, max_chars);
      for (const std::string& paragraph : paragraphs) {
        const std::vector<ChunkPlan> plans = every_plan(paragraph, options);
        ASSERT_FALSE(plans.empty()) << paragraph;
        // The whole paragraph is read once with the same front end as the session, so any
        // difference comes from where the chunks were cut.
        EXPECT_EQ(joined_tokens(plans), options.frontend.process(paragraph))
            << (fixed_pauses ? "fixed pauses, " : "") << max_chars << ": " << paragraph;
      }
    }
  }
}

// Texts whose reading once changed where a chunk was cut: lists and ranges of numbers that
// one rule reads, an abbreviation's stop. Cut as small as the chunker goes, with fixed pauses
// or without, each reads as the whole text does, and what one rule read stays in one chunk.
TEST(SynthSessionNextChunk, ListsRangesAndAbbreviationsReadAsInTheWholeText) {
  struct Case {
    std::string text;
    std::vector<std::string> runs;  // each within one chunk
  };
  const std::vector<Case> cases{
      {"Dịp 30-4, 1-5 năm nay, nhiều người về quê.", {"ba mươi tháng tư", "một tháng năm"}},
      {"Tay vợt thắng 7-5, 6-2 ở chung kết.", {"bảy năm", "sáu hai"}},
      {"Trường học ở P. 7, Q. 3 mở cửa lại.", {"phường bảy", "quận ba"}},
      {"Anh ấy làm việc tại TX. Sơn Tây từ năm ngoái.", {"thị xã Sơn"}},
      {"Gọi tổng đài 113, 114 hoặc 115 khi cần.", {"một một ba", "một một bốn hoặc một một năm"}},
      {"Chương trình khuyến mãi kéo dài từ 01/07 đến 31/07 tại mọi cửa hàng.",
       {"từ một tháng bảy đến ba mươi mốt tháng bảy"}},
      {"Ưu đãi dành cho khách hàng đăng ký đến hết ngày 3/3/2026 trên ứng dụng.",
       {"ngày ba tháng ba năm hai nghìn không trăm hai mươi sáu"}},
      {"Ông Nguyễn Văn A., GS. TS. Trần B. và PGS. H. Đức dự họp ở TP. HCM.", {"giáo sư tiến sĩ Trần", "B và", "phó giáo sư H Đức", "thành phố hồ chí minh"}},
  };
  for (const Case& c : cases) {
    const std::vector<text::SyllableToken> whole = text::testing::reading_frontend(text::Dialect::north).process(c.text);
    for (const bool fixed_pauses : {false, true}) {
      // A max_chars of 1 makes the chunker cut as small as it can, the hardest case for keeping a
      // rule's reading whole.
      for (const std::size_t max_chars : {1u, 10u, 20u, 50u}) {
        const std::vector<ChunkPlan> plans = every_plan(c.text, cut_options(fixed_pauses, max_chars));
        const std::string where = (fixed_pauses ? "fixed pauses, " : "") + std::to_string(max_chars) + ": " + c.text;
        EXPECT_EQ(joined_tokens(plans), whole) << where;
        for (const std::string& run : c.runs) {
          // Chunk text is of the reading, so a run found in one chunk's text shows that the rule's
          // output was not split across a cut.
          EXPECT_TRUE(std::ranges::any_of(plans, [&](const ChunkPlan& plan) {
            return plan.text.find(run) != std::string::npos;
          })) << where << " / " << run;
        }
      }
    }
  }
}

// The marks a cut leaves at the start of a chunk join the token before it, as in the whole
// text; the pause after a chunk still follows the chunk's own last character.
TEST(SynthSessionNextChunk, MarksOpeningAChunkJoinTheOneBeforeWhichKeepsItsPause) {
  SynthOptions options = SynthOptions::defaults();
  options.fixed_pauses = true;
  const std::vector<ChunkPlan> plans = every_plan("Anh nói: «Đi thôi», rồi đi.", options);
  ASSERT_EQ(plans.size(), 3u);
  ASSERT_EQ(plans[0].text, "Anh nói:");
  // The « opening the next phrase ends up in this chunk's last token, after the colon, as it would
  // in the whole text.
  EXPECT_EQ(plans[0].tokens.back().punctuation, ":«");
  EXPECT_TRUE(plans[0].tokens.back().phrase_end);
  // The pause follows this chunk's own last character, the colon, not the mark handed over from
  // the next chunk.
  EXPECT_EQ(plans[0].pause_after, options.clause_pause);
  ASSERT_EQ(plans[1].text, "«Đi thôi»,");
  EXPECT_EQ(plans[1].tokens.front().punctuation, std::nullopt);
  EXPECT_EQ(plans[1].tokens.back().punctuation, "»,");
  EXPECT_EQ(plans[1].pause_after, options.clause_pause);
}

TEST(TokenPieces, CutsIntoTheFewestPiecesOfNearlyEqualSizeWithinTheCap) {
  constexpr std::size_t cap = max_chunk_tokens;
  // A chunk of ordinary text at the default size never reaches the cap.
  static_assert(cap >= 2 * default_max_chars);
  struct Case {
    std::size_t tokens;
    std::vector<std::size_t> sizes;
  };
  // For cap + 1 = 601: (601 + 599) / 600 = 2 pieces cut at 601 × 1 / 2 = 300, sizes 300 and 301.
  // For 3 × cap + 2 = 1802: 4 pieces cut at 450, 901 and 1351, sizes 450, 451, 450, 451.
  const std::vector<Case> cases{
      {0, {}},
      {1, {1}},
      {cap, {cap}},
      {cap + 1, {cap / 2, cap / 2 + 1}},
      {3 * cap, {cap, cap, cap}},
      {3 * cap + 2, {3 * cap / 4, 3 * cap / 4 + 1, 3 * cap / 4, 3 * cap / 4 + 1}},
  };
  for (const Case& c : cases) {
    const std::vector<TokenPiece> pieces = token_pieces(c.tokens);
    std::vector<std::size_t> sizes;
    std::size_t next = 0;
    for (const TokenPiece& piece : pieces) {
      // Pieces must start where the previous one ended, from 0 up to the token count, with no gap
      // or overlap.
      EXPECT_EQ(piece.begin, next) << c.tokens;
      next = piece.end;
      sizes.push_back(piece.end - piece.begin);
    }
    EXPECT_EQ(next, c.tokens);
    EXPECT_EQ(sizes, c.sizes) << c.tokens;
  }
}

TEST(PauseSampleCount, TruncatesAndIgnoresNonPositivePauses) {
  struct Case {
    double seconds;
    std::uint32_t rate;
    std::size_t expected;
  };
  // 0.05 × 24000 = 1200 samples; 1e30 × 24000 is above 2^64 and saturates to SIZE_MAX; a rate of 0
  // or a pause not above 0 gives no samples.
  const std::vector<Case> cases{
      {0.05, 24000, 1200}, {0.08, 24000, 1920}, {0.15, 24000, 3600}, {0.25, 24000, 6000},
      {0.55, 24000, 13200}, {0.0, 24000, 0},    {-1.0, 24000, 0},    {0.5, 0, 0},
      {1e30, 24000, SIZE_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(pause_sample_count(c.seconds, c.rate), c.expected) << c.seconds;
}

}  // namespace
}  // namespace orvane::engine
