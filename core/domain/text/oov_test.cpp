#include "core/domain/text/oov.hpp"

#include <gtest/gtest.h>

#include <tuple>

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
}

// The phrase table's chat forms are read typed small or with a first capital; in capitals the
// same letters are another abbreviation (a direct current, a patient, a knockout). Words
// Vietnamese would spell with c («ko») are asked of the tables before they are taken as
// syllables.
TEST(ReadWord, ChatFormsAreSmallAndKBeforeABackVowelIsNoSyllable) {
  const TextFrontend frontend = frontend_with_builtin_overrides();
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"dc", "được"}, {"Dc", "được"}, {"DC", "DC"},   {"đc", "được"}, {"Đc", "được"}, {"ĐC", "ĐC"},
      {"ko", "không"}, {"Ko", "không"}, {"KO", "ca o"}, {"bn", "bạn"},  {"BN", "BN"},   {"ntn", "như thế nào"},
      {"NTN", "NTN"},  {"mn", "mọi người"}, {"MN", "MN"},
      // Capitals that are no chat form keep the table's reading.
      {"TP", "thành phố"}, {"THS", "thạc sĩ"},
      // k before a back vowel: the tables first, else the syllable as today.
      {"kon", "kon"},  {"kể", "kể"}, {"kìa", "kìa"},  {"cô", "cô"},
  };
  for (const auto& [word, reading] : cases) EXPECT_EQ(read_word(word, frontend), reading) << word;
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

TEST(ReadOovWord, FoldsLettersAndFindsTableWordsWrittenOtherwise) {
  const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases = {
      // Latin letters without a decomposition read as the letters they sound like.
      {"Ødegaard", "ô đê gát"},
      {"Łukasz", "lu cát"},
      {"İstanbul", "ít tan bun"},
      {"ØRSTED", "o rờ ét tê e dê"},  // capitals: spelled, every letter named
      // A table word with foreign marks, or in its plural.
      {"François", "phờ răng xoa"},
      {"Games", "gêm"},
      {"Apples", "áp pồ"},
      // A drawn-out last letter: three times, or twice after a tone mark.
      {"quáááá", "quá"},
      {"quáá", "quá"},
      {"rồiii", "rồi"},
      {"khônggg", "không"},
      {"yesss", "dét"},
      {"Hmm", "hát em em"},
      {"www", "vê kép vê kép vê kép"},
      // Capitals with a tone mark are syllables; without, an acronym.
      {"ĐẮK", "đắc"},
      {"HÀNỘI", "hà nội"},
      {"ĐKX", "đê ca ích"},
  };
  for (const auto& [word, reading] : cases) EXPECT_EQ(read_oov_word(word), reading) << word;
}

TEST(ReadWord, CapitalsThatVietnameseWouldWriteOtherwiseAreSpelled) {
  const TextFrontend frontend;
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"CEO", "xi i ô"},  // the acronym table
      {"GE", "giê e"},
      {"KA", "ca a"},
      {"CHO", "CHO"},  // Vietnamese spelling: a syllable in capitals
      {"KEO", "KEO"},
      {"ceo", "ceo"},
  };
  for (const auto& [word, reading] : cases) EXPECT_EQ(read_word(word, frontend), reading) << word;
}

// An English word that parses as a syllable, a lone y after a consonant Vietnamese never
// writes before it, is read as English; the Vietnamese ones keep their reading.
TEST(ReadWord, EnglishWordsInALoneYAreNoSyllables) {
  const TextFrontend frontend;
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"try", "trai"}, {"Try", "trai"}, {"by", "bai"},   {"py", "pai"},   {"ty", "ty"},
      {"ly", "ly"},    {"my", "my"},    {"Thy", "Thy"},  {"quy", "quy"},  {"xy", "xy"},
      {"TRY", "tê rờ i"},  // capitals: spelled
      {"gym", "gim"},      {"Gym", "gim"},  {"tym", "tym"},  // y before a consonant: English in the table only
  };
  for (const auto& [word, reading] : cases) EXPECT_EQ(read_word(word, frontend), reading) << word;
}

