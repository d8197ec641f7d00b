#include "core/domain/text/normalizer.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ranges>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/common/regex.hpp"
#include "core/common/unicode.hpp"
#include "core/domain/text/clean.hpp"
#include "core/domain/text/numbers.hpp"
#include "core/domain/text/oov.hpp"
#include "core/domain/text/overrides.hpp"
#include "core/domain/text/reading_tables.hpp"
#include "core/domain/text/stem_chemistry.hpp"
#include "core/domain/text/stem_math.hpp"
#include "core/domain/text/syllable.hpp"
#include "core/domain/text/word_memo.hpp"

namespace orvane::text {
namespace {

using regex::Match;
using regex::Regex;

// Every rule pattern is compiled once per process; the reference stays valid for good.
const Regex& rule(std::string_view pattern) { return regex::regex_cache_get(pattern); }

// One left-to-right pass of a rule. A search that gives up leaves the text as it stood.
void rewrite(std::string& text, const Regex& pattern, const regex::Replacer& replacer) {
  auto replaced = regex::replace_all(pattern, text, replacer);
  if (replaced.count > 0) text = std::move(replaced.text);
}

void rewrite(std::string& text, const Regex& pattern, std::string_view replacement) {
  rewrite(text, pattern, [replacement](const Match&) { return std::string(replacement); });
}

bool holds_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  for (std::string_view needle : needles) {
    if (text.find(needle) != std::string_view::npos) return true;
  }
  return false;
}

// Gate of the rules whose match starts with a number followed by a sign: true when one of
// the marks stands right after a decimal digit (blanks between allowed when asked).
bool mark_after_digit(std::string_view text, std::initializer_list<std::string_view> marks,
                      bool blanks_between = false) {
  for (std::string_view mark : marks) {
    for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
      if (digit_ends_at(text, at, blanks_between)) return true;
    }
  }
  return false;
}

// Gate of the rules whose match starts with a word followed by a number.
bool digit_after_word(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
      if (digit_starts_at(text, at + word.size(), true)) return true;
    }
  }
  return false;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Byte by byte: a search for any of several characters costs a search per byte.
bool holds_ascii_digit(std::string_view text) { return std::ranges::any_of(text, is_ascii_digit); }

// The rule chain only has work when the text holds an ASCII digit, a STEM trigger, a Greek
// letter or a superscript power.
bool passes_rule_gate(std::string_view text) {
  if (holds_ascii_digit(text) || holds_greek_or_power(text)) return true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (STEM_TRIGGERS.find(unicode::next_code_point(text, pos)) != std::u32string_view::npos) return true;
  }
  return false;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// An amount or a range bound: a decimal when it holds a mark, else an integer.
std::string read_amount(std::string_view amount, Dialect dialect) {
  if (amount.find_first_of(",.") != std::string_view::npos) return read_decimal(amount, dialect);
  return read_integer(amount, dialect);
}

// The pieces of the text between the separators, empty ones included.
std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0, end = 0; end != std::string_view::npos; start = end + 1) {
    end = text.find(separator, start);
    pieces.push_back(text.substr(start, end - start));
  }
  return pieces;
}

// The reading of every piece, joined by `glue`.
std::string read_pieces(const std::vector<std::string_view>& pieces, std::string_view glue,
                        const std::function<std::string(std::string_view)>& read_piece) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += glue;
    out += read_piece(pieces[i]);
  }
  return out;
}

std::string join_digit_words(std::string_view digits) {
  return fmt::format("{}", fmt::join(read_digits(digits), " "));
}

template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::ranges::find(words, word) != words.end();
}

// Whether the text before byte `at` ends with one of the phrases (lower-case, whole words),
// blanks and a colon between: the word that tells what a number or letter after it means.
template <std::size_t N>
bool follows_phrase(std::string_view text, std::size_t at, const std::array<std::string_view, N>& phrases) {
  constexpr std::size_t LOOK_BACK = 48;  // bytes: more than the longest phrase
  std::size_t end = at;
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == ':')) --end;
  std::size_t start = end > LOOK_BACK ? end - LOOK_BACK : 0;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const std::string tail = lower_case(text.substr(start, end - start));
  return std::ranges::any_of(phrases, [&](std::string_view phrase) {
    if (!tail.ends_with(phrase)) return false;
    const std::size_t before = tail.size() - phrase.size();
    return before == 0 || !is_letter(code_point_before(tail, before));
  });
}

// ---- the phrase step's gate ---------------------------------------------------------------

// True when the key is surely made of letters (`is_letter`) only, read from its bytes: ASCII
// letters, two-byte characters from U+00C0 on and three-byte ones up to U+1EF9. A key this
// says nothing about is asked of `holds_non_letter`.
bool surely_letters_only(std::string_view key) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(key[i]); };
  const auto continues = [&](std::size_t i) { return i < key.size() && (byte(i) & 0xC0) == 0x80; };
  std::size_t i = 0;
  while (i < key.size()) {
    const unsigned char lead = byte(i);
    if ((lead >= 'a' && lead <= 'z') || (lead >= 'A' && lead <= 'Z')) {
      i += 1;
    } else if (lead >= 0xC3 && lead <= 0xDF && continues(i + 1)) {
      i += 2;
    } else if (lead == 0xE1 && continues(i + 1) && continues(i + 2) &&
               (byte(i + 1) < 0xBB || (byte(i + 1) == 0xBB && byte(i + 2) <= 0xB9))) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

// The lower-cased, cleaned form in which a reading key is searched by the phrase step; none
// for a key that is no phrase or cleans to nothing. A pure function of the key; the forms of
// keys that may be phrases are remembered per thread, as the gate below asks for them on
// every text.
std::optional<std::string_view> phrase_form(const std::string& key) {
  if (surely_letters_only(key)) return std::nullopt;
  thread_local WordMemo<std::optional<std::string>> forms(1 << 14);
  const auto& form = forms.get(key, [](std::string_view text) -> std::optional<std::string> {
    if (!holds_non_letter(text)) return std::nullopt;
    std::string cleaned = clean_text(text);
    if (cleaned.empty()) return std::nullopt;
    return unicode::to_lower(cleaned);
  });
  if (!form) return std::nullopt;
  return std::string_view(*form);
}

// Whether the phrase step can change the text: a phrase key of the readings occurs in it.
bool phrase_key_in(std::string_view text, const TextMap& readings) {
  std::optional<std::string> lower;
  for (const auto& entry : readings) {
    const std::optional<std::string_view> form = phrase_form(entry.first);
    if (!form) continue;
    if (!lower) lower = lower_case(text);
    if (lower->find(*form) != std::string::npos) return true;
  }
  return false;
}

// ---- clock times ---------------------------------------------------------------------------

// One side of a clock range (groups: hour, "h", minute after h, minute after a colon): a
// clock time with "h" (no range check), a colon time (hour at most 23, minute at most 59)
// or a plain number; none when it cannot be read.
std::optional<std::string> read_clock_side(const Match& match, std::size_t hour_group, Dialect dialect) {
  const auto hour = parse_u32(match[hour_group]);
  if (!hour) return std::nullopt;
  if (match.matched(hour_group + 1)) {
    const std::uint32_t minute = match.matched(hour_group + 2) ? parse_u32(match[hour_group + 2]).value_or(0) : 0;
    return read_clock_time(*hour, minute, dialect);
  }
  if (match.matched(hour_group + 3)) {
    const auto minute = parse_u32(match[hour_group + 3]);
    if (!minute || *hour > 23 || *minute > 59) return std::nullopt;
    return read_clock_time(*hour, *minute, dialect);
  }
  return read_integer(match[hour_group], dialect);
}

// A dash between two clock times, or between a number and a clock time, is a span of time:
// «8h-10h», «8:00-10:00» and «8-10h» read "... đến ...", never as one time glued to another.
void read_clock_ranges(std::string& text, Dialect dialect) {
  if (!holds_any(text, {"-", "–", "—"}) || !mark_after_digit(text, {"h", ":"})) return;
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_.,:/-])(?=\d{1,2}(?:h|:\d)|\d{1,2}\s*[-–—]\s*\d{1,2}(?:h|:\d)))"
      R"((\d{1,2})(?:(h)(\d{2})?|:(\d{2}))?\s*[-–—]\s*(\d{1,2})(?:(h)(\d{2})?|:(\d{2}))?)"
      R"((?![\p{L}\p{N}_]|[:.,/]\d))");
  rewrite(text, pattern, [dialect](const Match& match) {
    auto from = read_clock_side(match, 1, dialect);
    auto to = read_clock_side(match, 5, dialect);
    if (!from || !to) return std::string(match[0]);
    return fmt::format("{} đến {}", *from, *to);
  });
}

