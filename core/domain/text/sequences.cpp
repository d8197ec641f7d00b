#include "core/domain/text/sequences.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "core/domain/text/ambiguous_forms.hpp"
#include "core/domain/text/numbers.hpp"
#include "core/domain/text/oov.hpp"
#include "core/domain/text/rule_support.hpp"
#include "core/domain/text/stem_chemistry.hpp"
#include "core/domain/text/stem_math.hpp"

namespace orvane::text {
namespace {

using regex::Match;
using regex::Regex;

// Gate of `read_dotted_groups`: a number with two dots, or with one read as a version's.
bool holds_dotted_groups(std::string_view text) {
  for (std::size_t at = text.find('.'); at != std::string_view::npos; at = text.find('.', at + 1)) {
    if (at == 0 || !is_ascii_digit(text[at - 1]) || !digit_starts_at(text, at + 1, false)) continue;
    std::size_t start = at;
    while (start > 0 && (is_ascii_digit(text[start - 1]) || text[start - 1] == '.')) --start;
    std::size_t end = at + 1;
    while (end < text.size() && is_ascii_digit(text[end])) ++end;
    if (end + 1 < text.size() && text[end] == '.' && is_ascii_digit(text[end + 1])) return true;
    if (dots_read_as_version(text, start, end)) return true;
    at = end;
  }
  return false;
}

struct SignRule {
  std::string_view pattern;
  std::string_view replacement;
  std::array<std::string_view, 2> triggers;  // the rule can only match when one occurs
  bool after_digit = false;                  // ... right after a digit, blanks between
};

constexpr std::array<SignRule, 11> OPERATOR_RULES = {{
    {R"((?<=\d)\s*\+\s*(?=\d))", " cộng ", {"+", "+"}, true},
    // A plus between blanks joins what stands on its sides: «lương 8tr + hoa hồng», «200MP +
    // 12MP»; not a bullet that opens a line.
    {R"((?<=[\p{L}\p{N}_%)]) +\+ +(?=[\p{L}\p{N}_(]))", " cộng ", {"+", "+"}},
    {R"((?<=\d)\s*[x×]\s*(?=\d))", " nhân ", {"x", "×"}, true},
    {R"((?<=\d)\s*÷\s*(?=\d))", " chia ", {"÷", "÷"}, true},
    // A tolerance or a root's two signs: «500g ± 2%», «x = 5 ± 2».
    {R"(\s*±\s*(?=[\p{L}\p{N}_(]))", " cộng hoặc trừ ", {"±", "±"}},
    {R"((?<=[\p{L}\p{N}_])\s*(?<![=<>!])=(?!=)\s*(?=[\p{L}\p{N}_]))", " bằng ", {"=", "="}},
    {R"((?<=[\p{L}\p{N}_])\s*&\s*(?=[\p{L}\p{N}_]))", " và ", {"&", "&"}},
    {R"((?<=[\p{L}\p{N}_%])\s*(?:>=|≥)\s*(?=[\p{L}\p{N}_]))", " lớn hơn hoặc bằng ", {">=", "≥"}},
    {R"((?<=[\p{L}\p{N}_%])\s*(?:<=|≤)\s*(?=[\p{L}\p{N}_]))", " nhỏ hơn hoặc bằng ", {"<=", "≤"}},
    {R"((?<=[\p{L}\p{N}_%])\s*>\s*(?=[\p{L}\p{N}_]))", " lớn hơn ", {">", ">"}},
    {R"((?<=[\p{L}\p{N}_%])\s*<\s*(?=[\p{L}\p{N}_]))", " nhỏ hơn ", {"<", "<"}},
}};

// In a clause that holds "=" the signs between terms are operators: a colon between numbers
// reads "chia", a minus "trừ" and a plus after a term "cộng" («20 : 4 = 5», «3x + 2 = 11»,
// «x - 1 = 0»), and "=" before a negative number "bằng". Elsewhere «5 - 10» stays a range
// and «8:30» a time. An x between blanks, after a number or a lone letter and before one,
// is a times sign there («S = 3,14 x r x r»); a coefficient is glued («3x»).
constexpr std::array<SignRule, 6> EQUATION_RULES = {{
    {R"((?<=\d)\s*:\s*(?=\d))", " chia ", {":", ":"}, true},
    {R"((?<=[\p{L}\p{N}_)])\s*\+\s*(?=[\p{L}\p{N}_(]))", " cộng ", {"+", "+"}},
    {R"((?<=[\p{L}\p{N}_)])\s+[-–]\s+(?=[\p{L}\p{N}_(]))", " trừ ", {"-", "–"}},
    // Unspaced only after a number or a lone letter and before one: «x-1», not «COVID-19».
    {R"((?<=[\p{N})]|(?<!\p{L})\p{L})-(?=[\p{N}(]|\p{L}(?![\p{L}\p{N}_])))", " trừ ", {"-", "-"}},
    {R"((?<=[\p{L}\p{N}_)])\s*(?<![=<>!])=\s*(?=-\d))", " bằng ", {"=", "="}},
    {R"((?<=[\p{N})]|(?<!\p{L})\p{L})\s+[x×]\s+(?=[\p{N}(]|\p{L}(?![\p{L}\p{N}_])))", " nhân ", {"x", "×"}},
}};

void read_signs(std::string& text, std::span<const SignRule> signs) {
  for (const SignRule& sign : signs) {
    const bool possible = sign.after_digit ? mark_after_digit(text, {sign.triggers[0], sign.triggers[1]}, true)
                                           : holds_any(text, {sign.triggers[0], sign.triggers[1]});
    if (!possible) continue;
    rewrite(text, rule(sign.pattern), sign.replacement);
  }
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

// A counted noun after the pair makes it a range, as in «thắng 2-3 trận»; a pair after
// "lúc" is a clock time («hòa 1:1 lúc 21:45»).
const std::string& score_pattern() {
  static const std::string pattern = fmt::format(
      R"((?<![\p{{L}}\p{{N}}_.,:/-])(?<!lúc |Lúc |LÚC )(\d{{1,2}})\s*[-–:]\s*(\d{{1,2}})(?![\p{{L}}\p{{N}}_/%]|[.,:-]\d))"
      R"((?!\s*(?i:{}|năm)(?![\p{{L}}\p{{N}}_])))",
      counted_nouns_after_pairs());
  return pattern;
}

// «Tỷ lệ 1:2» is "một trên hai": after "tỷ lệ" in the same clause, numbers joined by colons.
constexpr std::string_view RATIO_WORD = R"((?<![\p{L}\p{N}_])(?i:t[ỷỉ] lệ)(?![\p{L}\p{N}_]))";
constexpr std::string_view RATIO =
    R"((?<![\p{L}\p{N}_.,:])\d+(?:[.,]\d+)?(?:\s*:\s*\d+(?:[.,]\d+)?)+(?![\p{L}\p{N}_]|[.,:]\d))";

}  // namespace

// Numbers joined by dots that are neither thousands groups nor a date: a version, a section
// or an address, each group read as a number and the dots as "chấm" («2.0.4», «10.0.0.1»,
// «USB 3.0»), as `dots_read_as_version` decides. Letters glued in front («v1.2.3», «v2.5») are
// read apart from the number.
void read_dotted_groups(std::string& text, const TextFrontend& frontend) {
  if (!holds_dotted_groups(text)) return;
  static const Regex& pattern =
      rule(R"((?<![\p{N}_.,])(?:(?<!\p{L})(\p{L}+))?(\d+(?:\.\d+)+)(?![\p{L}\p{N}_]|[.,]\d))");
  rewrite(text, pattern, [&frontend](const Match& match) {
    const std::string_view glued = match[1];
    const std::size_t start = match.begin() + glued.size();
    if (!dots_read_as_version(match.subject, start, match.end())) return std::string(match[0]);
    const std::string number = read_pieces(split_at(match[2], '.'), " chấm ", [&](std::string_view group) {
      return read_integer(group, frontend.dialect);
    });
    if (glued.empty()) return number;
    return fmt::format("{} {}", read_glued_letters(glued, frontend), number);
  });
}

// Readings that depend on a word or sign in the same clause: operators in equations,
// ratios, and scores, which the dash's decision (`dash_meaning`) tells from ranges: «thắng
// 3-1» is "thắng ba một", «vượt qua Malaysia 2-1» "… hai một", «thắng 6-3, 6-2» "sáu ba sáu hai".
void read_clause_signs(std::string& text, Dialect dialect) {
  const bool equation = text.find('=') != std::string::npos;
  const bool ratio = holds_any(text, {"ỷ lệ", "ỉ lệ", "Ỷ LỆ", "Ỉ LỆ"}) && mark_after_digit(text, {":"}, true);
  if (equation || ratio) {
    rewrite_clauses(text, [&](std::string& clause, char) {
      if (equation && clause.find('=') != std::string::npos) read_signs(clause, EQUATION_RULES);
      if (!ratio) return;
      rewrite_after_word(clause, rule(RATIO_WORD), rule(RATIO), [dialect](const Match& match) {
        return read_pieces(split_at(match[0], ':'), " trên ", [dialect](std::string_view number) {
          return read_amount(strip_whitespace(number), dialect);
        });
      });
    });
  }
  if (!mark_between_digits(text, {"-", "–", ":"}, true)) return;
  static const Regex& score_pair = rule(score_pattern());
  rewrite(text, score_pair, [dialect](const Match& match) {
    if (dash_meaning(match.subject, match.begin(), match.end()) != DashMeaning::score) return std::string(match[0]);
    return fmt::format("{} {}", read_integer(match[1], dialect), read_integer(match[2], dialect));
  });
}

void read_time_zone_offsets(std::string& text) {
  if (!holds_any(text, {"GMT", "UTC"})) return;
  static const Regex& offset = rule(R"((?<=GMT|UTC)\s*([+\-−])\s*(?=\d))");
  rewrite(text, offset, [](const Match& match) { return std::string(match[1] == "+" ? " cộng " : " trừ "); });
}

// Arithmetic and comparison signs, a plus between blanks («lương 8tr + thưởng»), a plus
// between a capital and a number, as in settlement days («T+2» is "tê cộng hai"), and a plus
// that ends a word («OPEC+» is "ô pếch cộng"), or
// a count before its noun, which it makes a lower bound («3+ năm» is "trên ba năm").
void read_operators(std::string& text) {
  const auto capital_plus_digit = [&text] {
    for (std::size_t at = text.find('+'); at != std::string::npos; at = text.find('+', at + 1)) {
      if (at > 0 && letter_byte_at(text, at - 1) && at + 1 < text.size() && is_ascii_digit(text[at + 1])) return true;
    }
    return false;
  };
  if (capital_plus_digit()) {
    static const Regex& letter_plus = rule(R"((?<![\p{L}\p{N}_])(\p{Lu})\+(?=\d))");
    rewrite(text, letter_plus, [](const Match& match) { return fmt::format("{} cộng ", spell_letters(match[1])); });
  }
  read_signs(text, OPERATOR_RULES);
  // A plus that ends a word is said: «OPEC+», «phim 18+», «Disney+»; not in «C++», nor an
  // ion's charge («Na+»). After a count before its noun it means at least that many: «yêu cầu
  // 3+ năm kinh nghiệm» is "trên ba năm", «trẻ 6+ tuổi» "trên sáu tuổi".
  if (text.find('+') == std::string::npos) return;
  static const Regex& word_plus = rule(R"((?<![\p{L}\p{N}_])([\p{L}\p{N}]+)\+(?![\p{L}\p{N}_+]))");
  rewrite(text, word_plus, [](const Match& match) {
    if (lookup_element_name(match[1])) return std::string(match[0]);
    if (std::ranges::all_of(match[1], is_ascii_digit) && counted_noun_at(match.subject, match.end())) {
      return fmt::format("trên {}", match[1]);
    }
    return fmt::format("{} cộng", match[1]);
  });
}

// Three or more numbers joined by dashes that are no date («4-3-3», «12-34-56») are read one
// by one, never as a range.
void read_number_sequences(std::string& text, Dialect dialect) {
  if (!mark_between_digits(text, {"-", "–"})) return;
  static const Regex& pattern =
      rule(R"((?<![\p{L}\p{N}_.,/:–-])[0-9]+(?:[-–][0-9]+){2,}(?![\p{L}\p{N}_]|[.,/:–-]\d))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const std::string_view numbers = match[0];
    std::string out;
    for (std::size_t at = 0; at < numbers.size();) {
      const std::size_t start = at;
      while (at < numbers.size() && is_ascii_digit(numbers[at])) ++at;
      if (!out.empty()) out += ' ';
      out += read_digit_run(numbers.substr(start, at - start), dialect);
      while (at < numbers.size() && !is_ascii_digit(numbers[at])) ++at;
    }
    return out;
  });
}

void read_ranges(std::string& text, Dialect dialect) {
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
      // A model's code keeps its dash: «chip i5-12400F».
      if (dash_meaning(match.subject, match.begin(), match.groups[2].end) == DashMeaning::code) {
        return std::string(match[0]);
      }
      std::string out = fmt::format("{} đến {}", read_amount(match[1], dialect), read_amount(match[2], dialect));
      if (match.matched(3)) out += " phần trăm";
      return out;
    });
  }
}

}  // namespace orvane::text
