/*
 * Shared helpers for the text rules: they look around byte positions for digits, words and marks,
 * parse and read numbers, and rewrite text through cached regexes. Both rewrite overloads funnel
 * every replacement through set_apart, so a reading never fuses with the word characters beside
 * its match. Position helpers take byte offsets into UTF-8 text and step back over continuation
 * bytes so they stay on code-point boundaries. rewrite_clauses cuts text into clauses, lets a step
 * edit each one, and puts the clause marks back.
 */
#include "core/domain/text/rule_support.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "core/common/unicode.hpp"
#include "core/domain/text/numbers.hpp"
#include "core/domain/text/oov.hpp"
#include "core/domain/text/reading_tables.hpp"
#include "core/domain/text/stem_math.hpp"
#include "core/domain/text/syllable.hpp"
#include "core/domain/text/transliteration.hpp"

namespace orvane::text {

// Skips digits, dots, commas and blanks from at, then returns the ASCII letter run after them: for
// "12,5 kg/h" at 0 it returns "kg". It returns an empty view when no letter follows.
std::string_view unit_after_number(std::string_view text, std::size_t at) {
  while (at < text.size() && (is_ascii_digit(text[at]) || text[at] == '.' || text[at] == ',' || text[at] == ' ')) ++at;
  std::size_t end = at;
  while (end < text.size() && is_ascii_letter(text[end])) ++end;
  return text.substr(at, end - at);
}

// Builds the list once, on first call, as the after_pairs words of COUNTED_NOUNS in table order
// joined by '|', ready to splice into a pattern.
const std::string& counted_nouns_after_pairs() {
  static const std::string alternation = [] {
    std::string words;
    for (const CountedNoun& noun : COUNTED_NOUNS) {
      if (!noun.after_pairs) continue;
      if (!words.empty()) words += '|';
      words += noun.word;
    }
    return words;
  }();
  return alternation;
}

using regex::Match;
using regex::Regex;

// Returns the cached compiled regex for this pattern text, so rules can call it on every pass
// without compiling again.
const Regex& rule(std::string_view pattern) { return regex::regex_cache_get(pattern); }

namespace {

bool starts_with_word_character(std::string_view text) {
  std::size_t pos = 0;
  return !text.empty() && is_word_character(unicode::next_code_point(text, pos));
}

bool ends_with_word_character(std::string_view text) {
  return !text.empty() && is_word_character(code_point_before(text, text.size()));
}

// A reading never touches the word characters around its match: «Mã L1-07» must not become
// "Lmột", «9/5Bình» not "chín phần nămBình".
void set_apart(std::string& reading, const Match& match) {
  // An empty or unchanged reading is left alone, because it adds no new text that could touch a
  // neighbour.
  if (reading.empty() || reading == match[0]) return;
  // Each side is padded only when both the reading's edge and the subject's neighbouring character
  // are word characters.
  if (starts_with_word_character(reading) && ends_with_word_character(match.subject.substr(0, match.begin()))) {
    reading.insert(0, 1, ' ');
  }
  if (ends_with_word_character(reading) && starts_with_word_character(match.subject.substr(match.end()))) {
    reading += ' ';
  }
}

}  // namespace

void rewrite(std::string& text, const Regex& pattern, const regex::Replacer& replacer) {
  auto replaced = regex::replace_all(pattern, text, [&replacer](const Match& match) {
    std::string reading = replacer(match);
    set_apart(reading, match);
    return reading;
  });
  // With no match the text is kept as it is, rather than swapped for an identical copy.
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

bool mark_after_digit(std::string_view text, std::initializer_list<std::string_view> marks,
                      bool blanks_between) {
  for (std::string_view mark : marks) {
    // Searching again from at + 1 also tries overlapping occurrences, so any occurrence with a
    // digit before it makes the result true.
    for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
      if (digit_ends_at(text, at, blanks_between)) return true;
    }
  }
  return false;
}

bool digit_after_word(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    // Because the word is found as a plain substring, an occurrence inside a longer word counts
    // too.
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
      if (digit_starts_at(text, at + word.size(), true)) return true;
    }
  }
  return false;
}

// Byte by byte: a search for any of several characters costs a search per byte.
bool holds_ascii_digit(std::string_view text) { return std::ranges::any_of(text, is_ascii_digit); }

// The whole text must be unsigned digits: "012" gives 12, while "", "12a", "-1" and "4294967296"
// (out of range) give nullopt.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string read_amount(std::string_view amount, Dialect dialect) {
  // Any dot or comma sends the amount to the decimal reader, so "30.000" goes there as well as
  // "1,5".
  if (amount.find_first_of(",.") != std::string_view::npos) return read_decimal(amount, dialect);
  return read_integer(amount, dialect);
}

// Keeps empty pieces: "a//b" gives "a", "", "b", a trailing separator adds a last empty piece, and
// empty text gives one empty piece.
std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0, end = 0; end != std::string_view::npos; start = end + 1) {
    end = text.find(separator, start);
    pieces.push_back(text.substr(start, end - start));
  }
  return pieces;
}

// Puts glue only between readings, never at the ends; an empty list reads as "".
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