void read_clock_times_with_h(std::string& text, Dialect dialect) {
  if (!mark_after_digit(text, {"h"})) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_])(\d{1,2})h(\d{2})?(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const auto hour = parse_u32(match[1]);
    if (!hour) return std::string(match[0]);
    const std::uint32_t minute = match.matched(2) ? parse_u32(match[2]).value_or(0) : 0;
    return read_clock_time(*hour, minute, dialect);
  });
}

void read_colon_times(std::string& text, Dialect dialect) {
  if (!mark_after_digit(text, {":"})) return;
  static const Regex& pattern = rule(R"((?<!\d)(\d{1,2}):(\d{2})(?!\d))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const auto hour = parse_u32(match[1]);
    const auto minute = parse_u32(match[2]);
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::string(match[0]);
    return read_clock_time(*hour, *minute, dialect);
  });
}

// ---- separators, dates, phone numbers, e-mail --------------------------------------------

// Gate of the rules whose match starts with a group of digits followed by a separator and
// more digits: true when a run of ASCII digits of `min_run` to `max_run` digits (starting
// with 0 when asked, and not after a decimal mark) is followed by one of the separators and a digit.
bool digit_group_before(std::string_view text, std::string_view separators, std::size_t min_run,
                        std::size_t max_run, bool zero_led = false) {
  for (std::size_t start = 0, end = 0; start < text.size(); start = end) {
    if (!is_ascii_digit(text[start])) {
      end = start + 1;
      continue;
    }
    end = start;
    while (end < text.size() && is_ascii_digit(text[end])) ++end;
    const std::size_t run = end - start;
    if (run < min_run || run > max_run || (zero_led && text[start] != '0')) continue;
    if (zero_led && start > 0 && (text[start - 1] == '.' || text[start - 1] == ',')) continue;
    if (end + 1 < text.size() && separators.find(text[end]) != std::string_view::npos && is_ascii_digit(text[end + 1])) {
      return true;
    }
  }
  return false;
}

// Numbers said digit by digit. The text of the group `lead`, when the pattern has one, stays
// as written; the ASCII digits after it are read one by one when their count is in range.
struct DigitStringRule {
  std::string_view pattern;
  bool (*possible)(std::string_view text);  // false when the pattern cannot match
  std::size_t min_digits;
  std::size_t max_digits;
};

// Codes after the word that names them, area codes with the groups after them, service
// numbers, emergency numbers after "gọi", card numbers in four groups of four, and numbers
// in groups that start with 0 (or +84), in this order.
constexpr std::array<DigitStringRule, 6> DIGIT_STRING_RULES = {{
    {R"((?<![\p{L}\p{N}_])(?<lead>(?i:mã(?:\s+(?:số(?:\s+thuế)?|OTP|PIN|xác nhận|xác thực|giao dịch|đơn hàng))?)"
     R"(|OTP|STK|số tài khoản|số thẻ)(?:\s+là)?\s*:?\s*)\d+(?:[ .-]\d+)*(?![\p{L}\p{N}_]|[.,-]\d))"
     R"((?!\s+(?:số|chữ|ký tự|kí tự)(?![\p{L}\p{N}_])))",
     [](std::string_view text) {
       return holds_any(text, {"mã", "Mã", "MÃ", "OTP", "STK", "khoản", "KHOẢN", "thẻ", "THẺ"});
     },
     2, std::string_view::npos},
    {R"(\(0\d{2,3}\)\s*\d{2,4}(?:[ .-]?\d{2,4}){0,3}(?![\p{L}\p{N}_]|[.,-]\d))",
     [](std::string_view text) { return holds_any(text, {"(0"}); }, 9, 12},
    {R"((?<![\p{L}\p{N}_.,/+-])1[89]00(?:[ .-]?\d{2,4}){1,3}(?![\p{L}\p{N}_]|[.,-]\d))",
     [](std::string_view text) { return holds_any(text, {"1800", "1900"}); }, 8, 10},
    {R"((?<![\p{L}\p{N}_])(?<lead>(?i:gọi|tổng đài)(?:\s+(?:ngay|số|đến|tới|cho))?\s+)11[1-5])"
     R"((?![\p{L}\p{N}_]|[.,]\d)(?!\s+(?:lần|cuộc|người|lượt)(?![\p{L}\p{N}_])))",
     [](std::string_view text) { return holds_any(text, {"11"}); }, 3, 3},
    {R"((?<![\p{L}\p{N}_.,/+-])\d{4}(?<gap>[ -])\d{4}\k<gap>\d{4}\k<gap>\d{4}(?![\p{L}\p{N}_]|[.,-]\d))",
     [](std::string_view text) { return digit_group_before(text, " -", 4, 4); }, 16, 16},
    {R"((?<![\p{L}\p{N}_.,/+-])(?:\+84[ .-]?|0)\d{1,4}(?:[ .-]\d{2,4})+(?![\p{L}\p{N}_]|[.,-]\d))",
     [](std::string_view text) {
       return text.find("+84") != std::string_view::npos || digit_group_before(text, " .-", 1, 5, true);
     },
     10, 11},
}};

// The digits of a phone number as dialled at home: +84, the country code, stands for the
// number's own first digit 0.
std::string national_digits(std::string_view number) {
  std::string digits = keep_ascii_digits(number);
  if (number.starts_with('+')) digits = fmt::format("0{}", std::string_view(digits).substr(2));
  return digits;
}

void read_digit_strings(std::string& text) {
  for (const DigitStringRule& digit_string : DIGIT_STRING_RULES) {
    if (!digit_string.possible(text)) continue;
    rewrite(text, rule(digit_string.pattern), [&digit_string](const Match& match) {
      const std::string_view lead = match.named("lead");
      const std::string_view number = match[0].substr(lead.size());
      const std::string digits = national_digits(number);
      if (digits.size() < digit_string.min_digits || digits.size() > digit_string.max_digits) {
        return std::string(match[0]);
      }
      return fmt::format("{}{}", lead, join_digit_words(digits));
    });
  }
}

bool is_day(std::optional<std::uint32_t> day) { return day && *day >= 1 && *day <= 31; }
bool is_month(std::optional<std::uint32_t> month) { return month && *month >= 1 && *month <= 12; }

std::string read_small_number(std::uint32_t value, Dialect dialect) {
  return read_signed_integer(std::int64_t{value}, dialect);
}

// Words after which one dot between two numbers is a version's, as in «phiên bản 2.1»,
// «iOS 17.2» or «v1.2», in lower case.
constexpr std::array<std::string_view, 14> VERSION_WORDS = {
    "bản", "v", "ver", "version", "ios", "android", "python", "java", "php", "usb", "bluetooth", "windows", "macos",
    "linux"};

bool is_version_word(std::string_view word) {
  return is_one_of(lower_case(word), VERSION_WORDS);
}

// The word of letters that ends at byte `end`, blanks before `end` skipped.
std::string_view word_before(std::string_view text, std::size_t end) {
  while (end > 0 && text[end - 1] == ' ') --end;
  std::size_t start = end;
  while (start > 0 && is_letter(code_point_before(text, start))) {
    do --start;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80);
  }
  return text.substr(start, end - start);
}

// The word of letters that starts at byte `start`, blanks before it skipped.
std::string_view word_after(std::string_view text, std::size_t start) {
  while (start < text.size() && text[start] == ' ') ++start;
  std::size_t end = start;
  while (end < text.size()) {
    std::size_t next = end;
    if (!is_letter(unicode::next_code_point(text, next))) break;
    end = next;
  }
  return text.substr(start, end - start);
}

// Words of magnitude and money, in lower case, and the signs of an amount: a number with one
// dot before one of them is an amount even after a version word («Mỗi bản 2.5 triệu»).
constexpr std::array<std::string_view, 12> AMOUNT_WORDS = {"trăm", "nghìn", "ngàn", "triệu", "tỷ",  "tỉ",
                                                          "đồng", "đ",     "đô",   "vnd",   "usd", "euro"};
constexpr std::string_view AMOUNT_SIGNS = "%$";

