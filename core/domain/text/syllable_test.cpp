/*
 * Tests the Vietnamese syllable functions: parse_syllable's parts, labels, tone and refusal
 * messages, extract_tone, apply_tone_mark and respell_syllable. Most tests are tables of words,
 * each checked in a loop under SCOPED_TRACE so a failure names its word. Two tests read word lists
 * from disk: a fixture of foreign words that must all be refused, and the installed hunspell
 * Vietnamese dictionary, which must parse at a rate of at least 99.5%. The second namespace block
 * checks that precomposed and decomposed spellings agree, and that a word parsed again, after
 * thousands of others or on another thread, gives the same result.
 */
#include "core/domain/text/syllable.hpp"

#include "core/common/unicode.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace orvane::text {
namespace {

// Written parts and labels of one parsed word; "" stands for an absent written part.
struct Parsed {
  std::string word;
  // Each pair holds the written part, then the label the parser gives it; a part that is absent is
  // labelled NONE.
  std::string onset_text, onset;
  std::string medial_text, medial;
  std::string nucleus_text, nucleus;
  std::string coda_text, coda;
  Tone tone;
};

// Maps an absent written part to "" so it compares with the table's empty strings; an absent part
// and an empty one therefore look the same here.
std::string or_empty(const std::optional<std::string>& text) { return text.value_or(""); }

TEST(ParseSyllable, TakesWordsApart) {
  // The table separates spellings that look alike: "gì" has onset text g with label GI and nucleus
  // i, while "già" has onset text gi; "quá" has medial u, but "quốc" has onset text q and the
  // nucleus uô.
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
    // ASSERT inside the loop ends the whole test at the first refused word; the streamed message
    // is built only on failure, so error() is read only from a refused token.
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
    // A plain word with no punctuation must come back with score 1.0, no phrase or sentence end,
    // and origin parsed.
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
  // No mark means no tone letter, while khuấy gives "a": the letter under the marked vowel,
  // without its circumflex.
  EXPECT_EQ(nghieng->tone_letter, std::nullopt);

  const auto khuay = parse_syllable("khuấy");
  ASSERT_TRUE(khuay);
  EXPECT_EQ(khuay->tone_letter, "a");

  // The punctuation is reported on its own but stays in both text and normalized; for "(xin)" the
  // two brackets are gathered into "()" and the syllable inside still parses.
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

// "ách" passes while "at" fails, because a stop coda needs sắc or nặng. The message for "Hòá"
// quotes the word lower-cased.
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
    // An empty expected message means the word must be accepted.
    if (message.empty()) {
      EXPECT_TRUE(token) << token.error().text();
    } else {
      ASSERT_FALSE(token);
      EXPECT_EQ(token.error().text(), message);
    }
  }
}

TEST(ExtractTone, SplitsTheMarkFromTheBase) {
  // The tone letter is the base letter of the marked vowel: "e" for ế, "o" for ợ.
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
  // The mark goes on the first vowel of ua, ưa and ia, and on the second of iê, ươ and oo. NGANG
  // and an empty nucleus return the input unchanged, and a capital stays a capital.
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
  // "hòa" becomes "hoà" and "thủy" becomes "thuỷ"; the trailing comma of "Khuya," is dropped, and
  // "API" has no respelling.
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
    // Blank lines and lines starting with '#' are skipped and not counted.
    if (word.empty() || word.front() == '#') continue;
    ++count;
    EXPECT_FALSE(parse_syllable(word)) << word << " was accepted";
  }
  // More than 50 words are required, so an emptied or truncated fixture cannot pass by checking
  // nothing.
  EXPECT_GT(count, 50u);
}

// Every one-syllable entry of the Vietnamese spelling dictionary, when it is installed.
TEST(ParseSyllable, AcceptsTheWordsOfTheVietnameseDictionary) {
  const std::filesystem::path dictionary = "/usr/share/hunspell/vi_VN.dic";
  // The test is skipped, not failed, when the dictionary is absent.
  if (!std::filesystem::exists(dictionary)) GTEST_SKIP() << "hunspell-vi is not installed";
  std::ifstream file(dictionary);
  std::string line;
  // The first line of a hunspell .dic file is its entry count, not a word.
  std::getline(file, line);  // entry count
  std::size_t words = 0;
  std::vector<std::string> refused;
  while (std::getline(file, line)) {
    // Cuts off the affix flags after '/'; with no '/', find returns npos and substr keeps the
    // whole line.
    const std::string word = line.substr(0, line.find('/'));
    // Several syllables, and acronyms written in capitals, are not single syllables.
    if (word.empty() || word.find_first_of(" -") != std::string::npos) continue;
    // Skips only words longer than one letter that are all ASCII capitals; a single capital letter
    // is still tested.
    if (word.size() > 1 && std::all_of(word.begin(), word.end(), [](unsigned char c) { return c < 0x80 && std::isupper(c); })) {
      continue;
    }
    ++words;
    if (const auto token = parse_syllable(word); !token) refused.push_back(word + " (" + token.error().text() + ")");
  }
  // Guards the rate against a dictionary too small to measure.
  ASSERT_GT(words, 6000u);
  // For example, 30 refusals in 6000 words give 1 - 0.005 = 0.995, which still meets the bound
  // below.
  const double rate = 1.0 - static_cast<double>(refused.size()) / static_cast<double>(words);
  std::string listing;
  for (const auto& entry : refused) listing += "\n  " + entry;
  // The rate is recorded in the test's report, and the refused words are printed with their
  // messages for inspection.
  RecordProperty("acceptance_rate", std::to_string(rate));
  std::printf("accepted %zu of %zu dictionary syllables (%.4f)%s\n", words - refused.size(), words, rate,
              listing.c_str());
  EXPECT_GE(rate, 0.995);
}

}  // namespace
}  // namespace orvane::text

