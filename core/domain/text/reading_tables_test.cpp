#include "core/domain/text/reading_tables.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <ranges>
#include <set>
#include <string>

#include "core/domain/text/clean.hpp"
#include "core/domain/text/numbers.hpp"
#include "core/domain/text/resources.hpp"
#include "core/domain/text/stem_chemistry.hpp"
#include "core/domain/text/stem_math.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {
namespace {

// Every word of a reading (blanks around it allowed) must be a syllable the parser accepts.
void expect_syllables(std::string_view table, std::string_view key, std::string_view reading) {
  ASSERT_FALSE(strip_whitespace(reading).empty()) << table << ": " << key;
  std::size_t start = 0;
  while (start < reading.size()) {
    std::size_t end = reading.find(' ', start);
    if (end == std::string_view::npos) end = reading.size();
    const std::string word(reading.substr(start, end - start));
    start = end + 1;
    if (word.empty()) continue;
    auto parsed = parse_syllable(word);
    EXPECT_TRUE(parsed.has_value() && !parsed->punctuation)
        << table << ": " << key << " -> \"" << reading << "\", word \"" << word << "\": "
        << (parsed ? "punctuation" : parsed.error().text());
  }
}

// The readings are written by hand: every word of every reading of every built-in table,
// the STEM tables included, must be a syllable the parser accepts, or the model would get
// fallback tokens.
TEST(ReadingTables, EveryBuiltInReadingParsesAsSyllables) {
  const std::map<std::string, std::size_t> tables = {
      {"letter_readings.json", 33}, {"english_readings.json", 765}, {"foreign_readings.json", 676},
      {"acronym_readings.json", 347}, {"brand_readings.json", 13},  {"overrides_vi.json", 252},
      {"place_readings.json", 261},
  };
  for (const auto& [file, rows] : tables) {
    const auto table = nlohmann::json::parse(resource(file)).get<std::map<std::string, std::string>>();
    EXPECT_EQ(table.size(), rows) << file;
    for (const auto& [key, reading] : table) expect_syllables(file, key, reading);
  }
  for (const auto& element : ELEMENTS) expect_syllables("elements", element.symbol, element.name);
  for (const auto& unit : UNITS) expect_syllables("units", unit.symbol, unit.reading);
  for (const auto& command : MATH_COMMANDS) expect_syllables("maths commands", command.name, command.reading);
  for (const auto& symbol : MATH_SYMBOLS) expect_syllables("maths symbols", symbol.text, symbol.words);
  for (const auto& bracket : BRACKET_WORDS) expect_syllables("brackets", bracket.text, bracket.words);
  for (const auto& name : MATH_LETTER_NAMES) expect_syllables("maths letters", name, name);
  for (const auto& word : DIGIT_WORDS) expect_syllables("digits", word, word);
}

// The names and loanwords share the English lookup: a row is a lower-case word of letters that
// no other table reads first and that is no Vietnamese syllable, or it would never be used.
TEST(ReadingTables, EveryForeignRowTakesEffect) {
  using Table = std::map<std::string, std::string>;
  const auto english = nlohmann::json::parse(resource("english_readings.json")).get<Table>();
  std::set<std::string> phrases;
  for (const auto& [key, reading] : nlohmann::json::parse(resource("overrides_vi.json")).get<Table>()) {
    phrases.insert(lower_case(key));
  }
  for (const auto& [key, reading] : nlohmann::json::parse(resource("foreign_readings.json")).get<Table>()) {
    EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << key;
    EXPECT_FALSE(english.contains(key)) << key;
    EXPECT_FALSE(phrases.contains(key)) << key;
    EXPECT_FALSE(parse_syllable(key).has_value()) << key;
    EXPECT_EQ(lookup_english_reading(key), reading) << key;
  }
  EXPECT_EQ(lookup_english_reading("Venezuela"), "vê nê du ê la");
  EXPECT_EQ(lookup_english_reading("backend"), "béc ken");  // the English rows are still read
}

// A place row is a name written in ASCII words with capitals that reads otherwise than
// written: its marks, or its parts apart (Sapa is Sa Pa).
TEST(ReadingTables, EveryPlaceRowTakesEffect) {
  using Table = std::map<std::string, std::string>;
  for (const auto& [key, name] : nlohmann::json::parse(resource("place_readings.json")).get<Table>()) {
    EXPECT_NE(key, name);
    for (const auto part : std::views::split(key, ' ')) {
      const std::string word(part.begin(), part.end());
      EXPECT_TRUE(word.size() >= 2 && word[0] >= 'A' && word[0] <= 'Z' &&
                  word.find_first_not_of("abcdefghijklmnopqrstuvwxyz", 1) == std::string::npos)
          << key;
    }
    EXPECT_EQ(lookup_place_name(key), name) << key;
    EXPECT_TRUE(begins_place_name(key.substr(0, key.find(' ')))) << key;
  }
  EXPECT_EQ(lookup_place_name("Danang"), "Đà Nẵng");  // run together
  EXPECT_EQ(lookup_place_name("Buonmathuot"), "Buôn Ma Thuột");
  EXPECT_EQ(lookup_place_name("da nang"), std::nullopt);  // as written, case included
  EXPECT_EQ(lookup_place_name("DaNang"), std::nullopt);
  EXPECT_FALSE(begins_place_name("Nang"));
}

TEST(ReadingTables, LookupsAreExactExceptEnglishLowerCasing) {
  EXPECT_EQ(lookup_acronym_reading("IT"), "ai ti");
  EXPECT_EQ(lookup_acronym_reading("it"), std::nullopt);
  EXPECT_EQ(lookup_acronym_reading("It"), std::nullopt);
  EXPECT_EQ(lookup_english_reading("it"), "ít");
  EXPECT_EQ(lookup_english_reading("It"), "ít");

  EXPECT_EQ(lookup_acronym_reading("ThS"), "thạc sĩ");
  EXPECT_EQ(lookup_acronym_reading("THS"), std::nullopt);
  EXPECT_EQ(lookup_acronym_reading("ths"), std::nullopt);
  EXPECT_EQ(lookup_acronym_reading("HĐND"), "hội đồng nhân dân");

  EXPECT_EQ(lookup_brand_reading("Google"), "gu gồ");
  EXPECT_EQ(lookup_brand_reading("GOOGLE"), std::nullopt);
  EXPECT_EQ(lookup_english_reading("GOOGLE"), "gu gồ");
  EXPECT_EQ(lookup_brand_reading("Hugging Face"), "hắc ghinh phây");

  for (std::string_view word : {"Google.", "api,", " api", "API "}) {
    EXPECT_EQ(lookup_brand_reading(word), std::nullopt) << word;
    EXPECT_EQ(lookup_acronym_reading(word), std::nullopt) << word;
    EXPECT_EQ(lookup_english_reading(word), std::nullopt) << word;
  }

  for (std::string_view word : {"mod", "mode", "most"}) EXPECT_EQ(lookup_english_reading(word), "mốt") << word;
  EXPECT_EQ(lookup_english_reading("window"), "uyn đâu");
  EXPECT_EQ(lookup_english_reading("windows"), "uyn đâu");
  EXPECT_EQ(lookup_english_reading("tools"), "tun");
}

TEST(ReadingTables, LetterNames) {
  EXPECT_EQ(lookup_letter_reading("đ"), "đê");
  EXPECT_EQ(lookup_letter_reading("w"), "vê kép");
  EXPECT_EQ(lookup_letter_reading("W"), std::nullopt);  // keys are lower-case letters
  EXPECT_EQ(lookup_letter_reading("é"), std::nullopt);
}

}  // namespace
}  // namespace orvane::text
