/*
 * Turns integers, decimal text, fractions, clock times and digit strings into Vietnamese number
 * words. Signed text is parsed into a DecimalInteger. read_large_integer cuts its digits into
 * 9-digit slices joined by "tỷ". append_below_billion reads each slice as up to three 3-digit
 * groups with scale words, through append_group and append_below_hundred. Dialect differences
 * arrive only as the DialectWords triple from dialect_words.
 */
#include "core/domain/text/numbers.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <charconv>

namespace orvane::text {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Callers pass 0-9; the value indexes DIGIT_WORDS directly.
std::string_view digit_word(unsigned digit) { return DIGIT_WORDS[digit]; }

// Expects n below 100. For example, 15 reads "mười lăm", 21 reads "hai mươi mốt", and 24 reads
// "hai mươi" followed by four_after_tens.
void append_below_hundred(std::string& out, unsigned n, std::string_view four_after_tens) {
  if (n < 10) {
    out += digit_word(n);
    return;
  }
  if (n < 20) {
    out += "mười";
  } else {
    out += digit_word(n / 10);
    out += " mươi";
  }
  const unsigned units = n % 10;
  if (units == 0) return;
  std::string_view unit_word = digit_word(units);
  // "mốt" and the dialect four apply only from 20 up, so 11 and 14 keep "một" and "bốn". Five
  // becomes "lăm" after any tens word, 15 included.
  if (n >= 20 && units == 1) unit_word = "mốt";
  if (n >= 20 && units == 4) unit_word = four_after_tens;
  if (units == 5) unit_word = "lăm";
  out += ' ';
  out += unit_word;
}

// Used when the hundreds word is followed by a zero tens digit and units 1-9. In the north
// dialect, 105 reads "một trăm linh năm"; the units keep their plain word here, never "lăm".
void append_zero_tens(std::string& out, unsigned units, const DialectWords& words) {
  out += words.zero_tens;
  out += ' ';
  out += digit_word(units);
}

// Words of one 3-digit group (1-999) after the groups already read.
void append_group(std::string& out, unsigned group, const DialectWords& words, bool preceded) {
  // There are three cases. From 100 up, the hundreds are spelled out. A group below 100 after an
  // earlier group gets "không trăm", so 7 reads "không trăm linh bảy". A leading group below 100
  // reads bare, so 7 reads "bảy".
  const unsigned rest = group % 100;
  if (group >= 100) {
    out += digit_word(group / 100);
    out += " trăm";
    if (rest == 0) return;
    out += ' ';
  } else if (preceded) {
    out += "không trăm ";
  } else {
    append_below_hundred(out, group, words.four_after_tens);
    return;
  }
  if (rest >= 10) {
    append_below_hundred(out, rest, words.four_after_tens);
  } else {
    append_zero_tens(out, rest, words);
  }
}

// Appends the words of n below 10^9, each group with its scale word; zero adds nothing.
void append_below_billion(std::string& out, std::uint32_t n, const DialectWords& words, bool after_billion) {
  const std::string_view scales[3] = {"", words.thousand, "triệu"};
  // The groups are held lowest first and walked from millions down. In the north dialect, 1 005
  // 000 gives groups {0, 5, 1} and reads "một triệu không trăm linh năm nghìn".
  const unsigned groups[3] = {n % 1000, n / 1000 % 1000, n / 1'000'000 % 1000};
  bool preceded = after_billion;
  // Spaces are only added between groups written in this call, so text the caller already put in
  // out, ending in its own space, gets no second one.
  const std::size_t start = out.size();
  for (int index = 2; index >= 0; --index) {
    if (groups[index] == 0) continue;
    if (out.size() > start) out += ' ';
    append_group(out, groups[index], words, preceded);
    if (!scales[index].empty()) {
      out += ' ';
      out += scales[index];
    }
    preceded = true;
  }
}

// Each slice holds at most nine ASCII digits, so its value stays below 10^9 and fits in uint32_t.
std::uint32_t parse_slice(std::string_view digits) {
  std::uint32_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

}  // namespace

// Dialect::south falls through to the final return, as does any value outside the enumerators.
DialectWords dialect_words(Dialect dialect) {
  switch (dialect) {
    case Dialect::north:
      return {"nghìn", "linh", "tư"};
    case Dialect::central:
      return {"ngàn", "lẻ", "tư"};
    case Dialect::south:
      break;
  }
  return {"ngàn", "lẻ", "bốn"};
}

// "-007" gives negative digits "7", "-0" gives empty digits and clears the sign, and "", "+" or
// "1.5" give nullopt.
std::optional<DecimalInteger> DecimalInteger::parse(std::string_view text) {
  DecimalInteger value;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    value.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
  }
  const std::size_t first = text.find_first_not_of('0');
  value.digits = first == std::string_view::npos ? std::string() : std::string(text.substr(first));
  if (value.digits.empty()) value.negative = false;
  return value;
}

DecimalInteger DecimalInteger::from(std::int64_t value) {
  // The magnitude as unsigned, so the most negative value has one too.
  const std::uint64_t magnitude =
      value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  // 24 chars hold the 20 digits of the largest uint64_t.
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
  DecimalInteger out;
  out.negative = value < 0;
  // Zero leaves digits empty, the same form parse gives for zero.
  if (magnitude != 0) out.digits.assign(buffer, end);
  return out;
}

