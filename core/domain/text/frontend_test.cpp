#include "core/domain/text/frontend.hpp"

#include <gtest/gtest.h>

#include <random>

#include "core/common/test_support.hpp"
#include "core/common/unicode.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {
namespace {

TEST(ParseDialect, AcceptsTheThreeExactWords) {
  EXPECT_EQ(parse_dialect("north").value(), Dialect::north);
  EXPECT_EQ(parse_dialect("central").value(), Dialect::central);
  EXPECT_EQ(parse_dialect("south").value(), Dialect::south);
  EXPECT_EQ(static_cast<int>(Dialect::south), 2);
}

TEST(ParseDialect, RefusesEverythingElse) {
  for (const std::string_view text : {"North", "NORTH", " north", "north ", "", "mien-bac"}) {
    const auto parsed = parse_dialect(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().text(), "dialect phải là north, central hoặc south");
  }
}

std::vector<std::string> texts_of(const std::vector<SyllableToken>& tokens) {
  std::vector<std::string> texts;
  for (const auto& token : tokens) texts.push_back(token.text);
  return texts;
}

TEST(TextFrontendCreate, SortsKeysIntoTheTwoMaps) {
  const TextFrontend frontend =
      TextFrontend::create(Dialect::south, TextMap{{"Hà Nội", "thủ đô"}, {"OK", "ô kê ạ"}, {"tp", "tỉnh"}},
                           TextMap{{"OK", "second"}, {"xyz", "ích"}});
  EXPECT_EQ(frontend.dialect, Dialect::south);
  EXPECT_FALSE(frontend.custom_readings);
  EXPECT_FALSE(frontend.resolve_oov);
  EXPECT_TRUE(frontend.respell_syllables && frontend.read_english_words && frontend.read_roman_numerals &&
              frontend.read_stem_notation);
  EXPECT_EQ(frontend.readings.at("Hà Nội"), "thủ đô");
  EXPECT_FALSE(frontend.readings_lower.contains("hà nội"));
  // The first map wins over the second, both over the built-in table.
  EXPECT_EQ(frontend.readings.at("OK"), "ô kê ạ");
  EXPECT_EQ(frontend.readings_lower.at("ok"), "ô kê ạ");
  EXPECT_EQ(frontend.readings_lower.at("tp"), "tỉnh");
  EXPECT_EQ(frontend.readings_lower.at("xyz"), "ích");
  // Built-in keys of letters only go to the lower-cased map alone; phrases to both.
  const TextFrontend plain = TextFrontend::create(Dialect::north);
  EXPECT_TRUE(plain.readings_lower.contains("hn"));
  EXPECT_FALSE(plain.readings.contains("hn"));
  EXPECT_TRUE(plain.readings.contains("tp.hcm"));
  EXPECT_TRUE(plain.readings.contains("CO2"));
  EXPECT_TRUE(plain.readings_lower.contains("co2"));
}

TEST(Tokenize, CutsWordsAndAttachesMarks) {
  const TextFrontend frontend = TextFrontend::create(Dialect::north);
  const auto tokens = frontend.tokenize("Xin chào, thế giới!", 0);
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(texts_of(tokens), (std::vector<std::string>{"Xin", "chào", "thế", "giới"}));
  EXPECT_FALSE(tokens[0].punctuation);
  EXPECT_EQ(tokens[1].punctuation, ",");
  EXPECT_TRUE(tokens[1].phrase_end);
  EXPECT_FALSE(tokens[1].sentence_end);
  EXPECT_EQ(tokens[3].punctuation, "!");
  EXPECT_TRUE(tokens[3].phrase_end && tokens[3].sentence_end);
  EXPECT_EQ(tokens[1].onset, "CH");
  EXPECT_EQ(tokens[1].tone, Tone::HUYEN);
}

TEST(Tokenize, MarksAroundAndAfterWords) {
  const TextFrontend frontend = TextFrontend::create(Dialect::north);
  const auto bracketed = frontend.tokenize("(xin)", 0);
  ASSERT_EQ(bracketed.size(), 1u);
  EXPECT_EQ(bracketed[0].punctuation, "()");

  struct Case {
    std::string_view text;
    bool phrase_end;
    bool sentence_end;
  };
  for (const Case& c : {Case{"xin.,", true, false}, Case{"xin,.", true, true}, Case{"xin…", false, false},
                        Case{"xin?", true, true}, Case{"xin;", true, false}}) {
    const auto tokens = frontend.tokenize(c.text, 0);
    ASSERT_EQ(tokens.size(), 1u) << c.text;
    EXPECT_EQ(tokens[0].phrase_end, c.phrase_end) << c.text;
    EXPECT_EQ(tokens[0].sentence_end, c.sentence_end) << c.text;
  }
  for (std::string_view empty : {"", "  \t\u3000 ", "...,!?", "« — »"}) {
    EXPECT_TRUE(frontend.tokenize(empty, 0).empty()) << empty;
  }
}

TEST(Tokenize, UnreadableWordBecomesOneFallbackToken) {
  const TextFrontend frontend = TextFrontend::create(Dialect::north);
  const auto tokens = frontend.tokenize("xyzzy", 0);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0], make_fallback_token("xyzzy"));
  EXPECT_EQ(tokens[0].text, "xyzzy");
  EXPECT_EQ(tokens[0].nucleus_text, "xyzzy");
  EXPECT_EQ(tokens[0].score, 0.0f);
  EXPECT_EQ(tokens[0].origin, TokenOrigin::fallback);
}

