#include "core/domain/text/oov.hpp"

#include <gtest/gtest.h>

#include "core/common/unicode.hpp"
#include "core/domain/text/overrides.hpp"

namespace orvane::text {
namespace {

// A front end whose reading maps hold the built-in phrase table as a new front end has it.
TextFrontend frontend_with_builtin_overrides() {
  TextFrontend frontend;
  for (const auto& [key, reading] : builtin_overrides()) {
    frontend.readings_lower.insert_or_assign(unicode::to_lower(key), reading);
    if (key.empty() || holds_non_letter(key)) frontend.readings.insert_or_assign(key, reading);
  }
  return frontend;
}

TEST(ReadWord, TablesInOrder) {
  const TextFrontend frontend = frontend_with_builtin_overrides();
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"IT", "ai ti"},          // acronym, exact case
      {"it", "ít"},             // no syllable: English table
      {"CI", "xi ai"},          // acronym before Roman numerals
      {"XIV", "mười bốn"},      // Roman numeral
      {"MMXXIV", "hai nghìn không trăm hai mươi tư"},
      {"XX", "hai mươi"},
      {"Google", "gu gồ"},      // brand
      {"backend", "bách en"},   // the phrase table before the English table
      {"THS", "thạc sĩ"},       // lower-cased phrase table, although only ThS is an acronym
      {"Hòa", "Hoà"},           // a syllable is respelled, no table consulted
      {"tư", "tư"},             // a syllable key of the phrase table never takes effect
      {"Xyzzy", "Xyzzy"},       // nothing knows it
  };
  for (const auto& [word, reading] : cases) EXPECT_EQ(read_word(word, frontend), reading) << word;
}

TEST(ReadWord, TwoLetterAbbreviationsAreNoRomanNumerals) {
  const TextFrontend frontend;
  for (std::string_view word : {"CV", "MC", "MV", "CD", "XL"}) EXPECT_EQ(read_word(word, frontend), word) << word;
  EXPECT_EQ(read_word("DC", frontend_with_builtin_overrides()), "được");  // the phrase table's dc
}

TEST(ReadWord, SwitchesAndUserReadings) {
  TextFrontend frontend;
  frontend.read_roman_numerals = false;
  EXPECT_EQ(read_word("XIV", frontend), "XIV");
  frontend.respell_syllables = false;
  EXPECT_EQ(read_word("Hòa", frontend), "Hòa");
  frontend.read_english_words = false;
  EXPECT_EQ(read_word("backend", frontend), "backend");

  frontend.readings = {{"IT", "công nghệ thông tin"}};
  EXPECT_EQ(read_word("IT", frontend), "công nghệ thông tin");  // user readings come first
  EXPECT_EQ(read_word("it", frontend), "it");                    // exact lookup only
}

TEST(ReadOovWord, SaysForeignWordsAndSpellsAcronymsAndCodes) {
  const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases = {
      {"XYZ", "ích i dét"},
      {"xyz", "ích i dét"},      // three letters not shaped like a syllable: an abbreviation
      {"XYZZY", "ích i dét dét i"},
      {"Xyzzy", "xi di"},        // a name is said as syllables
      {"Juventus", "giu ven tút"},
      {"Arsenal", "a xen nan"},  // the tables come first
      {"vitamin", "vi ta min"},
      {"robot", "rô bốt"},
      {"Samsung", "sam sung"},
      {"Hmm", "hát em em"},      // no vowel
      {"NaOH", "en a o hát"},    // element symbols: a formula
      {"abc123", "a bê xê 123"},
      {"A1B2", "a 1 bê 2"},     // numbers stay where they stand
      {"3D", "3 dê"},
      {"x_2y", "ích 2 i"},
      {"123", std::nullopt},    // no letters
      {"café", "ca phé"},
      {"жук", std::nullopt},    // letters of another script have no name
      {"IT", "ai ti"},
      {"GOOGLE", "gu gồ"},
      {"đ", "đê"},
  };
  for (const auto& [word, reading] : cases) EXPECT_EQ(read_oov_word(word), reading) << word;
}

TEST(Spelling, LettersAndDigits) {
  EXPECT_EQ(spell_letters("ABC"), "a bê xê");
  EXPECT_EQ(spell_letters("A-B"), "a bê");
  EXPECT_EQ(spell_letters("đ9"), "đê");
  EXPECT_EQ(spell_letters(""), "");
  EXPECT_EQ(spell_letters_and_digits("an3b"), "a en ba bê");
  EXPECT_EQ(spell_letters_and_digits("x12+y"), "ích một hai i");
  EXPECT_EQ(spell_letters_and_digits("abc"), "a bê xê");

  std::u32string out;
  append_letters(U"a1ª²é_Z", out);
  EXPECT_EQ(out, U"aªéZ");
  out.clear();
  append_numerals(U"a1ª²½_9", out);
  EXPECT_EQ(out, U"1²½9");
}

TEST(RomanNumeral, CanonicalFormsOnly) {
  const std::vector<std::pair<std::string_view, std::optional<std::uint32_t>>> cases = {
      {"MMMCMXCIX", 3999}, {"MCMXCIV", 1994}, {"II", 2},          {"IV", 4},
      {"XX", 20},          {"CCC", 300},      {"XLV", 45},        {"MMMM", std::nullopt},
      {"IIII", std::nullopt}, {"IC", std::nullopt}, {"VX", std::nullopt}, {"LCD", std::nullopt},
      {"I", std::nullopt},    {"iv", std::nullopt}, {"CV", std::nullopt}, {"MC", std::nullopt},
      {"DC", std::nullopt},   {"XL", std::nullopt}, {"IIIIIIV", std::nullopt},
      {"MMMDCCCLXXXVIIIX", std::nullopt},  // 16 characters
  };
  for (const auto& [word, value] : cases) EXPECT_EQ(read_roman_numeral(word), value) << word;
}

}  // namespace
}  // namespace orvane::text