bool amount_word_at(std::string_view text, std::size_t start) {
  while (start < text.size() && text[start] == ' ') ++start;
  if (start < text.size() && AMOUNT_SIGNS.find(text[start]) != std::string_view::npos) return true;
  return is_one_of(lower_case(word_after(text, start)), AMOUNT_WORDS);
}

// Thousands groups (every group after the first of exactly 3 digits) and dates, which the
// rules after this one read.
bool dotted_groups_are_read_later(const std::vector<std::string_view>& groups) {
  if (std::all_of(groups.begin() + 1, groups.end(), [](std::string_view group) { return group.size() == 3; })) {
    return true;
  }
  return groups.size() == 3 && groups[0].size() <= 2 && groups[1].size() <= 2 && groups[2].size() == 4 &&
         is_day(parse_u32(groups[0])) && is_month(parse_u32(groups[1]));
}

std::string read_glued_letters(std::string_view letters, const TextFrontend& frontend);

// Gate of `read_dotted_groups`: a number with two dots, or with one after a version word.
bool holds_dotted_groups(std::string_view text) {
  for (std::size_t at = text.find('.'); at != std::string_view::npos; at = text.find('.', at + 1)) {
    if (at == 0 || !is_ascii_digit(text[at - 1]) || !digit_starts_at(text, at + 1, false)) continue;
    std::size_t start = at;
    while (start > 0 && (is_ascii_digit(text[start - 1]) || text[start - 1] == '.')) --start;
    std::size_t end = at + 1;
    while (end < text.size() && is_ascii_digit(text[end])) ++end;
    if (end + 1 < text.size() && text[end] == '.' && is_ascii_digit(text[end + 1])) return true;
    if (is_version_word(word_before(text, start))) return true;
    at = end;
  }
  return false;
}

// Numbers joined by dots that are neither thousands groups nor a date: a version or an
// address, each group read as a number and the dots as "chấm" («2.0.4», «10.0.0.1»). One
// dot takes this reading only after a version word: a decimal «3.5» stays one, and so does
// an amount, a number after the word apart and before a word of magnitude or money («bản
// 2.5 triệu»). Letters glued in front («v1.2.3», «v2.5») are read apart from the number.
void read_dotted_groups(std::string& text, const TextFrontend& frontend) {
  if (!holds_dotted_groups(text)) return;
  static const Regex& pattern =
      rule(R"((?<![\p{N}_.,])(?:(?<!\p{L})(\p{L}+))?(\d+(?:\.\d+)+)(?![\p{L}\p{N}_]|[.,]\d))");
  rewrite(text, pattern, [&frontend](const Match& match) {
    const std::string_view glued = match[1];
    const std::vector<std::string_view> groups = split_at(match[2], '.');
    const bool after_version_word =
        glued.empty() ? is_version_word(word_before(match.subject, match.begin())) &&
                            (groups.size() > 2 || !amount_word_at(match.subject, match.end()))
                      : is_version_word(glued);
    if ((!glued.empty() && !after_version_word) || (groups.size() < 3 && !after_version_word) ||
        dotted_groups_are_read_later(groups)) {
      return std::string(match[0]);
    }
    const std::string number =
        read_pieces(groups, " chấm ", [&](std::string_view group) { return read_integer(group, frontend.dialect); });
    if (glued.empty()) return number;
    return fmt::format("{} {}", read_glued_letters(glued, frontend), number);
  });
}

void join_thousands(std::string& text) {
  if (mark_after_digit(text, {"."})) {
    static const Regex& full_stop = rule(R"((?<=\d)\.(?=\d{3}(?!\d)))");
    rewrite(text, full_stop, "");
  }
  if (digit_group_before(text, " ", 1, 3)) text = join_blank_thousands(text);
}

// The month after "tháng": its number, but April is "tư" in every dialect.
std::string read_month(std::uint32_t month, Dialect dialect) {
  return month == 4 ? std::string("tư") : read_small_number(month, dialect);
}

// One date of a chain of dates without a year: «30/4», or a span of days «3-5/2». Groups of
// digits as the chain's item pattern takes them: day and month, or first day, last day and
// month. A date with its year (three groups, the last of four digits) is left to the rule
// for whole dates.
struct ShortDate {
  std::optional<std::uint32_t> day;
  std::optional<std::uint32_t> last_day;
  std::optional<std::uint32_t> month;
  bool has_year = false;

  static ShortDate parse(std::string_view item) {
    std::vector<std::string_view> numbers;
    for (std::size_t pos = 0; pos < item.size();) {
      if (!is_ascii_digit(item[pos])) {
        ++pos;
        continue;
      }
      const std::size_t start = pos;
      while (pos < item.size() && is_ascii_digit(item[pos])) ++pos;
      numbers.push_back(item.substr(start, pos - start));
    }
    ShortDate date;
    date.day = parse_u32(numbers.front());
    date.month = parse_u32(numbers.back());
    if (numbers.size() == 3 && numbers[2].size() == 4) {
      date.has_year = true;
      date.month = parse_u32(numbers[1]);
    } else if (numbers.size() == 3) {
      date.last_day = parse_u32(numbers[1]);
    }
    return date;
  }

  bool valid() const {
    return is_day(day) && is_month(month) && (!last_day || (is_day(last_day) && *last_day > *day));
  }

  std::string read(Dialect dialect) const {
    const std::string days = last_day ? fmt::format("{} đến {}", read_small_number(*day, dialect),
                                                    read_small_number(*last_day, dialect))
                                      : read_small_number(*day, dialect);
    return fmt::format("{} tháng {}", days, read_month(*month, dialect));
  }
};

// A date item in ASCII digits: day/month/year with one separator, a span of days in one
// month, or day/month; without the year only with slashes («ngày 2-3 lần» is a range). A
// hyphen may follow day/month only where the next date starts («30/4-1/5»).
constexpr std::string_view DATE_ITEM =
    R"([0-9]{1,2}(?:([/.-])[0-9]{1,2}\g{-1}[0-9]{4}(?!\d)|(?:\s*[-–]\s*[0-9]{1,2})?/[0-9]{1,2})"
    R"((?![\d/]|[.,]\d|-\d(?!\d?/\d))))";

// Days and months without the year, read as dates where the words around make them dates:
// after a word of days and times (ngày, sáng, chiều, lễ, a weekday…, a "(" may stand
// between), after từ, đến, tới, trước or sau when the day is larger than the month, or in a
// chain joined by "và", "đến", "tới" or a dash to a date; a dash between two dates reads
// "đến" («lễ 30/4 - 1/5»). Anywhere else the pair stays a fraction: «khoảng 3/5 số người»,
// «từ 1/3 đến 1/2 số hộ», «1/3 - 1/2 số hộ», «hằng ngày 2/3 số người».
void read_short_dates(std::string& text, Dialect dialect) {
  static const std::string chain_pattern = fmt::format(
      R"((?<![\p{{L}}\p{{N}}_/.,-])(?:(?:(?i:(?<!hằng |hàng |mỗi )(ngày|mùng|mồng|sáng|trưa|chiều|tối|đêm|hôm)"
      R"(|lễ|dịp|tết|khánh|thứ\s+(?:[2-7]|hai|ba|tư|năm|sáu|bảy)|chủ\s+nhật))|(CN)|(?i:(từ|đến|tới|trước|sau))))"
      R"(\s*(?:\(\s*)?)?)"
      R"({0}(?:(?:\s+(?:và|đến|tới)\s+|\s*[-–]\s*)(?:(?:ngày|mùng|sáng|trưa|chiều|tối|đêm)\s+)?{0})*)",
      DATE_ITEM);
  static const Regex& chain = rule(chain_pattern);
  static const Regex& item = rule(fmt::format(R"((?<!\d){})", DATE_ITEM));
  rewrite(text, chain, [dialect](const Match& match) {
    const std::string_view dates = match[0];
    const auto items = item.find_all(dates);
    if (!items || items->empty()) return std::string(dates);
    bool dated = match.matched(1) || match.matched(2) ||
                 holds_any(dates.substr(items->front().end()), {"ngày", "mùng", "sáng", "trưa", "chiều", "tối", "đêm"});
    // A day larger than its month after từ, đến, tới, trước or sau: «từ 01/06 đến 30/06».
    const auto day_past_month = [](const ShortDate& date) {
      return !date.has_year && date.valid() && *date.day > *date.month;
    };
    std::vector<ShortDate> parsed;
    for (std::size_t i = 0; i < items->size(); ++i) {
      const Match& found = (*items)[i];
      parsed.push_back(ShortDate::parse(found[0]));
      const std::size_t gap = i == 0 ? 0 : (*items)[i - 1].end();
      const bool after_time_word =
          i == 0 ? match.matched(3) : holds_any(dates.substr(gap, found.begin() - gap), {"đến", "tới", "-", "–"});
      dated = dated || (parsed.back().has_year && parsed.back().valid()) ||
              (after_time_word && day_past_month(parsed.back()));
    }
    if (!dated) return std::string(dates);
    std::string out;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      const Match& found = (*items)[i];
      // Between two dates a dash is read as "đến"; a date with its year is read later.
      if (i > 0 && parsed[i - 1].valid() && parsed[i].valid()) {
        const std::size_t gap = (*items)[i - 1].end();
        std::string joiner(dates.substr(gap, found.begin() - gap));
        static const Regex& dash = rule(R"(\s*[-–]\s*)");
        rewrite(joiner, dash, " đến ");
        out += dates.substr(copied, gap - copied);
        out += joiner;
        copied = found.begin();
      }
      if (parsed[i].has_year || !parsed[i].valid()) continue;
      out += dates.substr(copied, found.begin() - copied);
      out += parsed[i].read(dialect);
      copied = found.end();
    }
    out += dates.substr(copied);
    return out;
  });
}

