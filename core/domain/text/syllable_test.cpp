#include "core/domain/text/syllable.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orvane::text {
namespace {

// Written parts and labels of one parsed word; "" stands for an absent written part.
struct Parsed {
  std::string word;
  std::string onset_text, onset;
  std::string medial_text, medial;
  std::string nucleus_text, nucleus;
  std::string coda_text, coda;
  Tone tone;
};

std::string or_empty(const std::optional<std::string>& text) { return text.value_or(""); }

TEST(ParseSyllable, TakesWordsApart) {
  const std::vector<Parsed> cases = {
      {"Nghiêng", "ngh", "NG", "", "NONE", "iê", "IÊ", "ng", "NG", Tone::NGANG},
      {"gì", "g", "GI", "", "NONE", "i", "I", "", "NONE", Tone::HUYEN},
      {"giếng", "g", "GI", "", "NONE", "iê", "IÊ", "ng", "NG", Tone::SAC},
      {"gìn", "g", "GI", "", "NONE", "i", "I", "n", "N", Tone::HUYEN},
      {"già", "gi", "GI", "", "NONE", "a", "A", "", "NONE", Tone::HUYEN},
      {"giữa", "gi", "GI", "", "NONE", "ưa", "ƯƠ", "", "NONE", Tone::NGA},
      {"gieo", "gi", "GI", "", "NONE", "e", "E", "o", "W", Tone::NGANG},
      {"quá", "qu", "Q", "u", "W", "a", "A", "", "NONE", Tone::SAC},
      {"quốc", "q", "Q", "", "NONE", "uô", "UÔ", "c", "C", Tone::SAC},
      {"quy", "qu", "Q", "u", "W", "y", "I", "", "NONE", Tone::NGANG},
      {"quầy", "qu", "Q", "u", "W", "â", "Â", "y", "J", Tone::HUYEN},
      {"quyết", "qu", "Q", "u", "W", "yê", "IÊ", "t", "T", Tone::SAC},
      {"hoa", "h", "H", "o", "W", "a", "A", "", "NONE", Tone::NGANG},
      {"khuya", "kh", "KH", "u", "W", "ya", "IÊ", "", "NONE", Tone::NGANG},
      {"khuấy", "kh", "KH", "u", "W", "â", "Â", "y", "J", Tone::SAC},
      {"xoay", "x", "X", "o", "W", "a", "Ă", "y", "J", Tone::NGANG},
      {"tay", "t", "T", "", "NONE", "a", "Ă", "y", "J", Tone::NGANG},
      {"tai", "t", "T", "", "NONE", "a", "A", "i", "J", Tone::NGANG},
      {"sau", "s", "S", "", "NONE", "a", "Ă", "u", "W", Tone::NGANG},
      {"sao", "s", "S", "", "NONE", "a", "A", "o", "W", Tone::NGANG},
      {"xoong", "x", "X", "", "NONE", "oo", "OO", "ng", "NG", Tone::NGANG},
      {"mua", "m", "M", "", "NONE", "ua", "UÔ", "", "NONE", Tone::NGANG},
      {"hươu", "h", "H", "", "NONE", "ươ", "ƯƠ", "u", "W", Tone::NGANG},
      {"người", "ng", "NG", "", "NONE", "ươ", "ƯƠ", "i", "J", Tone::HUYEN},
      {"an", "", "NONE", "", "NONE", "a", "A", "n", "N", Tone::NGANG},
      {"át", "", "NONE", "", "NONE", "a", "A", "t", "T", Tone::SAC},
      {"ạch", "", "NONE", "", "NONE", "a", "A", "ch", "CH", Tone::NANG},
      {"thủy", "th", "TH", "u", "W", "y", "I", "", "NONE", Tone::HOI},
      {"Đường", "đ", "Đ", "", "NONE", "ươ", "ƯƠ", "ng", "NG", Tone::HUYEN},
  };
  for (const Parsed& c : cases) {
    SCOPED_TRACE(c.word);
    const auto token = parse_syllable(c.word);
    ASSERT_TRUE(token) << token.error().text();
    EXPECT_EQ(token->text, c.word);
    EXPECT_EQ(or_empty(token->onset_text), c.onset_text);
    EXPECT_EQ(token->onset, c.onset);
    EXPECT_EQ(or_empty(token->medial_text), c.medial_text);
    EXPECT_EQ(token->medial, c.medial);
    EXPECT_EQ(token->nucleus_text, c.nucleus_text);
    EXPECT_EQ(token->nucleus, c.nucleus);
    EXPECT_EQ(or_empty(token->coda_text), c.coda_text);
    EXPECT_EQ(token->coda, c.coda);
    EXPECT_EQ(token->tone, c.tone);
    EXPECT_EQ(token->punctuation, std::nullopt);
    EXPECT_EQ(token->score, 1.0f);
    EXPECT_FALSE(token->phrase_end);
    EXPECT_FALSE(token->sentence_end);
    EXPECT_EQ(token->origin, TokenOrigin::parsed);
  }
}

TEST(ParseSyllable, KeepsNormalizedFormToneLetterAndPunctuation) {
  const auto nghieng = parse_syllable("Nghiêng");
  ASSERT_TRUE(nghieng);
  EXPECT_EQ(nghieng->normalized, "nghiêng");
  EXPECT_EQ(nghieng->tone_letter, std::nullopt);

  const auto khuay = parse_syllable("khuấy");
  ASSERT_TRUE(khuay);
  EXPECT_EQ(khuay->tone_letter, "a");

  const auto ha = parse_syllable("Hà,");
  ASSERT_TRUE(ha);
  EXPECT_EQ(ha->punctuation, ",");
  EXPECT_EQ(ha->normalized, "hà,");
  EXPECT_EQ(ha->text, "Hà,");

  const auto xin = parse_syllable("(xin)");
  ASSERT_TRUE(xin);
  EXPECT_EQ(xin->punctuation, "()");
  EXPECT_EQ(xin->nucleus, "I");

  // A decomposed word is composed by the clean-up before parsing.
  const auto decomposed = parse_syllable("ho\u0061\u0300");
  ASSERT_TRUE(decomposed);
  EXPECT_EQ(decomposed->normalized, "hoà");
  EXPECT_EQ(decomposed->tone, Tone::HUYEN);
}

TEST(ParseSyllable, RefusesWithTheMessageOfTheFirstFailedCheck) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"...", "Không có âm tiết để phân tích"},
      {"", "Không có âm tiết để phân tích"},
      {"Hòá", "Âm tiết có nhiều dấu thanh: hòá"},
      {"qu", "Phần nguyên âm sau qu không hợp lệ: "},
      {"quo", "Âm đệm W không kết hợp với nguyên âm O"},
      {"hm", "Cụm nguyên âm không hợp lệ hoặc chưa có quy tắc: m"},
      {"at", "Coda tắc P/T/C/CH chỉ kết hợp với thanh sắc hoặc nặng"},
      {"ách", ""},
      {"hòò", ""},  // the same mark twice counts once
  };
  for (const auto& [word, message] : cases) {
    SCOPED_TRACE(word);
    const auto token = parse_syllable(word);
    if (message.empty()) {
      EXPECT_TRUE(token) << token.error().text();
    } else {
      ASSERT_FALSE(token);
      EXPECT_EQ(token.error().text(), message);
    }
  }
}

