#pragma once
// What the normaliser's families of rules share: the compiled patterns and one pass of a
// rule, the cheap byte tests that gate a rule before its pattern runs, and the look at the
// words around a number.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/regex.hpp"
#include "core/domain/text/clean.hpp"
#include "core/domain/text/frontend.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {

// A noun, unit or sign that counts what the number before it counts.
struct CountedNoun {
  std::string_view word;  // lower case
  bool after_pairs;       // also after two numbers joined by a mark
};

// What counts the numbers before it: after one, a number is an amount or a count rather than
// a code or a padded number («mã 6 số», «Nộp 03 bản»). The rows that count after pairs make
// «2-3» before them a range, never a date or a score («uống ngày 2-3 lần», «thắng 2-3 trận»);
// the others begin the words after a date as often as they count («Ngày 20/11 học sinh…»,
// «1-5 năm nay», «Sáng 1-6 bộ trưởng…»), so they count after one number only: the papers and
// packs a notice asks for, people, years (unless a number follows: a year's), money and the
// digits of a code.
inline constexpr auto COUNTED_NOUNS = std::to_array<CountedNoun>({
    {"trận", true},   {"bàn", true},      {"điểm", true},      {"ván", true},      {"set", true},
    {"game", true},   {"hiệp", true},     {"lượt", true},      {"vòng", true},     {"lần", true},
    {"người", true},  {"đội", true},      {"quả", true},       {"trái", true},     {"viên", true},
    {"ca", true},     {"tuổi", true},     {"tháng", true},     {"tuần", true},     {"ngày", true},
    {"giờ", true},    {"phút", true},     {"giây", true},      {"tiếng", true},    {"km", true},
    {"m", true},      {"cm", true},       {"kg", true},        {"g", true},        {"lít", true},
    {"mét", true},    {"triệu", true},    {"tỷ", true},        {"nghìn", true},    {"ngàn", true},
    {"trăm", true},   {"độ", true},       {"đồng", true},      {"xe", true},       {"chiếc", true},
    {"cái", true},    {"con", true},      {"bữa", true},       {"cốc", true},      {"ly", true},
    {"liều", true},   {"gói", true},
    {"năm", false},   {"bản", false},     {"bộ", false},       {"tờ", false},      {"trang", false},
    {"quyển", false}, {"cuốn", false},    {"ảnh", false},      {"tấm", false},     {"hộp", false},
    {"chai", false},  {"lọ", false},      {"túi", false},      {"thùng", false},   {"suất", false},
    {"món", false},   {"đơn", false},     {"giấy", false},     {"phiếu", false},   {"hồ sơ", false},
    {"khách", false}, {"sản phẩm", false}, {"nhân viên", false}, {"học sinh", false}, {"sinh viên", false},
    {"thành viên", false}, {"lao động", false}, {"công nhân", false}, {"đ", false},  {"vnd", false},      {"vnđ", false},     {"usd", false},
    {"k", false},     {"tỉ", false},      {"euro", false},     {"%", false},       {"$", false},
    {"số", false},    {"chữ", false},     {"ký tự", false},    {"kí tự", false},
});

// The words of `COUNTED_NOUNS` that count after pairs, as an alternation for the patterns,
// matched without case.
const std::string& counted_nouns_after_pairs();

// Every rule pattern is compiled once per process; the reference stays valid for good.
const regex::Regex& rule(std::string_view pattern);

// One left-to-right pass of a rule. A search that gives up leaves the text as it stood.
void rewrite(std::string& text, const regex::Regex& pattern, const regex::Replacer& replacer);
void rewrite(std::string& text, const regex::Regex& pattern, std::string_view replacement);

// Each clause of the text in turn, with the mark that ends it ('\0' at the end of the text):
// the pieces between marks that end one (".", ",", ";", "!" or "?" before a blank or the end;
// «3,5» ends none).
void rewrite_clauses(std::string& text, const std::function<void(std::string& clause, char end)>& step);

bool holds_any(std::string_view text, std::initializer_list<std::string_view> needles);