void read_dates(std::string& text, Dialect dialect) {
  if (!mark_after_digit(text, {"/", ".", "-"})) return;
  if (mark_after_digit(text, {"/"})) read_short_dates(text, dialect);
  static const Regex& pattern =
      rule(R"((?<![\d/.,-])(?:[Nn]gày\s+)?(\d{1,2})([/.-])(\d{1,2})\2(\d{4})(?!\d))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const auto day = parse_u32(match[1]);
    const auto month = parse_u32(match[3]);
    if (!is_day(day) || !is_month(month)) return std::string(match[0]);
    return fmt::format("ngày {} tháng {} năm {}", read_small_number(*day, dialect), read_month(*month, dialect),
                       read_integer(match[4], dialect));
  });
  // A month and a year only after the word: «tháng 11/2024»; a bare «12/2024» stays a
  // fraction.
  if (text.find("háng") != std::string::npos) {
    static const Regex& month_year = rule(
        R"((?<![\p{L}\p{N}_])([Tt]háng)\s+(\d{1,2})[/.-](\d{4})(?![\d/]|[.,-]\d))");
    rewrite(text, month_year, [dialect](const Match& match) {
      const auto month = parse_u32(match[2]);
      if (!is_month(month)) return std::string(match[0]);
      return fmt::format("{} {} năm {}", match[1], read_month(*month, dialect), read_integer(match[3], dialect));
    });
  }
}

// «quý 3/2024», «quý IV/2023»: the quarter and its year.
void read_quarters(std::string& text, Dialect dialect) {
  if (text.find("uý") == std::string::npos) return;
  static const Regex& pattern =
      rule(R"((?<![\p{L}\p{N}_])([Qq]uý)\s+([1-4]|I{1,3}|IV)\s*[/-]\s*([0-9]{4})(?![\p{L}\p{N}_]|[.,/-]\d))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const std::string_view quarter = match[2];
    const std::uint32_t value = quarter == "IV" ? 4 : quarter[0] == 'I' ? static_cast<std::uint32_t>(quarter.size())
                                                                        : static_cast<std::uint32_t>(quarter[0] - '0');
    return fmt::format("{} {} năm {}", match[1], read_small_number(value, dialect), read_integer(match[3], dialect));
  });
}

// Numbers joined by slashes read "trên" between them, a capital glued to one by its name:
// «25/3» is "hai mươi lăm trên ba", «12A/34» "mười hai a trên ba mươi tư".
std::string read_slash_joined(std::string_view numbers, Dialect dialect) {
  return read_pieces(split_at(numbers, '/'), " trên ", [dialect](std::string_view piece) {
    const std::size_t letter = piece.find_first_not_of("0123456789");
    if (letter == std::string_view::npos) return read_integer(piece, dialect);
    return fmt::format("{} {}", read_integer(piece.substr(0, letter), dialect), spell_letters(piece.substr(letter)));
  });
}

// Numbers joined by slashes that are no fraction, read with "trên": a house number after
// số, nhà, hẻm, ngõ, ngách or kiệt («số 25/3»), and «24/7». «phân số 3/4» and the like
// stay fractions.
void read_slash_numbers(std::string& text, Dialect dialect) {
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_/.,-])(?:((?i:(?<!phân |đa |tổng |hệ |chỉ |tỷ |tỉ |điểm |con )(?:số|nhà|hẻm|ngõ|ngách|kiệt)))\s+)?)"
      R"(([0-9]+(?:/[0-9]+)+)(?![\p{L}\p{N}_/]|[.,]\d))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const std::string_view numbers = match[2];
    if (!match.matched(1) && numbers != "24/7") return std::string(match[0]);
    const std::string reading = read_slash_joined(numbers, dialect);
    if (!match.matched(1)) return reading;
    return fmt::format("{} {}", match[1], reading);
  });
}

// Numbers of legal documents: «15/2020/NĐ-CP», «123/QĐ-UBND». The slashes read "trên" and
// the code's letters are spelled (its «CP» is no «cổ phần»).
void read_document_numbers(std::string& text, Dialect dialect) {
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_/.,-])([0-9]+)(?:/([0-9]{4}))?/(\p{Lu}[\p{L}\p{N}]*(?:-\p{L}[\p{L}\p{N}]*)*)(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const std::string_view code = match[3];
    // Without a year only a code of two parts («QĐ-UBND») is surely a document's.
    if (!match.matched(2) && code.find('-') == std::string_view::npos) return std::string(match[0]);
    std::string out = read_integer(match[1], dialect);
    if (match.matched(2)) out += fmt::format(" trên {}", read_integer(match[2], dialect));
    return fmt::format("{} trên {}", out, read_pieces(split_at(code, '-'), " ", spell_letters_and_digits));
  });
}

struct OrdinalWord {
  std::string_view word;  // in lower case
  char digit;
  std::string_view reading;
};

// After "tháng" and "thứ" a few numbers have words of their own: «tháng 4» is "tháng tư",
// «thứ 1» "thứ nhất", «thứ 4» "thứ tư" in every dialect.
constexpr std::array<OrdinalWord, 3> ORDINAL_WORDS = {{{"tháng", '4', "tư"}, {"thứ", '1', "nhất"}, {"thứ", '4', "tư"}}};

void read_ordinal_words(std::string& text) {
  if (!digit_after_word(text, {"háng", "hứ", "HÁNG", "HỨ"})) return;
  // A duration («3 tháng 4 ngày») is no month.
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_])((?i:tháng|thứ))\s+0?([14])(?![\p{L}\p{N}_]|[.,:/-]\d))"
      R"((\s+(?:ngày|tuần)(?![\p{L}\p{N}_]))?)");
  rewrite(text, pattern, [](const Match& match) {
    const std::string word = lower_case(match[1]);
    const auto found = std::ranges::find_if(ORDINAL_WORDS, [&](const OrdinalWord& ordinal) {
      return ordinal.word == word && ordinal.digit == match[2][0];
    });
    if (found == ORDINAL_WORDS.end() || (word == "tháng" && match.matched(3))) return std::string(match[0]);
    return fmt::format("{} {}{}", match[1], found->reading, match[3]);
  });
}

void read_phone_numbers(std::string& text) {
  if (!holds_any(text, {"0", "+84"})) return;
  static const Regex& pattern =
      rule(R"((?<![\p{L}\p{N}_])(?:\+84\d{9,10}|0\d{9,10})(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [](const Match& match) {
    return join_digit_words(national_digits(match[0]));
  });
}

// One piece of an address's local part: a syllable in its canonical form, else the word
// reader's reading, else its letters spelled and its digits read one by one, each where it
// stands ("b2c" is "bê hai xê", not the letters first and the digits after them).
std::string read_mail_piece(std::string_view piece, const TextFrontend& frontend) {
  if (auto respelled = respell_syllable(piece)) return std::move(*respelled);
  std::string word = read_word(piece, frontend);
  if (word != piece) return word;
  return spell_letters_and_digits(piece);
}

