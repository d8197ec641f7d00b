#include "core/domain/text/normalizer.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ranges>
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

// True when the character that ends at byte `end` (after skipping blanks, when asked) is a
// decimal digit.
bool digit_ends_at(std::string_view text, std::size_t end, bool skip_blanks) {
  if (skip_blanks) {
    while (end > 0 && text[end - 1] == ' ') --end;
  }
  if (end == 0) return false;
  const auto byte = static_cast<unsigned char>(text[end - 1]);
  if (byte < 0x80) return byte >= '0' && byte <= '9';
  return unicode::is_decimal_digit(code_point_before(text, end));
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

bool holds_ascii_digit(std::string_view text) {
  return text.find_first_of("0123456789") != std::string_view::npos;
}

// The rule chain only has work when the text holds an ASCII digit or a STEM trigger.
bool passes_rule_gate(std::string_view text) {
  if (holds_ascii_digit(text)) return true;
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
  const std::string tail = unicode::to_lower(text.substr(start, end - start));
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
    if (!lower) lower = unicode::to_lower(text);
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

void join_thousands(std::string& text) {
  if (mark_after_digit(text, {"."})) {
    static const Regex& full_stop = rule(R"((?<=\d)\.(?=\d{3}(?!\d)))");
    rewrite(text, full_stop, "");
  }
  if (mark_after_digit(text, {" "})) {
    static const Regex& blank = rule(R"((?<=\d) (?=\d{3}(?!\d)))");
    rewrite(text, blank, "");
  }
}

bool is_day(std::optional<std::uint32_t> day) { return day && *day >= 1 && *day <= 31; }
bool is_month(std::optional<std::uint32_t> month) { return month && *month >= 1 && *month <= 12; }

std::string read_small_number(std::uint32_t value, Dialect dialect) {
  return read_signed_integer(std::int64_t{value}, dialect);
}

void read_dates(std::string& text, Dialect dialect) {
  if (!mark_after_digit(text, {"/", ".", "-"})) return;
  static const Regex& pattern =
      rule(R"((?<![\d/.,-])(?:[Nn]gày\s+)?(\d{1,2})([/.-])(\d{1,2})\2(\d{4})(?!\d))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const auto day = parse_u32(match[1]);
    const auto month = parse_u32(match[3]);
    if (!is_day(day) || !is_month(month)) return std::string(match[0]);
    return fmt::format("ngày {} tháng {} năm {}", read_small_number(*day, dialect), read_small_number(*month, dialect),
                       read_integer(match[4], dialect));
  });
  // Without the year, only the word before it makes a date of a pair that would otherwise
  // be a fraction or a range: «ngày 15/8» is a day and a month, «tháng 11/2024» a month
  // and a year. A bare «12/2024» stays a fraction. A day and a month take the slash only:
  // «ngày 2-3 lần» is a range and «ngày 1.5 lít» a decimal.
  if (text.find("gày") != std::string::npos) {
    static const Regex& day_month = rule(
        R"((?<![\p{L}\p{N}_])([Nn]gày)\s+(\d{1,2})/(\d{1,2})(?![\d/]|[.,-]\d))");
    rewrite(text, day_month, [dialect](const Match& match) {
      const auto day = parse_u32(match[2]);
      const auto month = parse_u32(match[3]);
      if (!is_day(day) || !is_month(month)) return std::string(match[0]);
      return fmt::format("{} {} tháng {}", match[1], read_small_number(*day, dialect),
                         read_small_number(*month, dialect));
    });
  }
  if (text.find("háng") != std::string::npos) {
    static const Regex& month_year = rule(
        R"((?<![\p{L}\p{N}_])([Tt]háng)\s+(\d{1,2})[/.-](\d{4})(?![\d/]|[.,-]\d))");
    rewrite(text, month_year, [dialect](const Match& match) {
      const auto month = parse_u32(match[2]);
      if (!is_month(month)) return std::string(match[0]);
      return fmt::format("{} {} năm {}", match[1], read_small_number(*month, dialect), read_integer(match[3], dialect));
    });
  }
}

void read_phone_numbers(std::string& text) {
  if (!holds_any(text, {"0", "+84"})) return;
  static const Regex& pattern =
      rule(R"((?<![\p{L}\p{N}_])(?:\+84\d{9,10}|0\d{9,10})(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [](const Match& match) {
    std::string digits = keep_ascii_digits(match[0]);
    if (digits.starts_with("84") && digits.size() > 10) digits = fmt::format("0{}", digits.substr(2));
    return join_digit_words(digits);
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

void read_operators(std::string& text) {
  for (const SignRule& sign : OPERATOR_RULES) {
    const bool possible = sign.after_digit ? mark_after_digit(text, {sign.triggers[0], sign.triggers[1]}, true)
                                           : holds_any(text, {sign.triggers[0], sign.triggers[1]});
    if (!possible) continue;
    rewrite(text, rule(sign.pattern), sign.replacement);
  }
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
    if (!is_ascii_letter(text[at]) || text[at - 1] < '0' || text[at - 1] > '9') continue;
    if (at + 1 == text.size() || !(letter_byte_at(text, at + 1) || std::isdigit(static_cast<unsigned char>(text[at + 1])))) {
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

// A slash between a number with its noun (money included) and a noun means "per": «2
// viên/ngày» is "2 viên một ngày", «80.000đ/kg» "80.000đ một ki lô gam", «82,5 triệu
// đồng/lượng» "82,5 triệu đồng một lượng". A unit over a unit or a time («60 km/h», «5
// km/giờ») stays a ratio for the unit readers, and «và/hoặc» a choice.
void read_per_slashes(std::string& text) {
  if (!mark_between_letters(text, '/')) return;
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_./,])(\d+(?:[.,]\d+)*\s*(?:(?:nghìn|ngàn|triệu|tỷ|tỉ)\s+)?)(\p{L}+)/(\p{L}+)([23²³])?)"
      R"((?![\p{L}\p{N}_/]))");
  rewrite(text, pattern, [](const Match& match) {
    const std::string_view noun = match[2];
    const std::string_view per = match[3];
    const bool per_unit = lookup_unit_reading(per).has_value();
    const bool ratio = lookup_unit_reading(noun) && (per_unit || is_one_of(per, TIME_UNITS));
    if (ratio || is_one_of(noun, CONJUNCTIONS) || is_one_of(per, CONJUNCTIONS) || (match.matched(4) && !per_unit)) {
      return std::string(match[0]);
    }
    return fmt::format("{}{} một {}", match[1], noun, unit_phrase(per, match[4]));
  });
}

constexpr std::array<std::string_view, 7> PLACE_WORDS = {"phòng", "lớp", "tầng", "quốc lộ", "ql", "bảng", "block"};
constexpr std::array<std::string_view, 7> SCREEN_WORDS = {"tivi",  "ti vi", "tv",    "màn hình",
                                                         "độ phân giải", "video", "camera"};

// A capital glued to the number of a room, class, floor or road is its letter («Phòng 3C»
// is "3 xê", not coulomb); a K after a screen is its resolution («tivi 8K» is "8 ca", not
// kelvin). «Dòng điện 3 A» and «373 K» keep their units.
void read_letters_after_numbers(std::string& text) {
  if (!lone_letter_after_digit(text)) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_.,])(\d+)([A-Za-z])(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [](const Match& match) {
    const std::string_view letter = match[2];
    const bool capital = letter[0] >= 'A' && letter[0] <= 'Z';
    // A K after a place is more often money («Giá phòng 500K»): left to the money rule.
    const bool place =
        capital && letter != "K" && follows_phrase(match.subject, match.begin(), PLACE_WORDS);
    const bool screen = (letter == "K" || letter == "k") && follows_phrase(match.subject, match.begin(), SCREEN_WORDS);
    if (!place && !screen) return std::string(match[0]);
    return fmt::format("{} {}", match[1], spell_letters(letter));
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

// Money written short: «150k» is "một trăm năm mươi nghìn" (a capital K only after a price
// word: «373K» stays kelvin), «12,5tr» "mười hai phẩy năm triệu", and the digits after "tr"
// are the thousands that follow the millions: «1tr5» "một triệu năm trăm nghìn". km, kg,
// kW, kWh keep their units: a letter follows the k.
void read_money_shorthand(std::string& text, Dialect dialect) {
  if (!mark_after_digit(text, {"k", "K", "tr"})) return;
  static const Regex& pattern =
      rule(R"((?<![\p{L}\p{N}_.,])(\d+(?:[.,]\d+)?)(?:([kK])|tr(\d{1,3})?)(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const std::string_view thousand = dialect_words(dialect).thousand;
    if (match.matched(2)) {
      if (match[2] == "K" && !follows_phrase(match.subject, match.begin(), PRICE_WORDS)) return std::string(match[0]);
      return fmt::format("{} {}", read_shorthand_amount(match[1], dialect), thousand);
    }
    const std::string millions = fmt::format("{} triệu", read_shorthand_amount(match[1], dialect));
    if (!match.matched(3)) return millions;
    if (match[1].find_first_of(".,") != std::string_view::npos) return std::string(match[0]);
    std::string thousands(match[3]);
    thousands.resize(3, '0');
    if (thousands == "000") return millions;
    return fmt::format("{} {} {}", millions, read_integer(thousands, dialect), thousand);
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
  read_letters_after_numbers(text);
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
  if (mark_after_digit(text, {"-", "–", "—"}, true)) {
    // A full stop that ends a sentence may follow the range, as it may a decimal number.
    static const Regex& range = rule(
        R"((?<![\d.,-])(\d+(?:[.,]\d+)?)\s*[-–—]\s*(\d+(?:[.,]\d+)?)(?:\s*(%))?(?:(?![\d.,])|(?=\.(?:\s|$))))");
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
  static const Regex& integer = rule(R"((?<![\p{L}\p{N}_.])(-?\d+)(?![\p{L}\p{N}_/.:]))");
  rewrite(text, integer, [dialect](const Match& match) { return read_integer_or_digits(match[1], dialect); });
  if (text.find('/') != std::string::npos) {
    static const Regex& before_slash = rule(R"((?<![\p{L}\p{N}_.])(\d+)(?=\s*/(?!\d)))");
    rewrite(text, before_slash, [dialect](const Match& match) { return read_integer(match[1], dialect); });
  }
  if (mark_after_digit(text, {".", ":"})) {
    static const Regex& before_final_mark = rule(R"((?<![\p{L}\p{N}_.])(-?\d+)(?=[.:](?:\s|$)))");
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
    read_number_shorthands(text, dialect);
  }
  if (frontend.read_stem_notation) text = read_stem(text, stem_number_reader(dialect));
  if (holds_decimal_digit(text)) {
    join_thousands(text);
    read_dates(text, dialect);
    read_colon_times(text, dialect);
    read_phone_numbers(text);
  }
  read_mail_addresses(text, frontend);
  read_operators(text);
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
  for (std::size_t at = text.find_first_of(capitals); at != std::string_view::npos;
       at = text.find_first_of(capitals, at + 1)) {
    if (at > 0 && text[at - 1] != ' ') continue;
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

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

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