TEST(MakeFallbackToken, TheWordAsItsNucleus) {
  const SyllableToken token = make_fallback_token("ÁBC");
  EXPECT_EQ(token.text, "ÁBC");
  EXPECT_EQ(token.normalized, "ábc");
  EXPECT_EQ(token.nucleus_text, "ÁBC");
  EXPECT_FALSE(token.onset_text || token.medial_text || token.coda_text || token.tone_letter || token.punctuation);
  EXPECT_EQ(token.onset, "NONE");
  EXPECT_EQ(token.medial, "NONE");
  EXPECT_EQ(token.nucleus, "A");
  EXPECT_EQ(token.coda, "NONE");
  EXPECT_EQ(token.tone, Tone::NGANG);
  EXPECT_FALSE(token.phrase_end || token.sentence_end);
}

TEST(Tokenize, OutOfVocabularyWordsAreReadWhenAsked) {
  TextFrontend frontend = TextFrontend::create(Dialect::north);
  frontend.resolve_oov = true;
  const auto tokens = frontend.tokenize("XKCD.", 0);
  ASSERT_GT(tokens.size(), 1u);
  for (const auto& token : tokens) {
    EXPECT_EQ(token.text, "XKCD");
    EXPECT_LE(token.score, 0.5f);
    EXPECT_EQ(token.origin, TokenOrigin::parsed);
  }
  EXPECT_EQ(tokens.back().punctuation, ".");
  EXPECT_TRUE(tokens.back().sentence_end);
  EXPECT_FALSE(tokens.front().punctuation);
}

// The written words the tokens come from: a token that continues a word joins the one before.
std::vector<std::string> written_words(const std::vector<SyllableToken>& tokens) {
  std::vector<std::string> words;
  for (const auto& token : tokens) {
    if (token.continues_word) {
      EXPECT_FALSE(words.empty());
      EXPECT_EQ(token.text, words.back());
      continue;
    }
    words.push_back(token.text);
  }
  return words;
}

TEST(Tokenize, TheTokensOfOneUnknownWordAreMarkedAsItsParts) {
  TextFrontend frontend = TextFrontend::create(Dialect::north);
  frontend.resolve_oov = true;
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {"XYZ XYZ.", {"XYZ", "XYZ"}},
      {"computer, tivi", {"computer", "tivi"}},
      {"USB 12", {"diu", "ét", "bi", "mười", "hai"}},
      {"Xin chào", {"Xin", "chào"}},
  };
  for (const auto& [text, words] : cases) {
    const auto tokens = frontend.process(text);
    EXPECT_EQ(written_words(tokens), words) << text;
  }
  EXPECT_GT(frontend.process("computer").size(), 1u);
  // A reading inside a reading: the outer word is the one written.
  frontend.custom_readings = TextMap{{"ích", "XQ"}};
  EXPECT_EQ(written_words(frontend.tokenize("XQ", 0)), std::vector<std::string>{"XQ"});
}