void read_mail_addresses(std::string& text, const TextFrontend& frontend) {
  if (text.find('@') == std::string::npos) return;
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_.+-])([A-Za-z0-9][\p{L}\p{N}_.+-]*?)@([\p{L}\p{N}_-]+(?:\.[\p{L}\p{N}_-]+)+)(?![\p{L}\p{N}_-]))");
  rewrite(text, pattern, [&frontend](const Match& match) {
    std::string local;
    std::string_view rest = match[1];
    while (!rest.empty()) {
      const std::size_t dot = rest.find('.');
      const std::string_view piece = rest.substr(0, dot);
      if (!piece.empty()) {
        if (!local.empty()) local += " chấm ";
        local += read_mail_piece(piece, frontend);
      }
      if (dot == std::string_view::npos) break;
      rest.remove_prefix(dot + 1);
    }
    std::string domain;
    for (char c : match[2]) {
      if (c == '.') {
        domain += " chấm ";
      } else {
        domain += c;
      }
    }
    return fmt::format("{} a còng {}", local, domain);
  });
}

// ---- signs and money ------------------------------------------------------------------------

struct SignRule {
  std::string_view pattern;
  std::string_view replacement;
  std::array<std::string_view, 2> triggers;  // the rule can only match when one occurs
  bool after_digit = false;                  // ... right after a digit, blanks between
};

constexpr std::array<SignRule, 9> OPERATOR_RULES = {{
    {R"((?<=\d)\s*\+\s*(?=\d))", " cộng ", {"+", "+"}, true},
    {R"((?<=\d)\s*[x×]\s*(?=\d))", " nhân ", {"x", "×"}, true},
    {R"((?<=\d)\s*÷\s*(?=\d))", " chia ", {"÷", "÷"}, true},
    {R"((?<=[\p{L}\p{N}_])\s*(?<![=<>!])=(?!=)\s*(?=[\p{L}\p{N}_]))", " bằng ", {"=", "="}},
    {R"((?<=[\p{L}\p{N}_])\s*&\s*(?=[\p{L}\p{N}_]))", " và ", {"&", "&"}},
    {R"((?<=[\p{L}\p{N}_%])\s*(?:>=|≥)\s*(?=[\p{L}\p{N}_]))", " lớn hơn hoặc bằng ", {">=", "≥"}},
    {R"((?<=[\p{L}\p{N}_%])\s*(?:<=|≤)\s*(?=[\p{L}\p{N}_]))", " nhỏ hơn hoặc bằng ", {"<=", "≤"}},
    {R"((?<=[\p{L}\p{N}_%])\s*>\s*(?=[\p{L}\p{N}_]))", " lớn hơn ", {">", ">"}},
    {R"((?<=[\p{L}\p{N}_%])\s*<\s*(?=[\p{L}\p{N}_]))", " nhỏ hơn ", {"<", "<"}},
}};

struct CurrencyRule {
  std::string_view pattern;
  std::string_view template_text;  // "{}" takes the amount's reading
  std::array<std::string_view, 3> triggers;  // one of them follows the amount
  bool sign_first = false;                   // the sign stands before the amount instead
};

constexpr std::array<CurrencyRule, 4> CURRENCY_RULES = {{
    {R"((?<![\p{L}\p{N}_])(\d+(?:[,.]\d+)?)\s*(?:đồng|đ|vnd|VND)(?![A-Za-zÀ-ỹĐđ]))", "{} đồng", {"đ", "vnd", "VND"}},
    {R"((?<![\p{L}\p{N}_])(\d{4,}(?:[,.]\d+)?)\s*d(?![A-Za-zÀ-ỹĐđ]))", "{} đồng", {"d", "d", "d"}},
    {R"(\$\s*(\d+(?:[,.]\d+)?))", "{} đô la", {"$", "$", "$"}, true},
    {R"((?<![\p{L}\p{N}_])(\d+(?:[,.]\d+)?)\s*\$(?![A-Za-zÀ-ỹĐđ]))", "{} đô la", {"$", "$", "$"}},
}};

// In a clause that holds "=" the signs between terms are operators: a colon between numbers
// reads "chia", a minus "trừ" and a plus after a term "cộng" («20 : 4 = 5», «3x + 2 = 11»,
// «x - 1 = 0»), and "=" before a negative number "bằng". Elsewhere «5 - 10» stays a range
// and «8:30» a time.
constexpr std::array<SignRule, 5> EQUATION_RULES = {{
    {R"((?<=\d)\s*:\s*(?=\d))", " chia ", {":", ":"}, true},
    {R"((?<=[\p{L}\p{N}_)])\s*\+\s*(?=[\p{L}\p{N}_(]))", " cộng ", {"+", "+"}},
    {R"((?<=[\p{L}\p{N}_)])\s+[-–]\s+(?=[\p{L}\p{N}_(]))", " trừ ", {"-", "–"}},
    // Unspaced only after a number or a lone letter and before one: «x-1», not «COVID-19».
    {R"((?<=[\p{N})]|(?<!\p{L})\p{L})-(?=[\p{N}(]|\p{L}(?![\p{L}\p{N}_])))", " trừ ", {"-", "-"}},
    {R"((?<=[\p{L}\p{N}_)])\s*(?<![=<>!])=\s*(?=-\d))", " bằng ", {"=", "="}},
}};

void read_signs(std::string& text, std::span<const SignRule> signs) {
  for (const SignRule& sign : signs) {
    const bool possible = sign.after_digit ? mark_after_digit(text, {sign.triggers[0], sign.triggers[1]}, true)
                                           : holds_any(text, {sign.triggers[0], sign.triggers[1]});
    if (!possible) continue;
    rewrite(text, rule(sign.pattern), sign.replacement);
  }
}

// Each clause of the text in turn: the pieces between marks that end one (".", ",", ";",
// "!" or "?" before a blank or the end; «3,5» ends none).
void rewrite_clauses(std::string& text, const std::function<void(std::string&)>& step) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  std::string clause;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size() || (std::string_view(".,;!?").find(text[i]) != std::string_view::npos &&
                                          (i + 1 == text.size() || text[i + 1] == ' '));
    if (!end) continue;
    clause.assign(text, start, i - start);
    step(clause);
    out += clause;
    if (i < text.size()) out += text[i];
    start = i + 1;
  }
  text = std::move(out);
}

// Rewrites the part of the clause after the first match of `word`.
void rewrite_after_word(std::string& clause, const Regex& word, const Regex& pattern, const regex::Replacer& replacer) {
  const auto found = word.search(clause);
  if (!found.match) return;
  const std::size_t start = found.match->end();
  std::string rest = clause.substr(start);
  rewrite(rest, pattern, replacer);
  clause.replace(start, std::string::npos, rest);
}

// Words after which, in the same clause, N-M or N:M (0-99 each) is a score read "N M"
// («thắng 3-1» is "thắng ba một", «tỷ số 5:3» "tỷ số năm ba"); not in their other senses
// («hướng dẫn», «hòa tan», «thua lỗ»…).
constexpr std::string_view SCORE_WORD =
    R"((?<![\p{L}\p{N}_])(?i:thắng|thua(?! lỗ)|(?<!điều |cộng )h(?:òa|oà)(?! (?:tan|bình|nhập|giải|hợp|vào|trộn)))"
    R"(|t[ỷỉ] số|chung cuộc|(?<!hướng |chỉ )dẫn(?! (?:đến|tới|đầu|dắt|chứng))|set|ván|gỡ(?! (?:bỏ|rối|khó|mìn|lỗi))))"
    R"((?![\p{L}\p{N}_]))";

// A counted noun after the pair makes it a range, as in «thắng 2-3 trận»; a pair after
// "lúc" is a clock time («hòa 1:1 lúc 21:45»).
constexpr std::string_view SCORE =
    R"((?<![\p{L}\p{N}_.,:/-])(?<!lúc |Lúc |LÚC )(\d{1,2})\s*[-–:]\s*(\d{1,2})(?![\p{L}\p{N}_/%]|[.,:-]\d))"
    R"((?!\s*(?i:trận|bàn|điểm|ván|set|game|hiệp|lượt|vòng|lần|người|đội|quả|trái|viên|ca|tuổi|năm|tháng|tuần|ngày)"
    R"(|giờ|phút|giây|km|m|cm|kg|g|lít|triệu|tỷ|nghìn|ngàn|trăm|độ|đồng)(?![\p{L}\p{N}_])))";

