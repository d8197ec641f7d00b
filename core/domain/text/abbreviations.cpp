#include "core/domain/text/abbreviations.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/common/unicode.hpp"
#include "core/domain/text/reading_tables.hpp"
#include "core/domain/text/rule_support.hpp"

namespace orvane::text {
namespace {

using regex::Match;
using regex::Regex;

struct AcronymSuffix {
  std::string_view letters;
  std::string_view reading;
};

// Places and levels written after an acronym in one word.
constexpr std::array<AcronymSuffix, 3> ACRONYM_SUFFIXES = {{
    {"TP", "thành phố"},
    {"VN", "việt nam"},
    {"TW", "trung ương"},
}};

// The words of a chat clause that speak of money, once the numbers are read («500k» is by then
// "năm trăm nghìn"). Not «đồng», which is as often «đồng ý».
constexpr std::array<std::string_view, 19> MONEY_WORDS = {
    "tiền", "nghìn", "ngàn", "triệu", "tỷ", "tỉ", "đô", "stk", "tk", "tài khoản", "ngân hàng", "bank",
    "banking", "momo", "thanh toán", "cọc", "phí", "lương", "chuyển khoản"};

// Words before «ck» that make it a verb, a transfer: «Đã ck rồi», «nhớ ck nhé».
constexpr std::array<std::string_view, 10> TRANSFER_MARKERS = {"đã",   "vừa",  "mới", "sẽ",  "đang",
                                                               "cần", "phải", "nhớ", "hãy", "xin"};

// Whether the whole word `word` stands in the text: no letter, digit or low line touches it.
bool holds_word(std::string_view text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool free_before = at == 0 || !is_word_character(code_point_before(text, at));
    std::size_t after = at + word.size();
    if (free_before && (after == text.size() || !is_word_character(unicode::next_code_point(text, after)))) {
      return true;
    }
  }
  return false;
}

// Capitals joined by «&» that the acronym table knows as one word.
void join_ampersand_acronyms(std::string& text) {
  if (text.find('&') == std::string::npos) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_&])(\p{Lu}+)&(\p{Lu}+)(?![\p{L}\p{N}_&]))");
  rewrite(text, pattern, [](const Match& match) {
    const std::string joined = fmt::format("{}{}", match[1], match[2]);
    const std::optional<std::string> reading = lookup_acronym_reading(joined);
    if (!reading) return std::string(match[0]);
    const std::vector<std::string_view> words = split_at(*reading, ' ');
    if (std::ranges::find(words, "và") != words.end()) return joined;
    // One word for each letter: "và" goes after the words of the letters before the «&».
    const std::size_t before = unicode::char_count(match[1]);
    if (words.size() != before + unicode::char_count(match[2])) return std::string(match[0]);
    std::string out;
    for (std::size_t at = 0; at < words.size(); ++at) {
      if (at > 0) out += ' ';
      if (at == before) out += "và ";
      out += words[at];
    }
    return out;
  });
}

// Weekdays written short, T2 to T7 and CN, and their names.
constexpr std::array<std::string_view, 6> WEEKDAY_NAMES = {"thứ hai", "thứ ba", "thứ tư", "thứ năm", "thứ sáu",
                                                           "thứ bảy"};

std::string_view weekday_name(std::string_view code) {
  return code == "CN" ? std::string_view("chủ nhật") : WEEKDAY_NAMES[static_cast<std::size_t>(code[1] - '2')];
}

// Words after which a range or a list of codes names no weekdays: floors, terminals, models,
// vertebrae and buildings («tầng T2-T3», «đốt sống T2-T6», «tòa T2, T3»).
constexpr std::array<std::string_view, 13> NUMBERED_THING_WORDS = {
    "tầng", "lầu", "mẫu", "dòng", "ga", "đốt sống", "tòa", "toà", "lô", "khu", "căn", "phòng", "dãy"};

// Whether a short weekday stands in the text, «CN», or «T» and a digit 2-7 after no letter, or
// a dash shortly after a weekday written out («thứ 2 - thứ 6», «Thứ Bảy - Chủ nhật»).
bool holds_weekday(std::string_view text) {
  for (std::size_t at = text.find('T'); at != std::string_view::npos; at = text.find('T', at + 1)) {
    if (at + 1 < text.size() && text[at + 1] >= '2' && text[at + 1] <= '7' && (at == 0 || !letter_byte_at(text, at - 1))) {
      return true;
    }
  }
  if (holds_word(text, "CN")) return true;
  constexpr std::size_t LOOK_BACK = 12;  // bytes: more than «ứ Bảy -» and «ật -» take
  for (const std::string_view dash : {"-", "–"}) {
    for (std::size_t at = text.find(dash); at != std::string_view::npos; at = text.find(dash, at + 1)) {
      const std::string_view before = text.substr(at > LOOK_BACK ? at - LOOK_BACK : 0, std::min(at, LOOK_BACK));
      if (holds_any(before, {"ứ", "Ứ", "ật", "ẬT"})) return true;
    }
  }
  return false;
}