TEST(Tokenize, ReadingsThatLeadBackNestAtMostEightTimes) {
  // "XQ" spells as "ích qui"; the custom reading sends "ích" back to "XQ", for ever.
  TextFrontend frontend = TextFrontend::create(Dialect::north);
  frontend.resolve_oov = true;
  frontend.custom_readings = TextMap{{"ích", "XQ"}};
  const auto tokens = frontend.tokenize("XQ", 0);
  ASSERT_FALSE(tokens.empty());
  EXPECT_LE(tokens.size(), MAX_TOKENS_PER_OOV_WORD);
  bool deepest_seen = false;
  for (const auto& token : tokens) {
    EXPECT_EQ(token.text, "XQ");
    if (token.origin == TokenOrigin::fallback) {
      deepest_seen = true;
      EXPECT_EQ(token.score, 0.0f);
    }
  }
  EXPECT_TRUE(deepest_seen);
}

TEST(Tokenize, OneWordCannotGrowWithoutBound) {
  // Every spelled letter leads back to a word that spells into more unreadable words: with
  // depth 8 alone this grows into millions of tokens, and the work with them. Readings four
  // times as long take about as long: the work stops with the tokens.
  TextFrontend frontend = TextFrontend::create(Dialect::north);
  frontend.resolve_oov = true;
  const auto growth = testing::growth_from_n_to_4n(
      [&](std::size_t words) {
        std::string reading = "XX";
        for (std::size_t i = 1; i < words; ++i) reading += " XX";
        frontend.custom_readings = TextMap{{"ích", reading}};
        // Read often enough to be timed.
        for (int text = 0; text < 100; ++text) {
          const auto tokens = frontend.process("XX và XX");
          // Each of the two unreadable words keeps its own bound; "và" reads as it is.
          EXPECT_LE(tokens.size(), 2 * MAX_TOKENS_PER_OOV_WORD + 1);
          EXPECT_GE(tokens.size(), 3u);
        }
      },
      2);
  EXPECT_TRUE(growth.linear()) << growth;
}

// One long word is read in time linear in its length, on a small stack, unknown words read or
// not: consonants that no syllable says, again and again (sokhdt), Vietnamese syllables written
// together (nhanh), both, and both with marks.
TEST(Process, LongWordsReadInLinearTimeOnASmallStack) {
  for (const std::string_view piece : {"sokhdt", "nhanh", "sokhdtnh", "ViệtNamsokhdt"}) {
    for (const bool oov : {true, false}) {
      TextFrontend frontend = TextFrontend::create(Dialect::north);
      frontend.resolve_oov = oov;
      testing::Growth growth;
      testing::run_with_stack(256 * 1024, [&] {
        growth = testing::growth_from_n_to_4n(
            [&](std::size_t n) {
              const auto tokens = frontend.process(testing::repeated(piece, n));
              EXPECT_EQ(tokens.size(), oov ? MAX_TOKENS_PER_OOV_WORD : 1) << piece;
            },
            oov ? 500 : 5000);
      });
      EXPECT_TRUE(growth.linear()) << piece << (oov ? " read: " : " left: ") << growth;
    }
  }
}

TEST(Process, CustomReadingsThenNormaliserThenTokeniser) {
  TextFrontend frontend = TextFrontend::create(Dialect::north);
  EXPECT_TRUE(frontend.process("").empty());
  EXPECT_TRUE(frontend.process(" \n ").empty());
  frontend.custom_readings = TextMap{{"API", "ây pi ai"}};
  const auto tokens = frontend.process("Gọi API lúc 7h.");
  EXPECT_EQ(texts_of(tokens),
            (std::vector<std::string>{"Gọi", "ây", "pi", "ai", "lúc", "bảy", "giờ"}));
  EXPECT_EQ(tokens.back().punctuation, ".");
  EXPECT_TRUE(tokens.back().sentence_end);
}