// «Tỷ lệ 1:2» is "một trên hai": after "tỷ lệ" in the same clause, numbers joined by colons.
constexpr std::string_view RATIO_WORD = R"((?<![\p{L}\p{N}_])(?i:t[ỷỉ] lệ)(?![\p{L}\p{N}_]))";
constexpr std::string_view RATIO =
    R"((?<![\p{L}\p{N}_.,:])\d+(?:[.,]\d+)?(?:\s*:\s*\d+(?:[.,]\d+)?)+(?![\p{L}\p{N}_]|[.,:]\d))";

// Readings that depend on a word or sign in the same clause: operators in equations,
// ratios and scores.
void read_clause_signs(std::string& text, Dialect dialect) {
  const bool equation = text.find('=') != std::string::npos;
  const bool ratio = holds_any(text, {"ỷ lệ", "ỉ lệ", "Ỷ LỆ", "Ỉ LỆ"}) && mark_after_digit(text, {":"}, true);
  const bool score = mark_between_digits(text, {"-", "–", ":"}, true) && rule(SCORE_WORD).is_match(text);
  if (!equation && !ratio && !score) return;
  rewrite_clauses(text, [&](std::string& clause) {
    if (equation && clause.find('=') != std::string::npos) read_signs(clause, EQUATION_RULES);
    if (ratio) {
      rewrite_after_word(clause, rule(RATIO_WORD), rule(RATIO), [dialect](const Match& match) {
        return read_pieces(split_at(match[0], ':'), " trên ", [dialect](std::string_view number) {
          return read_amount(strip_whitespace(number), dialect);
        });
      });
    }
    if (score) {
      rewrite_after_word(clause, rule(SCORE_WORD), rule(SCORE), [dialect](const Match& match) {
        return fmt::format("{} {}", read_integer(match[1], dialect), read_integer(match[2], dialect));
      });
    }
  });
}

void read_currencies(std::string& text, Dialect dialect) {
  for (const CurrencyRule& currency : CURRENCY_RULES) {
    const std::initializer_list<std::string_view> signs = {currency.triggers[0], currency.triggers[1],
                                                          currency.triggers[2]};
    if (!(currency.sign_first ? holds_any(text, signs) : mark_after_digit(text, signs, true))) continue;
    rewrite(text, rule(currency.pattern), [&](const Match& match) {
      return fmt::format(fmt::runtime(currency.template_text), read_amount(match[1], dialect));
    });
  }
}

// ---- shorthands after numbers: per, letters, money, degrees ---------------------------------

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether a letter-ish byte stands at `at`: an ASCII letter or a byte of a longer character.
bool letter_byte_at(std::string_view text, std::size_t at) {
  return at < text.size() && (is_ascii_letter(text[at]) || static_cast<unsigned char>(text[at]) >= 0x80);
}

// Whether one ASCII letter stands glued after a digit, with no letter or digit after it.
bool lone_letter_after_digit(std::string_view text) {
  for (std::size_t at = 1; at < text.size(); ++at) {
    if (!is_ascii_letter(text[at]) || !is_ascii_digit(text[at - 1])) continue;
    if (at + 1 == text.size() || !(letter_byte_at(text, at + 1) || is_ascii_digit(text[at + 1]))) {
      return true;
    }
  }
  return false;
}

// Whether the mark stands between two letters (ASCII, or bytes of longer characters).
bool mark_between_letters(std::string_view text, char mark) {
  for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
    if (at > 0 && letter_byte_at(text, at - 1) && letter_byte_at(text, at + 1)) return true;
  }
  return false;
}

constexpr std::array<std::string_view, 3> CONJUNCTIONS = {"và", "hoặc", "hay"};
constexpr std::array<std::string_view, 3> TIME_UNITS = {"giờ", "phút", "giây"};
// What a percentage is counted per («lãi suất 1,2%/tháng», «hoa hồng 3%/lượt»); after any
// other word «%/» is no rate («37%/GDP»).
constexpr std::array<std::string_view, 16> PERCENT_PERIODS = {"năm", "tháng", "quý", "quí",  "tuần", "ngày",
                                                              "đêm", "giờ",   "phút", "kỳ",   "kì",   "lần",
                                                              "lượt", "người", "vụ",  "đơn"};

// A slash between a number with its noun (money included) and a noun means "per": «2
// viên/ngày» is "2 viên một ngày", «80.000đ/kg» "80.000đ một ki lô gam", «82,5 triệu
// đồng/lượng» "82,5 triệu đồng một lượng". A unit over a unit or a time («60 km/h», «5
// km/giờ») stays a ratio for the unit readers, and «và/hoặc» a choice. A percentage is per a
// period or a count only: «7,5%/năm» is "7,5% một năm".
void read_per_slashes(std::string& text) {
  if (!mark_between_letters(text, '/') && text.find("%/") == std::string::npos) return;
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_./,])(\d+(?:[.,]\d+)*\s*(?:(?:nghìn|ngàn|triệu|tỷ|tỉ)\s+)?)(\p{L}+|%)/(\p{L}+)([23²³])?)"
      R"((?![\p{L}\p{N}_/]))");
  rewrite(text, pattern, [](const Match& match) {
    const std::string_view noun = match[2];
    const std::string_view per = match[3];
    const bool per_unit = lookup_unit_reading(per).has_value();
    const bool ratio = lookup_unit_reading(noun) && (per_unit || is_one_of(per, TIME_UNITS));
    const bool percent_not_per_period = noun == "%" && !is_one_of(per, PERCENT_PERIODS);
    if (ratio || percent_not_per_period || is_one_of(noun, CONJUNCTIONS) || is_one_of(per, CONJUNCTIONS) ||
        (match.matched(4) && !per_unit)) {
      return std::string(match[0]);
    }
    return fmt::format("{}{} một {}", match[1], noun, unit_phrase(per, match[4]));
  });
}

constexpr std::array<std::string_view, 13> PLACE_WORDS = {"phòng", "lớp", "tầng", "quốc lộ", "ql",   "bảng", "block",
                                                          "nhà",   "số",  "ngõ",  "ngách",   "hẻm", "kiệt"};
constexpr std::array<std::string_view, 7> SCREEN_WORDS = {"tivi",  "ti vi", "tv",    "màn hình",
                                                         "độ phân giải", "video", "camera"};

// A capital glued to the number of a room, class, floor, road or house is its letter
// («Phòng 3C» is "3 xê", not coulomb; «Nhà số 12A» "12 a", not ampere), in a house number
// of several numbers too («số 25/3A», «ngõ 12A/34»); a K after a screen is its resolution
// («tivi 8K» is "8 ca", not kelvin). «Dòng điện 3 A», «dòng 12A» and «373 K» keep their units.
void read_letters_after_numbers(std::string& text, Dialect dialect) {
  if (!lone_letter_after_digit(text)) return;
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_.,/])((?:\d+[A-Z]?/)*)(\d+)([A-Za-z])((?:/\d+[A-Z]?)*)(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const std::string_view letter = match[3];
    const bool capital = letter[0] >= 'A' && letter[0] <= 'Z';
    const bool slashed = !match[1].empty() || !match[4].empty();
    // A K after a place is more often money («Giá phòng 500K»): left to the money rule.
    const bool place =
        capital && letter != "K" && follows_phrase(match.subject, match.begin(), PLACE_WORDS);
    const bool screen = !slashed && (letter == "K" || letter == "k") &&
                        follows_phrase(match.subject, match.begin(), SCREEN_WORDS);
    if (!place && !screen) return std::string(match[0]);
    if (slashed) return read_slash_joined(match[0], dialect);
    return fmt::format("{} {}", match[2], spell_letters(letter));
  });
}

constexpr std::array<std::string_view, 17> PRICE_WORDS = {"giá", "chỉ",  "còn", "tốn", "trả",  "mất", "lương",
                                                          "phí", "thưởng", "tặng", "bán", "mua", "nạp", "rút",
                                                          "vay", "tiền", "lãi"};

// The amount before a money shorthand: a "." before exactly three digits groups thousands
// («1.500k»); any other mark is a decimal mark («12,5tr»).
std::string read_shorthand_amount(std::string_view amount, Dialect dialect) {
  const std::size_t dot = amount.find('.');
  if (dot == std::string_view::npos || amount.size() - dot != 4) return read_amount(amount, dialect);
  return read_integer(fmt::format("{}{}", amount.substr(0, dot), amount.substr(dot + 1)), dialect);
}

