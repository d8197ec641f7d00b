#include "core/application/engine/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  const std::vector<Case> cases{
      {"   ", 300, false, "Không có nội dung để đọc"},
      {"", 300, true, "Không có nội dung để đọc"},
      {"   ", 0, false, "max_chars phải > 0"},
      {"   ", 0, true, "Không có nội dung để đọc"},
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
  const std::vector<double> pauses{0.15, 0.08, 0.0};
  for (std::size_t i = 0; i < plans.size(); ++i) {
    EXPECT_EQ(plans[i].text, session->chunks[i]);
    EXPECT_FALSE(plans[i].tokens.empty());
    EXPECT_EQ(plans[i].features.size(), plans[i].tokens.size());
    EXPECT_EQ(plans[i].pause_after, pauses[i]);
    EXPECT_EQ(plans[i].gate, 0.5f);
  }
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
  const std::vector<double> pauses{0.55, 0.25, 0.0};
  for (std::size_t i = 0; i < plans.size(); ++i) {
    EXPECT_EQ(plans[i].gate, 1.01f);
    EXPECT_EQ(plans[i].pause_after, pauses[i]);
  }
}

TEST(SynthSessionNextChunk, AChunkWithoutTokensIsSkippedAndTheOneBeforeKeepsItsPause) {
  SynthOptions options = SynthOptions::defaults();
  options.max_chars = 10;
  auto session = SynthSession::create("xin chào. ...", options);
  ASSERT_TRUE(session.has_value()) << session.error().text();
  ASSERT_EQ(session->chunks.size(), 2u);
  const std::vector<ChunkPlan> plans = all_plans(*session);
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].pause_after, 0.15);
}

TEST(SynthSessionNextChunk, ASingleChunkHasNoPauseWhateverItsEnd) {
  for (const char* text : {"xin chào.", "xin chào,", "xin chào"}) {
    auto session = SynthSession::create(text, SynthOptions::defaults());
    ASSERT_TRUE(session.has_value());
    const auto plan = session->next_chunk();
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->pause_after, 0.0) << text;
  }
}

TEST(TokenPieces, CutsIntoTheFewestPiecesOfNearlyEqualSizeWithinTheCap) {
  constexpr std::size_t cap = max_chunk_tokens;
  // A chunk of ordinary text at the default size never reaches the cap.
  static_assert(cap >= 2 * default_max_chars);
  struct Case {
    std::size_t tokens;
    std::vector<std::size_t> sizes;
  };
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
  const std::vector<Case> cases{
      {0.05, 24000, 1200}, {0.08, 24000, 1920}, {0.15, 24000, 3600}, {0.25, 24000, 6000},
      {0.55, 24000, 13200}, {0.0, 24000, 0},    {-1.0, 24000, 0},    {0.5, 0, 0},
      {1e30, 24000, SIZE_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(pause_sample_count(c.seconds, c.rate), c.expected) << c.seconds;
}

}  // namespace
}  // namespace orvane::engine