TEST(ExtractTone, SplitsTheMarkFromTheBase) {
  const auto split = extract_tone("giếng");
  ASSERT_TRUE(split);
  EXPECT_EQ(split->base, "giêng");
  EXPECT_EQ(split->tone, Tone::SAC);
  EXPECT_EQ(split->tone_letter, "e");

  const auto dot = extract_tone("ợ");
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->base, "ơ");
  EXPECT_EQ(dot->tone, Tone::NANG);
  EXPECT_EQ(dot->tone_letter, "o");
}

TEST(ApplyToneMark, PutsTheMarkOnTheCarryingVowel) {
  const std::vector<std::tuple<std::string, Tone, std::string>> cases = {
      {"iê", Tone::SAC, "iế"}, {"ươ", Tone::SAC, "ướ"}, {"oo", Tone::SAC, "oó"}, {"ua", Tone::SAC, "úa"},
      {"ưa", Tone::SAC, "ứa"}, {"ia", Tone::NGA, "ĩa"},  {"ơ", Tone::NANG, "ợ"},  {"a", Tone::NGANG, "a"},
      {"", Tone::HOI, ""},     {"Â", Tone::HUYEN, "Ầ"},
  };
  for (const auto& [nucleus, tone, expected] : cases) {
    EXPECT_EQ(apply_tone_mark(nucleus, tone), expected) << nucleus;
  }
}