// One amount of money written short, from four groups of a match starting at `group`: the
// number, a k, "tr" and the digits after "tr"; a number without either is a range's first
// bound. None when the amount cannot be read («1,5tr5»).
std::optional<std::string> read_short_amount(const Match& match, std::size_t group, Dialect dialect) {
  const std::string_view number = match[group];
  const std::string_view thousand = dialect_words(dialect).thousand;
  if (match.matched(group + 1)) return fmt::format("{} {}", read_shorthand_amount(number, dialect), thousand);
  if (!match.matched(group + 2)) return read_shorthand_amount(number, dialect);
  const std::string millions = fmt::format("{} triệu", read_shorthand_amount(number, dialect));
  if (!match.matched(group + 3)) return millions;
  if (number.find_first_of(".,") != std::string_view::npos) return std::nullopt;
  std::string thousands(match[group + 3]);
  thousands.resize(3, '0');
  if (thousands == "000") return millions;
  return fmt::format("{} {} {}", millions, read_integer(thousands, dialect), thousand);
}

// Money written short: «150k» is "một trăm năm mươi nghìn" (a capital K only after a price
// word: «373K» stays kelvin), «12,5tr» "mười hai phẩy năm triệu", and the digits after "tr"
// are the thousands that follow the millions: «1tr5» "một triệu năm trăm nghìn". A range
// reads "đến" between its bounds: «20-25k» "hai mươi đến hai mươi lăm nghìn". km, kg, kW,
// kWh keep their units: a letter follows the k.
void read_money_shorthand(std::string& text, Dialect dialect) {
  if (!mark_after_digit(text, {"k", "K", "tr"})) return;
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_.,])(?:(\d+(?:[.,]\d+)?)(?:([kK])|(tr)(\d{1,3})?)?\s*[-–]\s*)?)"
      R"((\d+(?:[.,]\d+)?)(?:([kK])|(tr)(\d{1,3})?)(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const bool capital_k = match[2] == "K" || match[6] == "K";
    if (capital_k && !follows_phrase(match.subject, match.begin(), PRICE_WORDS)) return std::string(match[0]);
    const auto amount = read_short_amount(match, 5, dialect);
    if (!amount) return std::string(match[0]);
    if (!match.matched(1)) return *amount;
    const auto first = read_short_amount(match, 1, dialect);
    if (!first) return std::string(match[0]);
    return fmt::format("{} đến {}", *first, *amount);
  });
}

// «35oC» and «35ºC» are written for «35°C».
void mark_degrees(std::string& text) {
  if (!holds_any(text, {"oC", "ºC"})) return;
  static const Regex& pattern = rule(R"((?<=\d)( ?)[oº]C(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [](const Match& match) { return fmt::format("{}°C", match[1]); });
}

// The shorthands are read before the STEM pass, whose unit readers would take their letters
// for units.
void read_number_shorthands(std::string& text, Dialect dialect) {
  read_per_slashes(text);
  read_letters_after_numbers(text, dialect);
  read_money_shorthand(text, dialect);
  mark_degrees(text);
}

// ---- fractions, ranges, percentages, plain numbers -----------------------------------------

void read_fractions_and_ranges(std::string& text, Dialect dialect) {
  if (text.find('/') != std::string::npos) {
    if (text.find('%') != std::string::npos) {
      static const Regex& percent = rule(R"((?<![\d/.,])(\d+)\s*/\s*(\d+)\s*%)");
      rewrite(text, percent, [dialect](const Match& match) {
        return fmt::format("{} phần trăm", read_fraction(match[1], match[2], dialect));
      });
    }
    static const Regex& fraction = rule(R"((?<![\d/.,])(\d+)\s*/\s*(\d+)(?![\d/]|[.,]\d))");
    rewrite(text, fraction, [dialect](const Match& match) { return read_fraction(match[1], match[2], dialect); });
  }
  if (holds_any(text, {"%-", "% -", "%–", "% –", "%—", "% —"})) {
    // «5% - 7%»: a range between percentages.
    static const Regex& percent_range =
        rule(R"((?<![\p{L}\p{N}_.,-])(\d+(?:[.,]\d+)?)\s*%\s*[-–—]\s*(\d+(?:[.,]\d+)?)\s*%)");
    rewrite(text, percent_range, [dialect](const Match& match) {
      return fmt::format("{} phần trăm đến {} phần trăm", read_amount(match[1], dialect),
                         read_amount(match[2], dialect));
    });
  }
  if (mark_after_digit(text, {"-", "–", "—"}, true)) {
    // A full stop that ends a sentence, or a comma that ends a clause, may follow the range,
    // as they may a decimal number.
    static const Regex& range = rule(
        R"((?<![\d.,-])(\d+(?:[.,]\d+)?)\s*[-–—]\s*(\d+(?:[.,]\d+)?)(?:\s*(%))?(?:(?![\d.,])|(?=[.,](?:\s|$))))");
    rewrite(text, range, [dialect](const Match& match) {
      std::string out = fmt::format("{} đến {}", read_amount(match[1], dialect), read_amount(match[2], dialect));
      if (match.matched(3)) out += " phần trăm";
      return out;
    });
  }
}

void read_percentages(std::string& text, Dialect dialect) {
  if (text.find('%') == std::string::npos) return;
  static const Regex& decimal = rule(R"((?<![\p{L}\p{N}_.])(\d+[,.]\d+)\s*%)");
  rewrite(text, decimal, [dialect](const Match& match) {
    return fmt::format("{} phần trăm", read_decimal(match[1], dialect));
  });
  static const Regex& integer = rule(R"((?<![\p{L}\p{N}_])(\d+)\s*%)");
  rewrite(text, integer, [dialect](const Match& match) {
    return fmt::format("{} phần trăm", read_integer(match[1], dialect));
  });
}

void read_plain_numbers(std::string& text, Dialect dialect) {
  if (mark_after_digit(text, {",", "."})) {
    // A minus before the number is read as the integer rule reads it (a hyphen between two
    // numbers cannot reach here: the look-behind refuses a letter or number before it, and
    // ranges are read earlier). A full stop that ends a sentence may follow the number; one
    // followed by anything else, more digits included, may not.
    static const Regex& decimal =
        rule(R"((?<![\p{L}\p{N}_.])(-?\d+[,.]\d+)(?:(?![\p{L}\p{N}_.])|(?=\.(?:\s|$))))");
    rewrite(text, decimal, [dialect](const Match& match) {
      const std::string_view number = match[1];
      // Said here, not by the decimal reader: "-0,5" has a whole part of zero, never negative.
      if (number.starts_with('-')) return fmt::format("âm {}", read_decimal(number.substr(1), dialect));
      return read_decimal(number, dialect);
    });
  }
  if (!holds_decimal_digit(text)) return;
  // A colon after the number is no reason to leave it: what the time, ratio, equation and
  // score rules did not read («đáp số 25:70») is read number by number, the colon a pause.
  static const Regex& integer = rule(R"((?<![\p{L}\p{N}_.])(-?\d+)(?![\p{L}\p{N}_/.]))");
  rewrite(text, integer, [dialect](const Match& match) { return read_integer_or_digits(match[1], dialect); });
  if (text.find('/') != std::string::npos) {
    static const Regex& before_slash = rule(R"((?<![\p{L}\p{N}_.])(\d+)(?=\s*/(?!\d)))");
    rewrite(text, before_slash, [dialect](const Match& match) { return read_integer(match[1], dialect); });
  }
  if (mark_after_digit(text, {"."})) {
    static const Regex& before_final_mark = rule(R"((?<![\p{L}\p{N}_.])(-?\d+)(?=\.(?:\s|$)))");
    rewrite(text, before_final_mark,
            [dialect](const Match& match) { return read_integer_or_digits(match[1], dialect); });
  }
  if (mark_after_digit(text, {"G"}, true)) {
    static const Regex& generation = rule(R"((?<![\p{L}\p{N}_])([2-6])\s*G(?![\p{L}\p{N}_]))");
    rewrite(text, generation, [](const Match& match) {
      return fmt::format("{} giê", DIGIT_WORDS[static_cast<std::size_t>(match[1][0] - '0')]);
    });
  }
}

// Steps that only run on a text holding an ASCII digit or a STEM trigger, in order.
void read_numbers_and_signs(std::string& text, const TextFrontend& frontend) {
  const Dialect dialect = frontend.dialect;
  if (holds_decimal_digit(text)) {
    read_clock_ranges(text, dialect);
    read_clock_times_with_h(text, dialect);
    // Before the STEM pass, whose thousands separators would join their groups.
    read_digit_strings(text);
    read_dotted_groups(text, frontend);
    read_number_shorthands(text, dialect);
  }
  if (frontend.read_stem_notation) text = read_stem(text, stem_number_reader(dialect));
  if (holds_decimal_digit(text)) {
    join_thousands(text);
    if (mark_after_digit(text, {"/"})) read_document_numbers(text, dialect);
    read_dates(text, dialect);
    read_quarters(text, dialect);
    if (mark_after_digit(text, {"/"})) read_slash_numbers(text, dialect);
    read_ordinal_words(text);
  }
  // An equation may be of letters only: «a + b = c».
  read_clause_signs(text, dialect);
  read_colon_times(text, dialect);
  read_phone_numbers(text);
  read_mail_addresses(text, frontend);
  read_signs(text, OPERATOR_RULES);
  if (!holds_decimal_digit(text)) return;
  read_currencies(text, dialect);
  read_fractions_and_ranges(text, dialect);
  read_percentages(text, dialect);
  read_plain_numbers(text, dialect);
}

// ---- words read by the words around them ------------------------------------------------

constexpr std::array<std::string_view, 11> ROMAN_NUMBERED_WORDS = {
    "phần", "chương", "tập", "khóa", "khoá", "thế kỷ", "thế kỉ", "quý", "quí", "loại", "đại hội"};

// Whether one of the capitals stands alone as a word: after a blank or at the start, and
// before neither a letter nor a digit.
bool holds_lone_capital(std::string_view text, std::string_view capitals) {
  // Byte by byte: a search for any of several characters costs a search per byte.
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((at > 0 && text[at - 1] != ' ') || capitals.find(text[at]) == std::string_view::npos) continue;
    if (at + 1 == text.size()) return true;
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if (next < 0x80 && !std::isalnum(next)) return true;
  }
  return false;
}

