#pragma once
// The canonical form every text is brought to before it is read, and the letter test that
// the phrase step and the normaliser share.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::text {

// NFC; every compatibility character that no reading reads as it stands folded (NFKC):
// full-width and mathematical letters and digits, ligatures (ﬁ), the micro sign (µ is the
// Greek μ), unit squares (㎞), ℃, circled and bracketed numbers (set apart, so ①② are two
// numbers), modifier letters; number forms (number_forms.hpp) stay, but for the subscript
// digits of a word that begins with a capital (a formula: «CO₂» is CO2), and so do ™ and ℠,
// which nobody says. Then "…" becomes "..."; curly double quotes become '"' and curly single quotes
// "'"; runs of Unicode white space and zero-width spaces become one blank, none at either end;
// soft hyphens, zero-width joiners, word joiners and byte order marks are dropped. Never fails.
std::string clean_text(std::string_view text);

// Decodes the character at `pos`, moves past it and tells whether it is Unicode white
// space (ASCII without a property lookup).
bool next_is_whitespace(std::string_view text, std::size_t& pos);
// The character that ends at byte `end` (> 0) of a valid UTF-8 text.
char32_t code_point_before(std::string_view text, std::size_t end);
// Runs of Unicode white space become one blank, none at either end.
std::string collapse_whitespace(std::string_view text);
// The text without Unicode white space at either end.
std::string_view strip_whitespace(std::string_view text);

// A letter for the phrase step and the normaliser: A-Z, a-z or U+00C0..U+1EF9. The range holds
// every precomposed Vietnamese letter, and also a few non-letters (× ÷, combining marks)
// that count as letters all the same.
constexpr bool is_letter(char32_t cp) {
  return (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z') || (cp >= 0xC0 && cp <= 0x1EF9);
}

}  // namespace orvane::text
