#pragma once
// Every Unicode property test and case mapping of the system, over ICU.
// Text is UTF-8 in std::string; code points are char32_t.
//
// Invalid UTF-8: text is checked where it enters the system (files, arguments, HTTP bodies)
// with `is_valid_utf8`, and ill-formed text is refused there with a clear error; it is never
// repaired silently. Everything inside assumes valid UTF-8, yet no function here misbehaves on
// bad bytes: each ill-formed sequence reads as one U+FFFD (its maximal well-formed prefix,
// as Unicode recommends), and texts returned are always valid UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::unicode {

// UTF-8 validity. Text from outside (files, arguments, HTTP bodies) is checked at the
// boundary; everything inside the system may assume valid UTF-8.
bool is_valid_utf8(std::string_view text);
// Replaces every ill-formed sequence by U+FFFD (for texts shown, never for texts read).
// Valid text comes back byte for byte.
std::string repair_utf8(std::string_view text);

std::u32string to_u32(std::string_view text);
std::string to_utf8(std::u32string_view text);
void append_utf8(std::string& out, char32_t cp);
// Decodes the code point starting at `pos` and advances `pos` past it (at least one byte;
// U+FFFD for an ill-formed sequence or when `pos` is at or past the end).
char32_t next_code_point(std::string_view text, std::size_t& pos);
// Number of Unicode scalar values.
std::size_t char_count(std::string_view text);

std::string nfc(std::string_view text);
std::string nfd(std::string_view text);
std::string nfkc(std::string_view text);
// Whether the character has a compatibility decomposition (one that NFKC applies and NFC
// does not): ﬁ, ①, full-width and superscript forms, µ, ½, Ⅻ…
bool has_compatibility_decomposition(char32_t cp);

bool is_white_space(char32_t cp);
bool is_alphabetic(char32_t cp);
bool is_uppercase(char32_t cp);
bool is_lowercase(char32_t cp);
bool is_numeric(char32_t cp);        // general category Nd, Nl or No (not letters with a numeric value)
bool is_alphanumeric(char32_t cp);   // Alphabetic or Numeric
bool is_decimal_digit(char32_t cp);  // general category Nd
bool is_letter_number(char32_t cp);  // general category Nl
bool is_other_number(char32_t cp);   // general category No
// The numeric value Unicode gives the character (Ⅻ 12, ½ 0.5, ⑳ 20), if any.
std::optional<double> numeric_value(char32_t cp);
unsigned combining_class(char32_t cp);
bool is_grapheme_extend(char32_t cp);
// Columns a terminal gives the character: 0 for combining marks, format and control characters
// and the conjoining Hangul vowels and finals; 2 for East Asian wide and fullwidth characters;
// 1 otherwise (ambiguous widths count narrow, as terminals in a Western or Vietnamese locale do).
unsigned display_width(char32_t cp);
// Shown as itself in debug forms: not a control, format, surrogate, private-use, unassigned
// or separator character (the plain space excepted).
bool is_printable(char32_t cp);
// A control character: C0, DEL or C1 (U+0000-U+001F, U+007F-U+009F).
bool is_control(char32_t cp);

// Full case mapping (one code point may map to several), locale-independent (root locale):
// "İ" lowers to "i\u0307", "ß" uppers to "SS", a word-final "Σ" lowers to "ς".
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
std::u32string to_lower(char32_t cp);
std::u32string to_upper(char32_t cp);

// ASCII-only variants for the places where the rules say ASCII.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

}  // namespace orvane::unicode