namespace orvane::text {
namespace {

// Words of precomposed letters take the table path; their decomposed forms take the general
// one. Both must give the same parts, messages and respellings.
std::vector<std::string> precomposed_words() {
  std::vector<std::string> words = {"Nghiêng", "QUỐC", "Gìn",   "khuỷu", "ĐƯỜNG", "hoà",  "tuý",  "giữa", "ơi",
                                    "Ảnh",     "dấu",  "ấy",    "mẹ",    "ĐẤT",   "ThUở", "ực",   "ạch",  "áà",
                                    "mãã",     "Quý",  "khuya", "xoong", "gịt",   "bán",  "bàn",  "anh",  "y"};
  // Each of the 12 vowels takes no mark or one of the five tone marks, in 5 frames and 2 cases:
  // 720 generated words on top of the 27 listed, which include doubled marks such as "áà".
  const std::u32string vowels = U"aăâeêioôơuưy";
  for (char32_t vowel : vowels) {
    for (const char32_t* mark : {U"", U"\u0300", U"\u0301", U"\u0309", U"\u0303", U"\u0323"}) {
      // nfc composes the vowel and its combining mark into one code point.
      const std::string toned = unicode::nfc(unicode::to_utf8(std::u32string(1, vowel) + mark));
      for (const std::string& word : {"t" + toned + "n", "t" + toned + "p", "qu" + toned, toned + "i", toned}) {
        words.push_back(word);
        words.push_back(unicode::to_upper(word));
      }
    }
  }
  return words;
}

// Parses are kept per thread: a word read again, after many others took the table's slots or
// on a thread that never saw it, gets the parse (or the refusal) it got the first time.
TEST(ParseSyllable, AWordReadAgainGetsTheSameParse) {
  std::vector<std::string> words = precomposed_words();
  // These add refusals, punctuation and over-long words, so refusal messages are compared across
  // passes too.
  for (const std::string word : {"xyz", "", "...", "bánh,", "(Hà", "tỉnhhh", "nghiêngggggggggggggggggggggggggggggg"}) {
    words.push_back(word);
  }
  const auto texts = [&words] {
    std::vector<std::string> parsed;
    for (const std::string& word : words) {
      const auto token = parse_syllable(word);
      if (token) {
        EXPECT_EQ(token->text, word);
      }
      // Each result is flattened into one string, so comparing whole vectors covers every label,
      // the tone, the punctuation and the refusal text.
      parsed.push_back(token ? token->text + "|" + token->normalized + "|" + token->onset + "|" + token->medial + "|" +
                                   token->nucleus + "|" + token->coda + "|" + std::string(tone_label(token->tone)) +
                                   "|" + token->punctuation.value_or("")
                             : "refused: " + token.error().text());
    }
    return parsed;
  };
  const std::vector<std::string> first = texts();
  // 5000 distinct words "t0" to "t4999" are parsed between the two passes.
  for (int i = 0; i < 5000; ++i) (void)parse_syllable("t" + std::to_string(i));
  EXPECT_EQ(texts(), first);
  std::vector<std::string> elsewhere;
  // The thread is joined before elsewhere is read, so the comparison sees the complete result.
  std::thread([&] { elsewhere = texts(); }).join();
  EXPECT_EQ(elsewhere, first);
}

TEST(ParseSyllable, PrecomposedWordsReadAsTheirDecomposedForms) {
  for (const std::string& word : precomposed_words()) {
    SCOPED_TRACE(word);
    const std::string decomposed = unicode::nfd(word);
    // nfd leaves a word unchanged only when it holds no precomposed letter.
    if (decomposed == word) continue;  // plain ASCII: one path only
    auto fast = parse_syllable(word);
    auto general = parse_syllable(decomposed);
    ASSERT_EQ(fast.has_value(), general.has_value());
    if (fast) {
      // Only text may differ, since it keeps the decomposed input; after copying it over, every
      // other field must be equal.
      general->text = word;
      EXPECT_EQ(*fast, *general);
    } else {
      EXPECT_EQ(fast.error().text(), general.error().text());
    }
    auto fast_split = extract_tone(word);
    auto general_split = extract_tone(decomposed);
    ASSERT_EQ(fast_split.has_value(), general_split.has_value());
    if (fast_split) {
      EXPECT_EQ(fast_split->base, general_split->base);
      EXPECT_EQ(fast_split->tone, general_split->tone);
      EXPECT_EQ(fast_split->tone_letter, general_split->tone_letter);
    }
    EXPECT_EQ(respell_syllable(word), respell_syllable(decomposed));
  }
}

TEST(ApplyToneMark, TableMarksMatchComposition) {
  // 24 letters, lower and upper case, times five tones make 120 checks.
  for (char32_t vowel : std::u32string(U"aăâeêioôơuưyAĂÂEÊIOÔƠUƯY")) {
    const std::string letter = unicode::to_utf8(std::u32string(1, vowel));
    for (auto [tone, mark] : {std::pair{Tone::HUYEN, U'\u0300'}, std::pair{Tone::SAC, U'\u0301'},
                              std::pair{Tone::HOI, U'\u0309'}, std::pair{Tone::NGA, U'\u0303'},
                              std::pair{Tone::NANG, U'\u0323'}}) {
      // The expected form is the letter decomposed, the tone mark appended and the result
      // recomposed: ê is e with U+0302, and adding U+0301 composes to ế.
      const std::string composed = unicode::nfc(unicode::nfd(letter) + unicode::to_utf8(std::u32string(1, mark)));
      EXPECT_EQ(apply_tone_mark(letter, tone), composed) << letter;
    }
  }
}

}  // namespace
}  // namespace orvane::text