TEST(RespellSyllable, MovesTheMarkToTheNucleusAndKeepsTheCasePattern) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"HÒA", "HOÀ"},     {"Hòa", "Hoà"},     {"hòa", "hoà"},   {"thủy", "thuỷ"},
      {"quốc", "quốc"},   {"gì", "gì"},       {"già", "già"},   {"người", "người"},
      {"Khuya,", "Khuya"}, {"API", std::nullopt}, {"quá", "quá"}, {"nghĩa", "nghĩa"},
  };
  for (const auto& [word, expected] : cases) {
    EXPECT_EQ(respell_syllable(word), expected) << word;
  }
}

// Words of other languages that no Vietnamese reader would take for a syllable.
TEST(ParseSyllable, RefusesForeignWords) {
  std::ifstream file(std::filesystem::path(ORVANE_SOURCE_DIR) / "core/domain/text/testdata/non_vietnamese_words.txt");
  ASSERT_TRUE(file) << "fixture missing";
  std::size_t count = 0;
  for (std::string word; std::getline(file, word);) {
    if (word.empty() || word.front() == '#') continue;
    ++count;
    EXPECT_FALSE(parse_syllable(word)) << word << " was accepted";
  }
  EXPECT_GT(count, 50u);
}

// Every one-syllable entry of the Vietnamese spelling dictionary, when it is installed.
TEST(ParseSyllable, AcceptsTheWordsOfTheVietnameseDictionary) {
  const std::filesystem::path dictionary = "/usr/share/hunspell/vi_VN.dic";
  if (!std::filesystem::exists(dictionary)) GTEST_SKIP() << "hunspell-vi is not installed";
  std::ifstream file(dictionary);
  std::string line;
  std::getline(file, line);  // entry count
  std::size_t words = 0;
  std::vector<std::string> refused;
  while (std::getline(file, line)) {
    const std::string word = line.substr(0, line.find('/'));
    // Several syllables, and acronyms written in capitals, are not single syllables.
    if (word.empty() || word.find_first_of(" -") != std::string::npos) continue;
    if (word.size() > 1 && std::all_of(word.begin(), word.end(), [](unsigned char c) { return c < 0x80 && std::isupper(c); })) {
      continue;
    }
    ++words;
    if (const auto token = parse_syllable(word); !token) refused.push_back(word + " (" + token.error().text() + ")");
  }
  ASSERT_GT(words, 6000u);
  const double rate = 1.0 - static_cast<double>(refused.size()) / static_cast<double>(words);
  std::string listing;
  for (const auto& entry : refused) listing += "\n  " + entry;
  RecordProperty("acceptance_rate", std::to_string(rate));
  std::printf("accepted %zu of %zu dictionary syllables (%.4f)%s\n", words - refused.size(), words, rate,
              listing.c_str());
  EXPECT_GE(rate, 0.995);
}

}  // namespace
}  // namespace orvane::text