// For "0912 345" with separators " ", runs 3 to 4 and zero_led, the run "0912" starts with '0' and
// has a blank then a digit after it, so the result is true.
bool digit_group_before(std::string_view text, std::string_view separators, std::size_t min_run,
                        std::size_t max_run, bool zero_led) {
  for (std::size_t start = 0, end = 0; start < text.size(); start = end) {
    if (!is_ascii_digit(text[start])) {
      end = start + 1;
      continue;
    }
    end = start;
    while (end < text.size() && is_ascii_digit(text[end])) ++end;
    const std::size_t run = end - start;
    // A rejected run is skipped whole, since end already points past it.
    if (run < min_run || run > max_run || (zero_led && text[start] != '0')) continue;
    // A zero-led run right after a dot or comma is the tail of a number such as "1.05", not the
    // start of a group.
    if (zero_led && start > 0 && (text[start - 1] == '.' || text[start - 1] == ',')) continue;
    // Checking end + 1 < size keeps the lookahead digit in bounds; the separator must sit directly
    // after the run.
    if (end + 1 < text.size() && separators.find(text[end]) != std::string_view::npos && is_ascii_digit(text[end + 1])) {
      return true;
    }
  }
  return false;
}

// A nullopt, such as from a failed parse_u32, fails each of these range checks.
bool is_day(std::optional<std::uint32_t> day) { return day && *day >= 1 && *day <= 31; }
bool is_month(std::optional<std::uint32_t> month) { return month && *month >= 1 && *month <= 12; }
bool is_year(std::optional<std::uint32_t> year) { return year && *year >= 1900 && *year <= 2099; }

std::string read_small_number(std::uint32_t value, Dialect dialect) {
  // Widens to int64 so the signed reader takes every uint32 value, with no sign to read.
  return read_signed_integer(std::int64_t{value}, dialect);
}

std::optional<Match> match_before(const Regex& ending, std::string_view text, std::size_t at) {
  constexpr std::size_t LOOK_BACK = 64;  // bytes: more than the longest words looked for
  // Moves the window start back to a lead byte so the search never begins inside a multibyte
  // character.
  std::size_t start = at > LOOK_BACK ? at - LOOK_BACK : 0;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  // The search runs on the window alone, so the match refers to that substring, and a word longer
  // than 64 bytes cannot be found.
  auto found = ending.search(text.substr(start, at - start));
  return std::move(found.match);
}

std::string_view word_before(std::string_view text, std::size_t end) {
  while (end > 0 && text[end - 1] == ' ') --end;
  std::size_t start = end;
  // Walks back one code point at a time: "ở đại lộ 30" with end at '3' gives "lộ". A non-letter
  // just before the blanks gives an empty view.
  while (start > 0 && is_letter(code_point_before(text, start))) {
    do --start;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80);
  }
  return text.substr(start, end - start);
}

bool name_follows(std::string_view text, std::size_t at) {
  // At least one blank must come first, so "ôngTuấn" gives false while "ông Tuấn" gives true.
  if (at >= text.size() || text[at] != ' ') return false;
  while (at < text.size() && text[at] == ' ') ++at;
  return starts_capitalised(text.substr(at));
}

bool starts_capitalised(std::string_view word) {
  std::size_t first = 0;
  return !word.empty() && unicode::is_uppercase(unicode::next_code_point(word, first));
}

std::string_view word_after(std::string_view text, std::size_t start) {
  while (start < text.size() && text[start] == ' ') ++start;
  std::size_t end = start;
  while (end < text.size()) {
    std::size_t next = end;
    // Reads whole code points, so Vietnamese letters stay in the word; the word ends at the first
    // non-letter and may be empty.
    if (!is_letter(unicode::next_code_point(text, next))) break;
    end = next;
  }
  return text.substr(start, end - start);
}

bool letter_byte_at(std::string_view text, std::size_t at) {
  // Every byte of 0x80 or more counts, so any non-ASCII character on that side is taken as a
  // letter.
  return at < text.size() && (is_ascii_letter(text[at]) || static_cast<unsigned char>(text[at]) >= 0x80);
}

bool mark_between_letters(std::string_view text, char mark) {
  for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
    // "GD&ĐT" with '&' gives true; the at > 0 guard keeps a mark at the very start from reading
    // before the text.
    if (at > 0 && letter_byte_at(text, at - 1) && letter_byte_at(text, at + 1)) return true;
  }
  return false;
}

void rewrite_clauses(std::string& text, const std::function<void(std::string& clause, char end)>& step) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  std::string clause;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // A mark ends a clause only at the end of the text or before a blank, so "8.5" and "30.000"
    // stay whole.
    const bool end = i == text.size() || (std::string_view(".,;!?").find(text[i]) != std::string_view::npos &&
                                          (i + 1 == text.size() || text[i + 1] == ' '));
    if (!end) continue;
    clause.assign(text, start, i - start);
    // "Hôm nay, 5/11." reaches the step as "Hôm nay" with ',', " 5/11" with '.', then "" with
    // '\0'. The mark is copied back after the step.
    step(clause, i < text.size() ? text[i] : '\0');
    out += clause;
    if (i < text.size()) out += text[i];
    start = i + 1;
  }
  text = std::move(out);
}

std::string read_model_series(std::string_view letters, const TextFrontend& frontend) {
  // Tries, in this order, the front end's reading table, a respelling of a syllable spelled as
  // Vietnamese, an English reading, and letter by letter spelling.
  if (auto found = frontend.readings.find(std::string(letters)); found != frontend.readings.end()) return found->second;
  if (const auto token = parse_syllable(letters); token && spelled_as_vietnamese(*token)) {
    if (auto respelled = respell_syllable(letters)) return std::move(*respelled);
  }
  if (auto reading = lookup_english_reading(letters)) return std::move(*reading);
  return spell_letters(letters);
}

std::string read_glued_letters(std::string_view letters, const TextFrontend& frontend) {
  std::string reading = read_word(letters, frontend);
  // The word reader's result is kept when it changed the letters or they parse as a syllable.
  // Otherwise they are spelled out, unless spelling yields nothing.
  if (reading != letters || parse_syllable(letters)) return reading;
  std::string spelled = spell_letters(letters);
  return spelled.empty() ? reading : spelled;
}

}  // namespace orvane::text
