#include "core/domain/text/chunking.hpp"
#include "core/domain/text/clean.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::text {
namespace {

using Chunks = std::vector<std::string>;

Chunks chunks_of(std::string_view text, std::size_t max_chars) {
  auto chunks = chunk_text(text, max_chars);
  EXPECT_TRUE(chunks) << chunks.error().text();
  return chunks.value_or(Chunks{});
}

TEST(ChunkText, PacksSentencesClausesAndWords) {
  EXPECT_EQ(chunks_of("a  b\n c", 300), (Chunks{"a b c"}));
  EXPECT_EQ(chunks_of("ab cd ef", 5), (Chunks{"ab cd", "ef"}));
  EXPECT_EQ(chunks_of("ab cd ef", 1), (Chunks{"ab", "cd", "ef"}));
  EXPECT_EQ(chunks_of("Xin chào. Tôi khỏe.", 10), (Chunks{"Xin chào.", "Tôi khỏe."}));
  EXPECT_EQ(chunks_of("Xin chào. Tôi khỏe.", 19), (Chunks{"Xin chào. Tôi khỏe."}));
  // Short units are merged again across sentence ends while they fit.
  EXPECT_EQ(chunks_of("Một. Hai. Ba bốn năm sáu bảy, tám chín.", 12),
            (Chunks{"Một. Hai.", "Ba bốn năm", "sáu bảy,", "tám chín."}));
  // Characters, not bytes: nine Vietnamese letters fit a limit of nine.
  EXPECT_EQ(chunks_of("ường ường", 9), (Chunks{"ường ường"}));
}

TEST(ChunkText, EmptyTextAndZeroLimit) {
  EXPECT_EQ(chunks_of("", 5), Chunks{});
  EXPECT_EQ(chunks_of(" \t\n", 5), Chunks{});
  const auto zero = chunk_text("", 0);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().text(), "max_chars phải > 0");
}

TEST(ChunkByPhrase, OneChunkPerPhrase) {
  const auto phrases = chunk_by_phrase("Xin chào, bạn khỏe không? Tôi khỏe.", 300);
  ASSERT_TRUE(phrases);
  EXPECT_EQ(*phrases, (Chunks{"Xin chào,", "bạn khỏe không?", "Tôi khỏe."}));

  const auto long_phrase = chunk_by_phrase("a, bb cc dd", 5);
  ASSERT_TRUE(long_phrase);
  EXPECT_EQ(*long_phrase, (Chunks{"a,", "bb cc", "dd"}));

  const auto empty = chunk_by_phrase("  ", 0);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  const auto zero = chunk_by_phrase("a", 0);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().text(), "max_chars phải > 0");
}

TEST(SplitAfterMarks, CutsOnlyBeforeWhitespace) {
  EXPECT_EQ(split_after_marks("Giá 3.5 triệu, rất rẻ!", all_marks), (Chunks{"Giá 3.5 triệu,", "rất rẻ!"}));
  EXPECT_EQ(split_after_marks("Thật sao?! Ừ.", sentence_marks), (Chunks{"Thật sao?!", "Ừ."}));
  EXPECT_EQ(split_after_marks("Chờ… xem", sentence_marks), (Chunks{"Chờ…", "xem"}));
  EXPECT_EQ(split_after_marks("a,b. \u00a0 c", all_marks), (Chunks{"a,b.", "c"}));
  EXPECT_EQ(split_after_marks(" . ", all_marks), (Chunks{"."}));
  EXPECT_EQ(split_after_marks("", all_marks), Chunks{});
}

TEST(CollapseWhitespace, JoinsWordsWithSingleSpaces) {
  EXPECT_EQ(collapse_whitespace("  xin\t\n chào\u3000bạn  "), "xin chào bạn");
  EXPECT_EQ(collapse_whitespace(" \u00a0 "), "");
}

TEST(Pauses, FollowTheLastCharacter) {
  EXPECT_DOUBLE_EQ(default_pause_after("Xin chào.  "), 0.15);
  EXPECT_DOUBLE_EQ(default_pause_after("Xin chào,"), 0.08);
  EXPECT_DOUBLE_EQ(default_pause_after("Xin chào"), 0.05);
  EXPECT_DOUBLE_EQ(default_pause_after(""), 0.0);
  EXPECT_DOUBLE_EQ(default_pause_after(" \n"), 0.0);
  EXPECT_DOUBLE_EQ(default_pause_after("(đúng.)"), 0.05);
  EXPECT_DOUBLE_EQ(default_pause_after("Chờ…"), 0.15);
  EXPECT_DOUBLE_EQ(pause_after("Một;", 0.3, 0.6, 0.1), 0.3);
  EXPECT_DOUBLE_EQ(pause_after("Một?", 0.3, 0.6, 0.1), 0.6);
  EXPECT_DOUBLE_EQ(pause_after("Một", 0.3, 0.6, 0.1), 0.1);
  EXPECT_DOUBLE_EQ(pause_after("   ", 0.3, 0.6, 0.1), 0.0);
}

}  // namespace
}  // namespace orvane::text
