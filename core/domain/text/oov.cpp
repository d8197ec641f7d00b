#include "core/domain/text/oov.hpp"

#include <array>
#include <cmath>
#include <functional>
#include <utility>

#include "core/common/unicode.hpp"
#include "core/domain/text/numbers.hpp"
#include "core/domain/text/reading_tables.hpp"
#include "core/domain/text/stem_chemistry.hpp"
#include "core/domain/text/syllable.hpp"
#include "core/domain/text/transliteration.hpp"

namespace orvane::text {
namespace {

struct RomanStep {
  std::string_view symbol;
  std::uint32_t value;
};

constexpr std::array<RomanStep, 13> ROMAN_NUMERALS{{{"M", 1000},
                                                    {"CM", 900},
                                                    {"D", 500},
                                                    {"CD", 400},
                                                    {"C", 100},
                                                    {"XC", 90},
                                                    {"L", 50},
                                                    {"XL", 40},
                                                    {"X", 10},
                                                    {"IX", 9},
                                                    {"V", 5},
                                                    {"IV", 4},
                                                    {"I", 1}}};

std::uint32_t roman_letter_value(char letter) {
  switch (letter) {
    case 'I': return 1;
    case 'V': return 5;
    case 'X': return 10;
    case 'L': return 50;
    case 'C': return 100;
    case 'D': return 500;
    case 'M': return 1000;
    default: return 0;
  }
}

std::string write_roman(std::uint32_t value) {
  std::string out;
  for (const auto& step : ROMAN_NUMERALS) {
    while (value >= step.value) {
      out += step.symbol;
      value -= step.value;
    }
  }
  return out;
}

bool is_letter_char(char32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
  return cp >= 0xAA && unicode::is_alphabetic(cp);
}

bool is_numeral_char(char32_t cp) {
  if (cp < 0x80) return cp >= '0' && cp <= '9';
  return cp >= 0xB2 && (unicode::is_decimal_digit(cp) || unicode::is_letter_number(cp) || unicode::is_other_number(cp));
}

bool is_ascii_digit(char32_t cp) { return cp >= '0' && cp <= '9'; }

// The name of a letter; a letter with marks that has no name of its own is named by its
// letter without the tone mark (ế is ê), else by its base letter (é is e, ñ is n).
std::optional<std::string> letter_name(char32_t letter) {
  const std::string lower = unicode::to_utf8(unicode::to_lower(letter));
  if (auto name = lookup_letter_reading(lower)) return name;
  if (letter < 0xC0) return std::nullopt;
  if (auto toneless = extract_tone(lower); toneless && toneless->base != lower) {
    if (auto name = lookup_letter_reading(toneless->base)) return name;
  }
  const std::u32string decomposed = unicode::to_u32(unicode::nfd(lower));
  if (decomposed.size() < 2) return std::nullopt;
  return lookup_letter_reading(unicode::to_utf8(decomposed.substr(0, 1)));
}

void append_piece(std::string& out, std::string_view piece) {
  if (piece.empty()) return;
  if (!out.empty()) out += ' ';
  out += piece;
}

// Letter names for the letters, and each run of numerals read where it stands: the
// reading of a word keeps the order in which it is written ("A1B2" -> a, 1, bê, 2).
std::string spell_in_place(std::u32string_view chars, const std::function<bool(char32_t)>& is_numeral,
                           const std::function<std::string(std::u32string_view)>& read_numerals) {
  std::string out;
  std::u32string run;
  auto flush_run = [&] {
    if (run.empty()) return;
    append_piece(out, read_numerals(run));
    run.clear();
  };
  for (char32_t cp : chars) {
    if (is_numeral(cp)) {
      run += cp;
      continue;
    }
    flush_run();
    if (!is_letter_char(cp)) continue;
    if (auto name = letter_name(cp)) append_piece(out, *name);
  }
  flush_run();
  return out;
}

// Element symbols written together (NaOH, MgO): a formula, spelled as an acronym is.
bool is_element_symbols(std::string_view word) {
  std::size_t symbols = 0;
  for (std::size_t at = 0; at < word.size(); ++symbols) {
    const std::size_t length = at + 1 < word.size() && word[at + 1] >= 'a' && word[at + 1] <= 'z' ? 2 : 1;
    if (!lookup_element_name(word.substr(at, length))) return false;
    at += length;
  }
  return symbols >= 2;
}

}  // namespace

void append_letters(std::u32string_view chars, std::u32string& out) {
  for (char32_t cp : chars) {
    if (is_letter_char(cp)) out += cp;
  }
}

void append_numerals(std::u32string_view chars, std::u32string& out) {
  for (char32_t cp : chars) {
    if (is_numeral_char(cp)) out += cp;
  }
}

std::string spell_letters(std::string_view text) {
  std::string out;
  for (char32_t cp : unicode::to_u32(text)) {
    if (auto name = letter_name(cp)) append_piece(out, *name);
  }
  return out;
}

std::string spell_letters_and_digits(std::string_view text) {
  return spell_in_place(unicode::to_u32(text), is_ascii_digit, [](std::u32string_view digits) {
    std::string words;
    for (const auto& word : read_digits(unicode::to_utf8(digits))) append_piece(words, word);
    return words;
  });
}

namespace {

// The value of a Roman numeral in capitals, when it is written in its canonical form.
std::optional<std::uint32_t> canonical_roman_value(std::string_view word) {
  if (word.empty() || word.size() > 15) return std::nullopt;
  // Signed: a run of small letters before a large one (IIIIIIV) can take the sum below zero.
  std::int64_t sum = 0;
  std::uint32_t largest = 0;
  for (auto it = word.rbegin(); it != word.rend(); ++it) {
    std::uint32_t value = roman_letter_value(*it);
    if (value == 0) return std::nullopt;
    if (value < largest) {
      sum -= value;
    } else {
      sum += value;
      largest = value;
    }
  }
  if (sum < 1 || sum > 3999) return std::nullopt;
  const auto value = static_cast<std::uint32_t>(sum);
  if (write_roman(value) != word) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint32_t> read_roman_numeral(std::string_view word) {
  if (word.size() < 2) return std::nullopt;
  // Two capitals are far more often an abbreviation (CV, MC, CD, XL) than a number.
  if (word.size() == 2 && word.find_first_not_of("IVX") != std::string_view::npos) return std::nullopt;
  return canonical_roman_value(word);
}

std::optional<std::uint32_t> read_roman_numeral_characters(std::string_view characters) {
  const std::u32string chars = unicode::to_u32(characters);
  if (chars.size() == 1) {
    const std::optional<double> value = unicode::numeric_value(chars[0]);
    // Whole numbers only, and no larger than a Roman numeral character's (ↈ is 100000).
    if (!value || *value < 1 || *value > 100000 || *value != std::trunc(*value)) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
  }
  // Several make a number as the letters they stand for do: ⅩⅡ is XII. Written in these
  // characters, two are never an abbreviation.
  return canonical_roman_value(unicode::ascii_upper(unicode::nfkc(characters)));
}

namespace {

// The readings keyed by the word exactly as written: the user's, acronyms, brands.
std::optional<std::string> exact_case_reading(std::string_view word, const TextFrontend& frontend) {
  if (!frontend.readings.empty()) {
    auto found = frontend.readings.find(std::string(word));
    if (found != frontend.readings.end()) return found->second;
  }
  if (auto reading = lookup_acronym_reading(word)) return reading;
  return lookup_brand_reading(word);
}

// The readings keyed by the lower-cased word, when the front end reads English words: the
// phrase table and the user's, then the English table.
std::optional<std::string> lower_case_reading(std::string_view word, const TextFrontend& frontend) {
  if (!frontend.read_english_words) return std::nullopt;
  auto found = frontend.readings_lower.find(unicode::to_lower(word));
  if (found != frontend.readings_lower.end()) return found->second;
  return lookup_english_reading(word);
}

}  // namespace

std::string read_word(std::string_view word, const TextFrontend& frontend) {
  if (auto reading = exact_case_reading(word, frontend)) return std::move(*reading);
  if (frontend.read_roman_numerals) {
    if (auto value = read_roman_numeral(word)) {
      return read_signed_integer(static_cast<std::int64_t>(*value), frontend.dialect);
    }
  }
  if (auto respelled = respell_syllable(word)) {
    return frontend.respell_syllables ? std::move(*respelled) : std::string(word);
  }
  if (auto reading = lower_case_reading(word, frontend)) return std::move(*reading);
  return std::string(word);
}

bool has_table_reading(std::string_view word, const TextFrontend& frontend) {
  return exact_case_reading(word, frontend) || lower_case_reading(word, frontend);
}

std::optional<std::string> read_oov_word(std::string_view word) {
  if (auto reading = lookup_acronym_reading(word)) return reading;
  if (auto reading = lookup_brand_reading(word)) return reading;
  if (auto reading = lookup_english_reading(word)) return reading;

  const std::u32string chars = unicode::to_u32(word);
  std::u32string letters;
  append_letters(chars, letters);
  if (letters.empty()) return std::nullopt;

  bool has_upper = false;
  bool has_lower = false;
  for (char32_t letter : letters) {
    if (!letter_name(letter)) return std::nullopt;
    has_upper = has_upper || unicode::is_uppercase(letter);
    has_lower = has_lower || unicode::is_lowercase(letter);
  }
  const bool has_non_letter = letters.size() != chars.size();
  const bool in_capitals = has_upper && !has_lower;
  // A foreign word or name is said as Vietnamese syllables (Juventus is giu ven tút); an
  // acronym, a formula, a code with digits or signs, and a word without a vowel are spelled.
  if (!has_non_letter && !in_capitals && !is_element_symbols(word)) {
    if (auto syllables = transliterate(chars)) return syllables;
  }

  // Numerals stay as written where they stand; the tokeniser reads the result again.
  return spell_in_place(chars, is_numeral_char, [](std::u32string_view numerals) { return unicode::to_utf8(numerals); });
}

}  // namespace orvane::text
