#include "core/domain/text/dates.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "core/domain/text/numbers.hpp"
#include "core/domain/text/rule_support.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {
namespace {

using regex::Match;
using regex::Regex;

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

struct OrdinalWord {
  std::string_view word;  // in lower case
  char digit;
  std::string_view reading;
};

// After "tháng" and "thứ" a few numbers have words of their own: «tháng 4» is "tháng tư",
// «thứ 1» "thứ nhất", «thứ 4» "thứ tư" in every dialect.
constexpr std::array<OrdinalWord, 3> ORDINAL_WORDS = {{{"tháng", '4', "tư"}, {"thứ", '1', "nhất"}, {"thứ", '4', "tư"}}};

}  // namespace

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

}  // namespace orvane::text