// The tokens of every chunk of a reading cut at blanks, joined.
std::vector<SyllableToken> chunk_shares(const TextFrontend& frontend, const std::vector<std::string>& chunks) {
  std::vector<SyllableToken> joined;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    for (SyllableToken& token : frontend.tokenize_chunk(chunks, i)) joined.push_back(std::move(token));
  }
  return joined;
}

TEST(TokenizeChunk, TheSharesOfAllChunksAreTheWholeReadingsTokens) {
  TextFrontend frontend = TextFrontend::create(Dialect::north);
  frontend.resolve_oov = true;
  const std::vector<std::vector<std::string>> cuts{
      {"anh nói:", "\"đi thôi.\"", "rồi đi."},
      {"xin chào", "(các bạn)", "và", "« thầy cô »,", "hẹn gặp lại"},
      // Chunks without words, first, between and last; marks that end a sentence after a cut.
      {"...", "« xin", "chào", ". ,", "— (", "bạn", "khỏe", "không? »", "!", ")"},
      {"(", "[", "xin"},
      {"xin", "...", "...", "chào"},
      {"XKCD", "(USB", "12)", "computer"},
      {"...", "?"},
      // Quotes that open a word after a cut, and those that open nothing.
      {"nói", "\"", "hay\"", "(", "\"đi", "O'", "Neil"},
  };
  for (const auto& chunks : cuts) {
    std::string whole;
    for (const std::string& chunk : chunks) whole += (whole.empty() ? "" : " ") + chunk;
    EXPECT_EQ(chunk_shares(frontend, chunks), frontend.tokenize(whole, 0)) << whole;
  }
}

TEST(TokenizeChunk, MarksOpeningAChunkJoinTheTokenBeforeIt) {
  const TextFrontend frontend = TextFrontend::create(Dialect::north);
  const std::vector<std::string> chunks{"anh nói", ". (", "\"đi", "thôi"};
  const auto said = frontend.tokenize_chunk(chunks, 0);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[1].punctuation, ".(\"");
  EXPECT_TRUE(said[1].phrase_end && said[1].sentence_end);
  EXPECT_TRUE(frontend.tokenize_chunk(chunks, 1).empty());
  const auto going = frontend.tokenize_chunk(chunks, 2);
  ASSERT_EQ(going.size(), 1u);
  EXPECT_FALSE(going[0].punctuation);
  // Alone, a chunk keeps the marks before its first word on that word.
  EXPECT_EQ(frontend.tokenize(chunks[2], 0)[0].punctuation, "\"");
}

// A reading of the user's that holds numbers is read like text: no digit reaches the encoder,
// and the reading's own words stay as it says them, even where one is the key itself.
TEST(Process, ReadingsOfTheUserThatHoldNumbersAreReadLikeText) {
  struct Case {
    TextMap readings;
    std::string_view text;
    std::string_view words;
  };
  const std::vector<Case> cases{
      {{{"Nam", "123 Nam"}}, "Chào Nam!", "chào một trăm hai mươi ba nam"},
      {{{"abc", "số 2, lầu 3"}}, "ABC.", "số hai lầu ba"},
      {{{"xyz", "ngày 1/5"}}, "Gặp xyz", "gặp ngày một tháng năm"},
      {{{"Q", "quận 10"}}, "Q", "quận mười"},
  };
  for (const Case& c : cases) {
    for (const bool custom : {false, true}) {
      TextFrontend frontend = TextFrontend::create(Dialect::north, custom ? std::nullopt : std::optional(c.readings));
      frontend.resolve_oov = true;
      if (custom) frontend.custom_readings = c.readings;
      std::string spoken;
      for (const SyllableToken& token : frontend.process(c.text)) {
        EXPECT_EQ(token.origin, TokenOrigin::parsed) << c.text << ": " << token.text;
        EXPECT_EQ(token.text.find_first_of("0123456789"), std::string::npos) << c.text << ": " << token.text;
        spoken += (spoken.empty() ? "" : " ") + token.normalized;
      }
      EXPECT_EQ(spoken, c.words) << c.text << (custom ? " (custom reading)" : " (override)");
    }
  }
}