// Weekdays written short, T2-T7 and CN, are their names where they form a range or a list,
// with each other or with a weekday written out («T2-T6», «T2 - CN», «T2, T4, T6», «T7 và
// CN», «thứ 2 - CN»; a dash between weekdays reads "đến", between weekdays written out too:
// «thứ 2 - thứ 6», «Thứ 7 - Chủ nhật»), or alone after a word of a day or of opening hours
// («sáng T7», «nghỉ CN», «mỗi T2», «làm việc T2-6») or shortly after a weekday in its sentence
// («thứ 7 ăn tiệc, CN nghỉ», «T2-T6 từ 8h đến 17h, T7 làm buổi sáng»). Elsewhere, and after a
// floor, a building or a model, they keep their letters («tầng T2», «mẫu T2», «nhà ga T2»,
// «tòa T2, T3», «ngành CN thông tin»).
void read_weekdays(std::string& text) {
  if (!holds_weekday(text)) return;
  // A weekday short or written out; a short one may carry the bare digit of a range's last
  // day («T2-6»).
  constexpr std::string_view WEEKDAY =
      R"((?<![\p{L}\p{N}_])(?:T[2-7]|CN|(?i:thứ)\s*(?:[2-7]|(?i:hai|ba|tư|năm|sáu|bảy))|(?i:chủ\s+nhật)))"
      R"((?![\p{L}\p{N}_]))";
  static const Regex& pattern = rule(fmt::format(
      R"({0}(?:\s*[-–]\s*[2-7](?![\p{{L}}\p{{N}}_]))?(?:\s*(?:[-–,]|và|hoặc|đến|tới)\s*{0})*)", WEEKDAY));
  static const Regex& weekday = rule(WEEKDAY);
  static const Regex& code = rule(R"((?<![\p{L}\p{N}_])(?:T[2-7]|CN)(?![\p{L}\p{N}_]))");
  static const Regex& last_day = rule(R"((?<=[-–]|[-–]\s)([2-7])(?![\p{L}\p{N}_]))");
  static const Regex& dash = rule(R"(\s*[-–]\s*)");
  static const Regex& day_word_before = rule(
      R"((?<![\p{L}\p{N}_])(?i:ngày|sáng|trưa|chiều|tối|đêm|hôm|mỗi|mở\s+cửa|đóng\s+cửa|làm\s+việc|nghỉ|trực))"
      R"(\s*:?\s*\z)");
  static const Regex& weekday_before = rule(
      R"((?:(?<![\p{L}\p{N}_])(?i:thứ)\s*(?:[2-7]|(?i:hai|ba|tư|năm|sáu|bảy))|(?<![\p{L}\p{N}_])T[2-7]))"
      R"((?![\p{L}\p{N}_])[^.!?]{0,24}\z)");
  rewrite(text, pattern, [](const Match& match) {
    const std::string_view days = match[0];
    const auto weekdays = weekday.find_all(days);
    if (!weekdays) return std::string(days);
    // A lone weekday written out is left as it stands; a lone code is a weekday after its words.
    const bool lone = weekdays->size() == 1;
    if (lone && !code.is_match(days)) return std::string(days);
    const auto thing = [&] { return follows_phrase(match.subject, match.begin(), NUMBERED_THING_WORDS); };
    const bool named = lone ? match_before(day_word_before, match.subject, match.begin()) ||
                                  (!thing() && match_before(weekday_before, match.subject, match.begin()))
                            : !thing();
    if (!named) return std::string(days);
    std::string out = regex::replace_all(code, days, [](const Match& found) {
                        return std::string(weekday_name(found[0]));
                      }).text;
    out = regex::replace_all(last_day, out, [](const Match& found) {
            return std::string(WEEKDAY_NAMES[static_cast<std::size_t>(found[1][0] - '2')]);
          }).text;
    rewrite(out, dash, " đến ");
    return out;
  });
}

}  // namespace

void read_abbreviations_before_numbers(std::string& text) {
  join_ampersand_acronyms(text);
  read_weekdays(text);
}

std::optional<std::string> read_acronym_with_suffix(std::string_view word) {
  for (const AcronymSuffix& suffix : ACRONYM_SUFFIXES) {
    // The acronym before it has three letters or more: «UBND», «MTTQ», «HĐND».
    if (word.size() < suffix.letters.size() + 3 || !word.ends_with(suffix.letters)) continue;
    if (auto reading = lookup_acronym_reading(word.substr(0, word.size() - suffix.letters.size()))) {
      return fmt::format("{} {}", *reading, suffix.reading);
    }
  }
  return std::nullopt;
}

void read_chat_abbreviations(std::string& text) {
  if (!holds_word(text, "ck") && !holds_word(text, "Ck")) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_])[cC]k(?![\p{L}\p{N}_]))");
  rewrite_clauses(text, [](std::string& clause, char) {
    if (!holds_word(clause, "ck") && !holds_word(clause, "Ck")) return;
    const std::string lower = lower_case(clause);
    const bool couple = holds_word(lower, "vk");
    const bool money = std::ranges::any_of(MONEY_WORDS, [&](std::string_view word) { return holds_word(lower, word); });
    if (money && !couple) return;
    rewrite(clause, pattern, [couple](const Match& match) {
      const bool transfer = !couple && follows_phrase(match.subject, match.begin(), TRANSFER_MARKERS);
      return transfer ? std::string(match[0]) : std::string("chồng");
    });
  });
}

}  // namespace orvane::text
