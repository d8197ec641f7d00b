#pragma once
// Number forms: superscripts, subscripts, vulgar fractions and Roman numeral characters. The
// clean-up leaves them as they stand (folded, ² would be 2 and ½ "1⁄2"), the STEM pass reads
// the powers, indices and formulas among them, and `read_number_forms` reads what is left, so
// none reaches the tokeniser as a word no reader knows.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/domain/text/frontend.hpp"

namespace orvane::text {

enum class NumberForm { none, superscript, subscript, vulgar_fraction, roman_numeral };

struct CodeRange {
  char32_t first;
  char32_t last;
};

struct NumberFormRanges {
  NumberForm form;
  std::array<CodeRange, 4> ranges;  // unused ones are {0, 0}
};

// Superscripts: digits, signs, brackets, i and n (⁰-⁹ ⁺ ⁻ ⁼ ⁽ ⁾ ⁱ ⁿ); subscripts: digits,
// signs, brackets and the letters ₐ…ₜ; vulgar fractions (¼ ½ ¾ ⅐-⅟ ↉); Roman numeral
// characters (Ⅰ-Ⅻ, ⅰ-ⅻ, Ⅼ Ⅽ Ⅾ Ⅿ, ↀ-ↈ; the letters Ↄ ↄ between them are none).
inline constexpr std::array<NumberFormRanges, 4> NUMBER_FORMS = {{
    {NumberForm::superscript, {{{0xB2, 0xB3}, {0xB9, 0xB9}, {0x2070, 0x2071}, {0x2074, 0x207F}}}},
    {NumberForm::subscript, {{{0x2080, 0x208E}, {0x2090, 0x209C}}}},
    {NumberForm::vulgar_fraction, {{{0xBC, 0xBE}, {0x2150, 0x215F}, {0x2189, 0x2189}}}},
    {NumberForm::roman_numeral, {{{0x2160, 0x2182}, {0x2185, 0x2188}}}},
}};

constexpr NumberForm number_form(char32_t cp) {
  if (cp < 0xB2) return NumberForm::none;
  for (const auto& [form, ranges] : NUMBER_FORMS) {
    for (const auto& range : ranges) {
      if (cp >= range.first && cp <= range.last && range.last != 0) return form;
    }
  }
  return NumberForm::none;
}

// The characters of one form as the inside of a pattern class ("\x{b2}-\x{b3}…"), and as the
// class itself ("[\x{b2}-\x{b3}…]"), for the readers' patterns.
std::string number_form_ranges(NumberForm form);
std::string number_form_class(NumberForm form);

// The byte at which the first number form (of the one kind asked for) at or after `from`
// begins, or npos. Read from the bytes: every one begins with 0xC2 or 0xE2.
std::size_t find_number_form(std::string_view text, std::size_t from, std::optional<NumberForm> only = std::nullopt);
bool holds_number_form(std::string_view text, std::optional<NumberForm> only = std::nullopt);

// A run of superscripts or subscripts in plain characters: "⁻³" is "-3", "₁₂" "12", "ⁿ" "n".
std::string fold_script(std::string_view run);

// The two numbers of a vulgar fraction: "½" is 1 and 2; "⅟" (one over) has no denominator.
struct FractionParts {
  std::string numerator;
  std::string denominator;
};
FractionParts vulgar_fraction_parts(std::string_view fraction);

// Reads the number forms no earlier rule read: a vulgar fraction as a fraction ("½" is "một
// phần hai", "2½" "hai và một phần hai"), a run of Roman numeral characters as its number
// ("Ⅻ" is "mười hai"), and a superscript or subscript as its digits and signs, set apart from
// a digit beside it («Nội²» is "Nội2", the token pass reads it "Nội hai"), its letters by
// their names in mathematics («ⁿ» is "en").
void read_number_forms(std::string& text, Dialect dialect);

}  // namespace orvane::text