// Formulas, units and numbers glued to letters: every word they give the model is a syllable,
// none a fallback token, and every digit is spoken.
TEST(Process, FormulasUnitsAndGluedNumbersGiveOnlySyllables) {
  const TextFrontend frontend = TextFrontend::create(Dialect::north);
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"lớp 12A", "lớp mười hai a"},
      {"H2O, Ca(OH)2", "hi đờ rô hai ô xi can xi mở ngoặc ô xi hi đờ rô đóng ngoặc hai"},
      {"16GB", "mười sáu gi ga bai"},
      {"QL1A", "quốc lộ một a"},
      {"U23", "u hai mươi ba"},
      {"PM2.5", "pê em hai phẩy năm"},
      {"500k", "năm trăm nghìn"},
  };
  for (const auto& [text, words] : cases) {
    std::string spoken;
    for (const SyllableToken& token : frontend.process(text)) {
      EXPECT_EQ(token.origin, TokenOrigin::parsed) << text << ": " << token.text;
      spoken += (spoken.empty() ? "" : " ") + token.normalized;
    }
    EXPECT_EQ(spoken, words) << text;
  }
}

// Random and hostile texts (valid UTF-8 only: ill-formed text is refused where it enters
// the system): every call returns, and every word comes out as at least one token.
TEST(Process, NeverFailsOnHostileText) {
  TextFrontend frontend = TextFrontend::create(Dialect::north);
  const std::vector<std::u32string> alphabet = {
      U"0", U"1", U"9", U"5", U".", U",", U"-", U"+", U"/", U":", U"%", U"h", U"G", U"x", U"=", U"<",
      U">", U"&", U"@", U"$", U"^", U"_", U"{", U"}", U"(", U")", U"[", U"]", U"\\", U" ", U"\n", U"\t",
      U"a", U"ă", U"ệ", U"Ư", U"đ", U"Đ", U"k", U"m", U"s", U"×", U"÷", U"≥", U"–", U"…", U"“", U"é",
      U"ß", U"İ", U"Σ", U"ж", U"中", U"٣", U"𝔸", U"😀", U"\u0301", U"\u00a0", U"\u200b", U"\\frac",
      U"\\sqrt", U"H2O", U"km/h", U"°C", U"tp.hcm", U"XIV", U"ngày ", U"đồng", U"vnd", U"$$"};
  std::mt19937 random(20240512);
  std::vector<std::string> texts = {
      std::string(5000, '9'),
      std::string(2000, '(') + "x" + std::string(2000, ')'),
      std::string(500, '{') + std::string(500, '}'),
      "\\frac{" + std::string(300, '{') + "1}{2}" + std::string(300, '}'),
      [] {
        std::string nested;
        for (int i = 0; i < 200; ++i) nested += "\\frac{1}{";
        return nested + "2" + std::string(200, '}');
      }(),
      std::string(3000, '-') + "5",
      [] {
        std::string digits;
        for (int i = 0; i < 1000; ++i) digits += "1.000,5-2/3%";
        return digits;
      }(),
      "a@b@c@d.e.f@" + std::string(2000, 'a') + "@" + std::string(2000, '.'),
      "$" + std::string(1000, '$') + "x^{" + std::string(500, '^') + "}",
  };
  for (int i = 0; i < 400; ++i) {
    std::u32string text;
    const int length = static_cast<int>(random() % 120);
    for (int j = 0; j < length; ++j) text += alphabet[random() % alphabet.size()];
    texts.push_back(unicode::to_utf8(text));
  }
  // Each text is read as it is and four times over, which takes about four times as long.
  for (bool oov : {false, true}) {
    frontend.resolve_oov = oov;
    const auto growth = testing::growth_from_n_to_4n(
        [&](std::size_t times) {
          for (const std::string& text : texts) {
            ASSERT_TRUE(unicode::is_valid_utf8(text));
            const auto tokens = frontend.process(testing::repeated(text, times));
            for (const auto& token : tokens) {
              EXPECT_FALSE(token.text.empty()) << text;
              EXPECT_TRUE(unicode::is_valid_utf8(token.text)) << text;
            }
          }
        },
        1);
    EXPECT_TRUE(growth.linear()) << (oov ? "unknown words read: " : "unknown words left: ") << growth;
  }
}

}  // namespace
}  // namespace orvane::text
