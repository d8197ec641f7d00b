#include "core/domain/text/chunking.hpp"
#include "core/domain/text/clean.hpp"
#include "core/domain/text/oov.hpp"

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

// A reading is cut as the chunkers cut it, but a group of words only between two words of the
// text that it says as they are written: never within what one rule read, nor after a stop.
TEST(ChunkReading, CutsWordGroupsOnlyBetweenWordsReadAsWritten) {
  const TextFrontend frontend = TextFrontend::create(Dialect::north);
  struct Case {
    std::string_view text;
    std::string_view reading;
    std::size_t max_chars;
    bool by_phrase;
    Chunks chunks;
  };
  const std::vector<Case> cases{
      {"ab cd ef", "ab cd ef", 5, false, {"ab cd", "ef"}},
      {"đến hết ngày 3/3/2026 trên ứng dụng", "đến hết ngày ba tháng ba năm hai nghìn không trăm hai mươi sáu trên ứng dụng",
       10, false, {"đến hết", "ngày ba tháng ba năm hai nghìn không trăm hai mươi sáu trên", "ứng dụng"}},
      {"kéo dài từ 01/07 đến 31/07.", "kéo dài từ một tháng bảy đến ba mươi mốt tháng bảy.", 1, false,
       {"kéo", "dài", "từ một tháng bảy đến ba mươi mốt tháng bảy."}},
      {"tại TX. Sơn Tây", "tại thị xã Sơn Tây", 1, false, {"tại thị xã Sơn Tây"}},
      {"Nguyễn Văn A. và (B)", "Nguyễn Văn A và (B)", 1, false, {"Nguyễn", "Văn", "A và", "(B)"}},
      // Phrases are cut at every mark as before; within one, the same rule holds.
      {"Dịp 30-4, 1-5 năm nay", "Dịp ba mươi tháng tư, một tháng năm năm nay", 8, true,
       {"Dịp ba mươi tháng tư,", "một tháng năm năm nay"}},
      {"Xin chào, bạn khỏe không?", "Xin chào, bạn khỏe không?", 300, true, {"Xin chào,", "bạn khỏe không?"}},
      // A reading that fits, or that holds the character standing for a kept blank, is cut as it stands.
      {"7 7", "bảy bảy", 7, false, {"bảy bảy"}},
      {"7 \x01 7", "bảy \x01 bảy", 1, false, {"bảy", "\x01", "bảy"}},
  };
  for (const Case& c : cases) {
    const auto chunks = chunk_reading(frontend, c.text, c.reading, c.max_chars, c.by_phrase);
    ASSERT_TRUE(chunks) << c.text;
    EXPECT_EQ(*chunks, c.chunks) << c.text;
  }
  // A word read as several stands whole between its neighbours, which are cut from it.
  const std::string reading = frontend.read("họp UBND mới");
  const auto chunks = chunk_reading(frontend, "họp UBND mới", reading, 1, false);
  ASSERT_TRUE(chunks);
  EXPECT_EQ(*chunks, (Chunks{"họp", read_word("UBND", frontend), "mới"})) << reading;
  EXPECT_NE(read_word("UBND", frontend).find(' '), std::string::npos);

  const auto zero = chunk_reading(frontend, "a b", "a b", 0, false);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().text(), "max_chars phải > 0");
}

// The capitalised words after a title, a place or an initial written short are one name, never
// cut: up to four of them, with or without the stop of the word that leads them.
TEST(ChunkReading, KeepsTheNameAfterATitleOrPlaceWrittenShortWhole) {
  const TextFrontend frontend = TextFrontend::create(Dialect::north);
  const std::vector<std::pair<std::string_view, Chunks>> cases{
      {"Họp tại TP. Hải Phòng có mưa", {"Họp", "tại", "thành phố Hải Phòng", "có", "mưa"}},
      {"Họp tại TP Hải Phòng có mưa", {"Họp", "tại", "thành phố Hải Phòng", "có", "mưa"}},
      {"GS. Trần Văn Thọ cho biết", {"giáo sư Trần Văn Thọ", "cho", "biết"}},
      {"PGS. TS. Nguyễn Thị Minh Khai dạy", {"phó giáo sư tiến sĩ Nguyễn Thị Minh Khai", "dạy"}},
      {"cầu thủ H. Đức ghi bàn", {"cầu", "thủ", "H Đức", "ghi", "bàn"}},
      {"TP. Bà Rịa Vũng Tàu Ban Hành", {"thành phố Bà Rịa Vũng Tàu", "Ban", "Hành"}},
      // A web address is one unit, as what any rule reads is.
      {"Xem tại www.example.vn/tra-cuu ngay", {"Xem", "tại www chấm ích dam pồ chấm vn gạch chéo tra cuu ngay"}},
      // Capitalised words after any other word are cut as before.
      {"ở Hải Phòng có mưa", {"ở", "Hải", "Phòng", "có", "mưa"}},
  };
  for (const auto& [text, expected] : cases) {
    const std::string reading = frontend.read(text);
    const auto chunks = chunk_reading(frontend, text, reading, 1, false);
    ASSERT_TRUE(chunks) << text;
    EXPECT_EQ(*chunks, expected) << reading;
  }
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