// Gate of the rules whose match starts with a number followed by a sign: true when one of
// the marks stands right after a decimal digit (blanks between allowed when asked).
bool mark_after_digit(std::string_view text, std::initializer_list<std::string_view> marks,
                      bool blanks_between = false);

// Gate of the rules whose match starts with a word followed by a number.
bool digit_after_word(std::string_view text, std::initializer_list<std::string_view> words);

// Gate of the rules whose match starts with a group of digits followed by a separator and
// more digits: true when a run of ASCII digits of `min_run` to `max_run` digits (starting
// with 0 when asked, and not after a decimal mark) is followed by one of the separators and a digit.
bool digit_group_before(std::string_view text, std::string_view separators, std::size_t min_run,
                        std::size_t max_run, bool zero_led = false);

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool holds_ascii_digit(std::string_view text);

// Whether a letter-ish byte stands at `at`: an ASCII letter or a byte of a longer character.
bool letter_byte_at(std::string_view text, std::size_t at);

// Whether the mark stands between two letters (ASCII, or bytes of longer characters).
bool mark_between_letters(std::string_view text, char mark);

std::optional<std::uint32_t> parse_u32(std::string_view text);
bool is_day(std::optional<std::uint32_t> day);
bool is_month(std::optional<std::uint32_t> month);
// A year of dates that texts write whole: 1900 to 2099.
bool is_year(std::optional<std::uint32_t> year);
std::string read_small_number(std::uint32_t value, Dialect dialect);

// An amount or a range bound: a decimal when it holds a mark, else an integer.
std::string read_amount(std::string_view amount, Dialect dialect);

// The pieces of the text between the separators, empty ones included.
std::vector<std::string_view> split_at(std::string_view text, char separator);

// The reading of every piece, joined by `glue`.
std::string read_pieces(const std::vector<std::string_view>& pieces, std::string_view glue,
                        const std::function<std::string(std::string_view)>& read_piece);

// The words of the ASCII digits, one by one, joined by blanks.
std::string join_digit_words(std::string_view digits);

// The letters of a word glued to digits: their reading, else, when they are no syllable, the
// names of the letters ("PM" is "pê em", "k" is "ca").
std::string read_glued_letters(std::string_view letters, const TextFrontend& frontend);

// The capitals after a model's number, its series («Su-27MK», «A320NEO», «iPhone14PRO»): the
// user's reading, else a syllable Vietnamese writes so, an English word, or the letters'
// names; never an abbreviation the tables expand («MK» is no "mật khẩu", «KS» no "kỹ sư").
std::string read_model_series(std::string_view letters, const TextFrontend& frontend);

// The match of `ending` (a pattern that ends in "\z") in the text just before byte `at`, or
// none: the words that say what a number means, looked for only where a number stands
// rather than at every byte of the text.
std::optional<regex::Match> match_before(const regex::Regex& ending, std::string_view text, std::size_t at);

// Whether a word that starts with a capital follows the blanks at byte `at`: a street's
// name after a house number.
bool name_follows(std::string_view text, std::size_t at);
// Whether the word begins with a capital.
bool starts_capitalised(std::string_view word);

// The ASCII letters of the unit after the number that starts at byte `at` (its digits, marks
// and blanks skipped), or nothing: «GHz» in «5GHz», «kg» in «2,5 kg».
std::string_view unit_after_number(std::string_view text, std::size_t at);

// The word of letters that ends at byte `end`, blanks before `end` skipped.
std::string_view word_before(std::string_view text, std::size_t end);
// The word of letters that starts at byte `start`, blanks before it skipped.
std::string_view word_after(std::string_view text, std::size_t start);

template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::ranges::find(words, word) != words.end();
}

// Whether the text before byte `at` ends with one of the phrases (lower-case, whole words; any
// range of them), blanks and a colon between: the word that tells what a number or letter
// after it means.
template <std::ranges::input_range Phrases>
bool follows_phrase(std::string_view text, std::size_t at, Phrases&& phrases) {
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

}  // namespace orvane::text