std::string read_below_hundred(std::uint8_t n, std::string_view four_after_tens) {
  std::string out;
  append_below_hundred(out, n, four_after_tens);
  return out;
}

std::string read_below_billion(std::uint32_t n, const DialectWords& words, bool after_billion) {
  std::string out;
  append_below_billion(out, n, words, after_billion);
  return out;
}

std::string read_large_integer(std::string_view digits, const DialectWords& words) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return "không";
  digits.remove_prefix(first);
  // The part above 10^9, then "tỷ" and the part below read as after a billion, unrolled
  // over 9-digit slices from the highest: every slice after the first adds "tỷ" and, when
  // it is not zero, its words. So 10^18 reads "một tỷ tỷ".
  const std::size_t slice = digits.size() % 9 == 0 ? 9 : digits.size() % 9;
  std::string out;
  append_below_billion(out, parse_slice(digits.substr(0, slice)), words, false);
  for (std::size_t at = slice; at < digits.size(); at += 9) {
    out += " tỷ";
    const std::uint32_t value = parse_slice(digits.substr(at, 9));
    if (value != 0) {
      out += ' ';
      append_below_billion(out, value, words, true);
    }
  }
  return out;
}

std::string read_signed_integer(const DecimalInteger& n, Dialect dialect) {
  const std::string magnitude = read_large_integer(n.digits, dialect_words(dialect));
  // "âm" is added only for nonzero digits, so a negative zero built by hand reads plain "không".
  return n.negative && !n.digits.empty() ? fmt::format("âm {}", magnitude) : magnitude;
}

std::string read_signed_integer(std::int64_t n, Dialect dialect) {
  return read_signed_integer(DecimalInteger::from(n), dialect);
}

std::string read_integer(std::string_view text, Dialect dialect) {
  const auto value = DecimalInteger::parse(text);
  // Unparseable text, such as "12a", is returned as is.
  if (!value) return std::string(text);
  return read_signed_integer(*value, dialect);
}

std::vector<std::string_view> read_digits(std::string_view text) {
  std::vector<std::string_view> words;
  for (char c : text) {
    if (is_ascii_digit(c)) words.push_back(digit_word(static_cast<unsigned>(c - '0')));
  }
  return words;
}

std::string read_integer_or_digits(std::string_view text, Dialect dialect) {
  // "0123" reads "không một hai ba", while a lone "0" goes to read_integer and reads "không".
  if (text.size() >= 2 && text.front() == '0') return fmt::format("{}", fmt::join(read_digits(text), " "));
  return read_integer(text, dialect);
}

std::string read_digit_run(std::string_view digits, Dialect dialect) {
  constexpr std::size_t LONGEST_AMOUNT = 15;
  // Runs longer than 15 digits are read digit by digit before the leading-zero check.
  if (digits.size() > LONGEST_AMOUNT) return fmt::format("{}", fmt::join(read_digits(digits), " "));
  return read_integer_or_digits(digits, dialect);
}

std::string read_decimal(std::string_view text, Dialect dialect) {
  // Split at whichever mark comes first. Digits after it are read one by one, so "12.05" is "mười
  // hai phẩy không năm".
  const std::size_t mark = text.find_first_of(",.");
  if (mark == std::string_view::npos) return read_integer(text, dialect);
  return fmt::format("{} phẩy {}", read_integer(text.substr(0, mark), dialect),
                     fmt::join(read_digits(text.substr(mark + 1)), " "));
}

std::string read_fraction(std::optional<std::string_view> numerator,
                          std::optional<std::string_view> denominator, Dialect dialect) {
  // A quarter is "phần tư" in every dialect: «3/4» is "ba phần tư".
  const auto quarter = DecimalInteger::parse(denominator.value_or("0"));
  // Parsing strips "+" and leading zeros, so "04" and "+4" also read "tư", but "-4" does not.
  const bool is_quarter = quarter && !quarter->negative && quarter->digits == "4";
  return fmt::format("{} phần {}", read_integer(numerator.value_or("0"), dialect),
                     is_quarter ? std::string("tư") : read_integer(denominator.value_or("0"), dialect));
}

std::string read_clock_time(std::uint32_t hour, std::uint32_t minute, Dialect dialect) {
  // Hour 0 reads "không giờ".
  std::string out = fmt::format("{} giờ", read_signed_integer(std::int64_t{hour}, dialect));
  // Minutes read their value, with a leading zero too: «9:05» is "chín giờ năm phút".
  if (minute > 0) out += fmt::format(" {} phút", read_signed_integer(std::int64_t{minute}, dialect));
  return out;
}

NumberReader stem_number_reader(Dialect dialect) {
  // The dialect is captured by value, so the reader stays valid after this call returns.
  return [dialect](std::string_view number) { return read_integer(number, dialect); };
}

std::vector<std::string> collect_digit_words(std::string_view text, const NumberReader& reader) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Each digit reaches the reader as its own one-character text, so a stem reader gives that
    // single digit's word.
    if (is_ascii_digit(text[at])) words.push_back(reader(text.substr(at, 1)));
  }
  return words;
}

}  // namespace orvane::text
