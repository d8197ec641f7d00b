#pragma once
// Reading of words that are not Vietnamese syllables: acronyms, brands, loanwords, Roman
// numerals and codes of letters and digits, turned into Vietnamese syllables.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/domain/text/frontend.hpp"

namespace orvane::text {

// The reading of one word of the normaliser's token pass: the user's readings, acronyms,
// brands, Roman numerals, the syllable's respelling, then loanwords; else the word itself.
// Capitals that Vietnamese would not write as a syllable (CEO) are spelled; a word that writes
// k before a back vowel («ko») is asked of the tables before it is taken as a syllable, and a
// chat form of the phrase table in capitals («BN», «DC») is not read by it. `before`, the
// text before the word, keeps a table's reading from saying again the words right before it
// («Tổ chức WHO»).
std::string read_word(std::string_view word, const TextFrontend& frontend, std::string_view before = {});

// Vietnamese place names written without their marks («Da Nang», «Hue», «Danang») written
// with them («Đà Nẵng»).
void read_place_names(std::string& text);

// Whether a reading table of `read_word` (the user's readings, acronyms, brands, loanwords)
// holds the word.
bool has_table_reading(std::string_view word, const TextFrontend& frontend);

// The tokeniser's reading of a word that did not parse as a syllable: the tables; else, for
// a word of letters not written in capitals and no formula, the word said as Vietnamese
// syllables ("Juventus" -> "giu ven tút"); else the word spelled letter by letter with its
// numbers where they stand. None when a letter has no name (a letter of another script).
std::optional<std::string> read_oov_word(std::string_view word);

// The letter names of the characters, joined by single blanks; a letter with marks is named
// by its letter without them ("é" -> "e"); characters without a name are skipped ("A-B" ->
// "a bê").
std::string spell_letters(std::string_view text);

// Letter names for the letters and the digit words of each ASCII digit, in the order in
// which they are written; everything else is skipped ("an3b" -> "a en ba bê").
std::string spell_letters_and_digits(std::string_view text);

// Appends the alphabetic characters (ASCII letters, and from U+00AA on every character
// with the Alphabetic property).
void append_letters(std::u32string_view chars, std::u32string& out);
// Appends the numeric characters (0-9, and from U+00B2 on every character of the numeric
// categories, such as ² and ½).
void append_numerals(std::u32string_view chars, std::u32string& out);

// The value 1-3999 of a Roman numeral written in capitals in its canonical form. A
// two-letter word counts only when made of I, V and X (II to XX), so abbreviations such
// as CV, MC or CD stay words.
std::optional<std::uint32_t> read_roman_numeral(std::string_view word);

// The value of a run of Roman numeral characters (number_forms.hpp): one character's own (Ⅻ
// is 12, ↂ 10000), several read as the numeral their letters write (ⅩⅡ is XII, 12) when it is
// canonical. None for a run that is no numeral (ⅡⅡ).
std::optional<std::uint32_t> read_roman_numeral_characters(std::string_view characters);

}  // namespace orvane::text