// A lone I, V or X after a word that numbers its parts is a Roman numeral: «Tập V» is "tập
// năm", «Khóa X» "khóa mười". Elsewhere it stays a letter («Nhóm máu A», «size X»).
void read_lone_roman_numerals(std::string& text, Dialect dialect) {
  if (!holds_lone_capital(text, "IVX")) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_])([IVX])(?![\p{L}\p{N}_/-]))");
  rewrite(text, pattern, [dialect](const Match& match) {
    if (!follows_phrase(match.subject, match.begin(), ROMAN_NUMBERED_WORDS)) return std::string(match[0]);
    const std::int64_t value = match[1] == "I" ? 1 : match[1] == "V" ? 5 : 10;
    return read_signed_integer(value, dialect);
  });
}

// Hyphenated parts that a reading table knows once joined are that word: «wi-fi» is wifi.
void join_hyphenated_words(std::string& text, const TextFrontend& frontend) {
  if (!mark_between_letters(text, '-')) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_-])\p{L}+(?:-\p{L}+)+(?![\p{L}\p{N}_-]))");
  rewrite(text, pattern, [&frontend](const Match& match) {
    std::string joined(match[0]);
    std::erase(joined, '-');
    return has_table_reading(joined, frontend) ? joined : std::string(match[0]);
  });
}

// Titles joined by dots: «Th.S» is the title ThS, «GS.TS» and «TS.BS» two titles each.
// Only titles of the acronym table are split, so «file.zip» keeps its dot.
void split_dotted_titles(std::string& text) {
  if (!mark_between_letters(text, '.')) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_.])\p{L}+(?:\.\p{L}+)+(?![\p{L}\p{N}_]|\.\p{L}))");
  rewrite(text, pattern, [](const Match& match) {
    std::string joined;
    std::string apart;
    bool all_titles = true;
    for (const auto part : std::views::split(match[0], '.')) {
      const std::string_view title(part.begin(), part.end());
      joined += title;
      apart += apart.empty() ? "" : " ";
      apart += title;
      all_titles = all_titles && lookup_acronym_reading(title).has_value();
    }
    if (lookup_acronym_reading(joined)) return joined;
    return all_titles ? apart : std::string(match[0]);
  });
}

// Rules that need no digit: they run on every text, each behind its own cheap test.
void read_words_in_context(std::string& text, const TextFrontend& frontend) {
  if (frontend.read_roman_numerals) read_lone_roman_numerals(text, frontend.dialect);
  join_hyphenated_words(text, frontend);
  split_dotted_titles(text);
}

// The letters of a word glued to digits: their reading, else, when they are no syllable, the
// names of the letters ("PM" is "pê em", "k" is "ca").
std::string read_glued_letters(std::string_view letters, const TextFrontend& frontend) {
  std::string reading = read_word(letters, frontend);
  if (reading != letters || parse_syllable(letters)) return reading;
  std::string spelled = spell_letters(letters);
  return spelled.empty() ? reading : spelled;
}

// A word that glues letters and digits together ("16GB", "QL1A", "PM2.5"), read piece by
// piece where each piece stands, the pieces set apart by blanks: every digit is spoken and
// no reading fuses with a number. A "." or "," between two digits is a decimal mark.
std::string read_glued_word(std::string_view word, const TextFrontend& frontend) {
  std::string out;
  std::size_t pos = 0;
  while (pos < word.size()) {
    const std::size_t start = pos;
    const bool number = is_ascii_digit(word[pos]);
    // Within the word a mark always stands between two digits.
    while (pos < word.size() && (is_ascii_digit(word[pos]) || word[pos] == '.' || word[pos] == ',') == number) ++pos;
    const std::string_view piece = word.substr(start, pos - start);
    if (!out.empty()) out += ' ';
    if (!number) {
      out += read_glued_letters(piece, frontend);
    } else if (piece.find_first_of(".,") != std::string_view::npos) {
      out += read_decimal(piece, frontend.dialect);
    } else {
      out += read_integer_or_digits(piece, frontend.dialect);
    }
  }
  return out;
}

// The token pass: every word of letters is read by `read_word`; a word that glues letters and
// ASCII digits together is read piece by piece; everything else is copied as it stands.
std::string read_letter_runs(std::string_view text, const TextFrontend& frontend) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  std::size_t copied = 0;  // the text before this is in `out`
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    bool letters = false;
    bool digits = false;
    std::size_t next = pos;
    while (pos < text.size()) {
      next = pos;
      const auto byte = static_cast<unsigned char>(text[pos]);
      const char32_t cp = byte < 0x80 ? (++next, char32_t{byte}) : unicode::next_code_point(text, next);
      if (is_letter(cp)) {
        letters = true;
      } else if (is_ascii_digit(text[pos])) {
        digits = true;
      } else if (!(digits && (cp == '.' || cp == ',') && is_ascii_digit(text[pos - 1]) && next < text.size() &&
                   is_ascii_digit(text[next]))) {
        break;
      }
      pos = next;
    }
    if (pos == start) {
      pos = next;  // a character outside every word
      continue;
    }
    if (!letters) continue;  // digits the rules left: as they stand
    out += text.substr(copied, start - copied);
    copied = pos;
    const std::string_view word = text.substr(start, pos - start);
    if (!digits) {
      out += read_word(word, frontend);
      continue;
    }
    // Set apart from a word character beside it (a digit of another script, "_").
    if (start > 0 && is_word_character(code_point_before(text, start))) out += ' ';
    out += read_glued_word(word, frontend);
    if (std::size_t after = pos; pos < text.size() && is_word_character(unicode::next_code_point(text, after))) {
      out += ' ';
    }
  }
  out += text.substr(copied);
  return out;
}

}  // namespace

std::string keep_ascii_digits(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

std::string read_word_runs(std::string_view text, const TextFrontend& frontend) {
  return read_letter_runs(text, frontend);
}

std::string normalize_text(std::string_view input, Dialect dialect, const TextFrontend* frontend) {
  TextFrontend defaults;
  if (frontend == nullptr) {
    defaults.dialect = dialect;
    frontend = &defaults;
  }
  std::string text = clean_text(input);
  if (phrase_key_in(text, frontend->readings)) text = apply_phrase_overrides(text, frontend->readings);
  if (passes_rule_gate(text)) read_numbers_and_signs(text, *frontend);
  read_words_in_context(text, *frontend);
  return collapse_whitespace(read_letter_runs(text, *frontend));
}

}  // namespace orvane::text
