#pragma once
// The STEM pass: TeX-style mathematics, fractions and roots, chemical formulas and
// measurements inside Vietnamese text, read into Vietnamese words before the normaliser's
// own number rules see the text.

#include <string>
#include <string_view>

#include "core/common/error.hpp"
#include "core/common/regex.hpp"
#include "core/domain/text/numbers.hpp"

namespace orvane::text {

// The characters that let a text without an ASCII digit into the normaliser's rule chain:
// backslash, dollar, percent, at, plus, equals, ampersand, less, greater, ×, ÷, caret,
// underscore, both braces and the slash of a unit ratio such as "km/h".
inline constexpr std::u32string_view STEM_TRIGGERS = U"\\$%@+=&<>×÷^_{}/";

// The text with its STEM notation read; never fails. Numbers are read by `reader`.
std::string read_stem(std::string_view text, const NumberReader& reader);

// One piece of mathematics (the inside of its delimiters, or a \frac or \sqrt), read and
// trimmed with single blanks between words; never fails.
std::string read_latex_math(std::string_view math, const NumberReader& reader);

// Stops the program: "regex STEM không hợp lệ: {error}: {pattern}".
[[noreturn]] void panic_invalid_stem_regex(const Error& error, std::string_view pattern);

// Compiles a constant pattern of the STEM readers; one that does not compile stops the
// program with "regex {kind} không hợp lệ: {error}: {pattern}".
regex::Regex compile_stem_regex(std::string_view pattern, std::string_view kind = "STEM");

// True when the text holds a decimal digit of any script (what "\d" of the patterns matches).
bool holds_decimal_digit(std::string_view text);

}  // namespace orvane::text