// A capital after a small letter begins another syllable where the word splits into them.
TEST(ReadWord, ACapitalInsideAWordBeginsASyllable) {
  const TextFrontend frontend;
  for (const auto& [word, reading] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"NghiÁn", "nghi án"}, {"HíAi", "hí ai"}, {"cHồNg", "chồng"}}) {  // no split: one syllable
    EXPECT_EQ(read_word(word, frontend), reading) << word;
  }
}

// Plurals of the words the tables hold.
TEST(ReadOovWord, PluralsOfTableWords) {
  const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases = {
      {"cities", "xi ti"},       // the table's city
      {"parties", "pa ti"},
      {"zeroes", "di rô"},
      {"sausages", "xúc xích"},  // a table word said in Vietnamese takes no English plural
      {"sauces", "xốt"},
      {"sizes", "sai dét"},      // kept: a loanword's -es after a hissing sound
  };
  for (const auto& [word, reading] : cases) EXPECT_EQ(read_oov_word(word), reading) << word;
}

// Places and names written together with their capitals.
TEST(ReadOovWord, PlacesAndNamesWrittenTogether) {
  const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases = {
      {"HaLong", "Hạ Long"},
      {"VungTau", "Vũng Tàu"},
      {"HoChiMinh", "hồ chí minh"},  // the table's hochiminh
      {"DoManhHung", "đỗ manh hung"},
      {"DỡHuyY", "dỡ huy y"},  // a capital begins a syllable, never draws out the one before
      {"quáá", "quá"},
  };
  for (const auto& [word, reading] : cases) EXPECT_EQ(read_oov_word(word), reading) << word;
}

TEST(ReadWord, AnExpansionSaysNoWordOfTheTextBeforeItTwice) {
  const TextFrontend frontend;
  const std::vector<std::tuple<std::string_view, std::string_view, std::string_view>> cases = {
      {"Tổ chức ", "WHO", "y tế thế giới"},
      {"của tổ chức ", "WHO", "y tế thế giới"},
      {"Uỷ ban nhân dân ", "UBND", ""},  // the same syllables with the mark placed otherwise
      {"đồng ", "VND", ""},
      {"tổ chức. ", "WHO", "tổ chức y tế thế giới"},  // a mark ends the phrase before
      {"chức ", "WHO", "tổ chức y tế thế giới"},      // the reading must begin with the words
      {"Tổ chức", "WHO", "tổ chức y tế thế giới"},   // no blank before the word
      {"", "WHO", "tổ chức y tế thế giới"},
  };
  for (const auto& [before, word, reading] : cases) {
    EXPECT_EQ(read_word(word, frontend, before), reading) << before << word;
  }
}

TEST(PlaceNames, UnmarkedVietnamesePlacesTakeTheirMarks) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"Hue, Hoi An và Da Nang.", "Huế, Hội An và Đà Nẵng."},
      {"Buon Ma Thuot, Danang, Phuquoc", "Buôn Ma Thuột, Đà Nẵng, Phú Quốc"},
      {"Dien Bien Phu và Dien Bien", "Điện Biên Phủ và Điện Biên"},  // the longest name
      // Kept: not written as a name, glued to other letters, split by a mark, unknown.
      {"hue, HUE, Hues, Huế, Hoi, An", "hue, HUE, Hues, Huế, Hoi, An"},
      {"xHue, Hue2, Da Nangx", "xHue, Hue2, Da Nangx"},
      {"Anh Nam ở Nha Trang", "Anh Nam ở Nha Trang"},
  };
  for (const auto& [text, read] : cases) {
    std::string written(text);
    read_place_names(written);
    EXPECT_EQ(written, read) << text;
  }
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
