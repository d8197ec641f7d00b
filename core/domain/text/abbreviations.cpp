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

// «CN» shortly after a weekday in its sentence, or right after a part of a day, is Sunday: «thứ
// 7 và CN», «T2 - CN», «sáng CN»; elsewhere it keeps its letters («ngành CN thông tin»).
void read_sunday(std::string& text) {
  if (!holds_word(text, "CN")) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_])CN(?![\p{L}\p{N}_]))");
  static const Regex& weekday_before = rule(
      R"((?:(?<![\p{L}\p{N}_])(?i:thứ)\s*(?:[2-7]|(?i:hai|ba|tư|năm|sáu|bảy))|(?<![\p{L}\p{N}_])T[2-7]))"
      R"((?![\p{L}\p{N}_])[^.!?]{0,24}\z|(?<![\p{L}\p{N}_])(?i:ngày|sáng|trưa|chiều|tối|đêm)\s+\z)");
  rewrite(text, pattern, [](const Match& match) {
    return match_before(weekday_before, match.subject, match.begin()) ? std::string("chủ nhật") : std::string(match[0]);
  });
}

}  // namespace

void read_abbreviations_before_numbers(std::string& text) {
  join_ampersand_acronyms(text);
  read_sunday(text);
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
