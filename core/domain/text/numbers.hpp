#pragma once
// Vietnamese number words in the three dialects: integers of any length, decimals,
// fractions, clock times and digit strings. Every reader is a pure function; text that is
// no number comes back unchanged.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/text/frontend.hpp"

namespace orvane::text {

// The word of each digit, indexed by its value.
inline constexpr std::array<std::string_view, 10> DIGIT_WORDS = {
    "không", "một", "hai", "ba", "bốn", "năm", "sáu", "bảy", "tám", "chín"};

// The three words that differ between dialects.
struct DialectWords {
  std::string_view thousand;         // scale word of the second 3-digit group
  std::string_view zero_tens;        // "linh"/"lẻ" between a hundreds word and units 1-9
  std::string_view four_after_tens;  // units 4 after a tens word of 20 or more
};

DialectWords dialect_words(Dialect dialect);

// A whole number of any length: its sign and its decimal digits without leading zeros
// (empty for zero, which is never negative).
struct DecimalInteger {
  bool negative = false;
  std::string digits;

  // An optional "-" or "+", then one or more ASCII digits; nothing else.
  static std::optional<DecimalInteger> parse(std::string_view text);
  static DecimalInteger from(std::int64_t value);
};

// 0-99.
std::string read_below_hundred(std::uint8_t n, std::string_view four_after_tens);
// 0 to 999 999 999; zero gives an empty text. `after_billion` makes a leading group below
// 100 read with "không trăm", as after "tỷ".
std::string read_below_billion(std::uint32_t n, const DialectWords& words, bool after_billion);
// The magnitude given by its ASCII digits (leading zeros allowed); "không" for zero.
// Works through the digits in 9-digit slices, so any length reads in linear time.
std::string read_large_integer(std::string_view digits, const DialectWords& words);
std::string read_signed_integer(const DecimalInteger& n, Dialect dialect);
std::string read_signed_integer(std::int64_t n, Dialect dialect);
// The text itself, unchanged, when it does not parse as `DecimalInteger::parse` takes it.
std::string read_integer(std::string_view text, Dialect dialect);
// One word per ASCII digit; every other character is skipped.
std::vector<std::string_view> read_digits(std::string_view text);
// Digit by digit for a text of two or more characters starting with "0", else read_integer.
std::string read_integer_or_digits(std::string_view text, Dialect dialect);
// A run of ASCII digits that no rule read: digit by digit with a leading zero or more than
// 15 digits (a code rather than an amount), else as an integer.
std::string read_digit_run(std::string_view digits, Dialect dialect);
// "{} phẩy {}" split at the first "," or "."; read_integer without either mark.
std::string read_decimal(std::string_view text, Dialect dialect);
// "{} phần {}"; a missing part counts as "0", and a denominator of 4 reads "tư".
std::string read_fraction(std::optional<std::string_view> numerator,
                          std::optional<std::string_view> denominator, Dialect dialect);
// "{} giờ" and, unless the minute is 0, the minute's value with "phút". No range check.
std::string read_clock_time(std::uint32_t hour, std::uint32_t minute, Dialect dialect);

// Reads a whole number written as text (optional sign, ASCII digits of any length) in the
// dialect it holds. The STEM readers take one so that every number they meet follows the
// dialect of the text; they may call it many times and never keep it.
using NumberReader = std::function<std::string(std::string_view number)>;

NumberReader stem_number_reader(Dialect dialect);

// The reader's words for each ASCII digit of the text, in order; other characters skipped.
std::vector<std::string> collect_digit_words(std::string_view text, const NumberReader& reader);

}  // namespace orvane::text
