#pragma once
// Every Unicode property test and case mapping of the system, over ICU.
// Text is UTF-8 in std::string; code points are char32_t.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::unicode {

// UTF-8 validity. Text from outside (files, arguments, HTTP bodies) is checked at the
// boundary; everything inside the system may assume valid UTF-8.
bool is_valid_utf8(std::string_view text);
// Replaces every ill-formed sequence by U+FFFD (for texts shown, never for texts read).
std::string repair_utf8(std::string_view text);

std::u32string to_u32(std::string_view text);
std::string to_utf8(std::u32string_view text);
void append_utf8(std::string& out, char32_t cp);
// Decodes the code point starting at `pos` and advances `pos` past it.
char32_t next_code_point(std::string_view text, std::size_t& pos);
// Number of Unicode scalar values.
std::size_t char_count(std::string_view text);

std::string nfc(std::string_view text);
std::string nfd(std::string_view text);

bool is_white_space(char32_t cp);
bool is_alphabetic(char32_t cp);
bool is_uppercase(char32_t cp);
bool is_lowercase(char32_t cp);
bool is_numeric(char32_t cp);        // Numeric property: Nd, Nl, No (and other numeric values)
bool is_alphanumeric(char32_t cp);   // Alphabetic or Numeric
bool is_decimal_digit(char32_t cp);  // general category Nd
bool is_letter_number(char32_t cp);  // general category Nl
bool is_other_number(char32_t cp);   // general category No
unsigned combining_class(char32_t cp);

// Full case mapping (one code point may map to several), locale-independent.
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
std::u32string to_lower(char32_t cp);
std::u32string to_upper(char32_t cp);

// ASCII-only variants for the places where the rules say ASCII.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

}  // namespace orvane::unicode
