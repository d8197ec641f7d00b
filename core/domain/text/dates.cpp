#include "core/domain/text/dates.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/domain/text/ambiguous_forms.hpp"
#include "core/domain/text/numbers.hpp"
#include "core/domain/text/rule_support.hpp"
#include "core/domain/text/stem_math.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {
namespace {

using regex::Match;
using regex::Regex;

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

// The words that name a day: days and times (ngày, sáng, chiều, lễ, a weekday, tuần sau…).
constexpr std::string_view DAY_WORDS =
    R"(ngày|mùng|mồng|sáng|trưa|chiều|tối|đêm|hôm|lễ|dịp|tết|khánh)"
    R"(|thứ\s+(?:[2-7]|hai|ba|tư|năm|sáu|bảy)|chủ\s+nhật|tuần\s+(?:sau|tới|này|trước|qua))";

// The streets and places named by a date: «đường 2/9», «đại lộ 30/4», «quảng trường 30-4»
// (not «nhu cầu»).
constexpr std::string_view STREET_WORDS =
    R"(đường|phố|đại\s+lộ|quảng\s+trường|ngã\s+(?:tư|sáu)|công\s+viên)"
    R"(|(?<!nhu |yêu |địa |toàn |bóng |hình |khí |cột |trụ |bán )cầu)";

// The words after which days and months are dates, as group 1: a word that names the day
// (not after hằng, hàng or mỗi, as «mỗi ngày 2/3 viên» counts) or a street.
const std::string DATE_WORD = fmt::format(R"((?i:(?<!hằng |hàng |mỗi )({}|{})))", DAY_WORDS, STREET_WORDS);

// A word that names the day, without a group: only such a word names the day across a comma
// («Thứ Bảy, 23/11»; a street does not: «Nêm thêm đường, 2/3 thìa»).
const std::string DAY_WORD = fmt::format(R"((?i:(?<!hằng |hàng |mỗi )(?:{})))", DAY_WORDS);

bool is_street_word(std::string_view word) {
  static const Regex& street = rule(fmt::format("(?i:{})", STREET_WORDS));
  return street.full_match(word);
}

// The word that may stand between a date word and a date: in brackets («Sáng nay (28-5)»,
// «Hôm qua (14-7)», «Tối hôm qua (2-9)») or one that its clause ends with («Chiều nay 2/9, …»).
constexpr std::string_view DATE_NEIGHBOUR = R"((?i:nay|qua|mai|tới|này|kia|hôm\s+(?:nay|qua|kia)))";

// Places named by a day and month written with a dash or a dot, beyond the streets above:
// «Sân vận động 19-5», «Trường 19-5», «Nông trường 19-8» (a school, not a
// «thị trường» or «môi trường»). With a slash these words keep their fractions («xã 2/3 số hộ»).
constexpr std::string_view DASH_DATE_PLACE =
    R"((?i:sân\s+vận\s+động|bệnh\s+viện|(?:nhà|cung)\s+văn\s+h(?:óa|oá)|công\s+ty|xí\s+nghiệp|ấp|xã)"
    R"(|phường|(?<!thị |môi |chiến |lập |hiện |sân |phi |thương |đấu |trực |ngư |hậu )trường))";

// Words that never stand inside a holiday's name: with one between «Ngày» and a pair, the
// pair is a share or a score («Ngày Hà Nội có 2/3 …», «Ngày Arsenal thắng 2-1»).
constexpr std::string_view NO_NAME_WORDS =
    "có|là|được|bị|đã|sẽ|đang|và|với|của|ở|tại|trong|chỉ|còn|chiếm|khoảng|gần|hơn|thì|mà|này|nay|đó|cho|"
    "những|các|người|số|từ|đến|tới|hết|thắng|thua|hòa|hoà|gặp|đấu|dẫn|ghi|tỉ|tỷ";

// A day and month that an earlier rule has read: «mười lăm tháng mười một».
constexpr std::string_view READ_DATE =
    R"((?:(?:một|hai|ba|bốn|tư|năm|sáu|bảy|tám|chín|mười|mươi|mốt|lăm|nhăm)\s+){1,3}tháng)"
    R"((?:\s+(?:một|hai|ba|tư|năm|sáu|bảy|tám|chín|mười)){1,2})";

// What stands before a day and month, beyond a date word right before it, that makes it a
// date, as named groups: a date word and a comma, or a date word and its neighbour («Thứ
// Bảy, 23/11», «(thứ Hai, 2/12)», «Hôm qua, 12-4, …», «Tối mai 5/11 …»); dates listed after a
// date word, written with another mark or read already, and a comma («Lễ 05.11, 3/2», «Lễ
// 15/11, 5-11», by then «Lễ mười lăm tháng mười một, 5-11»); a holiday named
// after ngày, lễ, tết or giỗ, its first word a capital («Ngày Nhà giáo Việt Nam 20/11», «Tết
// Trung thu 15/8»); days listed before the one that carries the month, joined by commas or
// "và" («ngày 8 và 9/10», «các ngày 8, 9/7»); the first day of a span («từ 6 đến 12-7»).
const Regex& date_context_before() {
  static const Regex& pattern = rule(fmt::format(
      R"((?<![\p{{L}}\p{{N}}_])(?:(?<comma>(?:{4}(?:\s+{2})?|CN)\s*,|{4}\s+{2}))"
      R"(|(?<listed>{0}\s+(?:\(\s*)?(?:[0-9]{{1,2}}[-–./][0-9]{{1,2}}|{3})(?:\s*,\s*(?:[0-9]{{1,2}}[-–./][0-9]{{1,2}}|{3}))*\s*,))"
      R"(|(?<holiday>(?<!hằng |hàng |mỗi )(?i:ngày|lễ|tết|giỗ)\s+\p{{Lu}}\p{{L}}*(?:\s+(?!(?:{1})(?!\p{{L}}))\p{{L}}+){{0,6}}))"
      R"(|(?i:(?<!hằng |hàng |mỗi )(?:ngày|mùng|mồng))\s+(?<days>[0-9]{{1,2}}(?:\s*,\s*[0-9]{{1,2}})*)(?:\s+(?:và|đến|tới)|\s*,))"
      R"(|(?i:từ)\s+(?<first>[0-9]{{1,2}})\s*(?:đến|tới))\s*(?:\(\s*)?\z)",
      DATE_WORD, NO_NAME_WORDS, DATE_NEIGHBOUR, READ_DATE, DAY_WORD));
  return pattern;
}

// Whether the words around a chain of dates make it dates: what stands before its first
// date (`date_context_before`, with the checks each kind asks for), or a lunar or solar
// calendar named after it («(tức 15/8 âm lịch)»). The first date's day and month are given.
bool dated_by_context(std::string_view text, std::size_t first, std::size_t end, std::uint32_t day,
                      std::uint32_t month) {
  static const Regex& calendar_after =
      rule(R"(\A\s*(?:\(\s*)?(?:(?i:âm|dương)\s+lịch|ÂL)(?![\p{L}\p{N}_]))");
  static const Regex& clause_ends = rule(R"(\A\s*(?:[,.;:!?)\]"”’»…]|\z|(?:và|đến|tới)(?![\p{L}\p{N}_])))");
  static const Regex& year_after = rule(R"(\A\s*năm(?![\p{L}\p{N}_]))");
  const std::string_view after = text.substr(end);
  if (calendar_after.is_match(after)) return true;
  const std::optional<Match> before = match_before(date_context_before(), text, first);
  if (!before) return false;
  const bool counted_after = quantity_follows(text, end, false);
  // After a date word and a comma, or a date word with its neighbour that names the day, a
  // day and month are a date wherever its clause goes on, as without the comma: «Thứ Bảy,
  // 23/11 có mưa», «Tối mai 5/11 có bắn pháo hoa», «Hôm nay, 5-11 trời rét». A day below its
  // month, as a share's or a range's numbers are, before what a share is taken of is a share
  // («Tối qua, 1/3 khán giả»).
  if (!before->named("comma").empty()) {
    return clause_ends.is_match(after) || !quantity_follows(text, end, day <= month);
  }
  // A date listed after dates of its date word is one where its clause ends or its year
  // follows, as a list written alike is («Lễ 05.11, 3/2 năm nay»).
  if (!before->named("listed").empty()) {
    return (clause_ends.is_match(after) || year_after.is_match(after)) && !counted_after;
  }
  // After a holiday's name a day below its month, which a share or a range has, is a date
  // only where the clause ends or its year follows: «Ngày Quốc tế Thiếu nhi 1/6.».
  if (!before->named("holiday").empty()) {
    return !counted_after && (day >= month || clause_ends.is_match(after) || year_after.is_match(after));
  }
  // Listed days rise to the day that carries the month: «ngày 8 và 9/10», «ngày 28, 29 và 30/4».
  if (const std::string_view days = before->named("days"); !days.empty()) {
    std::uint32_t last = 0;
    for (std::size_t pos = 0; pos < days.size();) {
      const std::size_t start = days.find_first_of("0123456789", pos);
      pos = days.find_first_not_of("0123456789", start);
      const auto listed = parse_u32(days.substr(start, pos - start));
      if (!is_day(listed) || *listed <= last) return false;
      last = *listed;
    }
    return last < day && !counted_after;
  }
  // A span from a day to a later day past its month, which no range of numbers is.
  const auto first_day = parse_u32(before->named("first"));
  return is_day(first_day) && *first_day < day && day > month && !counted_after;
}

// A list of dates joined by commas, followed through one pass of a rule: once its first
// member is read as a date after a plural noun, every member after a comma is one («Những
// ngày 27-7, 19-8 vừa qua», «tháng 3/2023, 4/2023»); once it is read after its own date word,
// a member after a comma is one where its clause ends or "năm", "và", "đến" or "tới" follows
// («Lễ 30/4, 1/5 năm nay», not «Ngày 20/11, 5/6 số hộ»).
struct DateList {
  std::size_t end = std::string_view::npos;  // where the list's last date ends; npos: no list
  bool needs_close = false;                   // a member must end its clause, as above

  // Whether the chain of dates between `first` and `chain_end` goes on the list: a comma
  // alone between.
  bool continued_at(std::string_view text, std::size_t first, std::size_t chain_end) const {
    if (end == std::string_view::npos || first < end) return false;
    const std::string_view gap = text.substr(end, first - end);
    if (gap.find(',') == std::string_view::npos || gap.find_first_not_of(" ,") != std::string_view::npos ||
        std::ranges::count(gap, ',') != 1) {
      return false;
    }
    static const Regex& closes = rule(R"(\A\s*(?:[,.;:!?)]|\z|(?:năm|và|đến|tới)(?![\p{L}\p{N}_])))");
    return !needs_close || closes.is_match(text.substr(chain_end));
  }

  // Called for every chain of days and months read as dates: a list of them starts after a
  // plural noun («những ngày», «các dịp»), or after the chain's own date word.
  void read(std::string_view text, std::size_t first, std::size_t chain_end, bool after_date_word) {
    static const Regex& plural_before =
        rule(R"((?<![\p{L}\p{N}_])(?i:những|các)\s+(?i:ngày|dịp|hôm|đêm)\s*(?:\(\s*)?\z)");
    if (continued_at(text, first, chain_end)) {
      end = chain_end;
    } else if (match_before(plural_before, text, first)) {
      end = chain_end;
      needs_close = false;
    } else if (after_date_word) {
      end = chain_end;
      needs_close = true;
    } else {
      end = std::string_view::npos;
    }
  }
};

// A date item in ASCII digits: day/month/year with one separator, a span of days in one
// month, or day/month; without the year only with slashes («ngày 2-3 lần» is a range). A
// hyphen may follow day/month only where the next date starts («30/4-1/5»).
constexpr std::string_view DATE_ITEM =
    R"([0-9]{1,2}(?:([/.-])[0-9]{1,2}\g{-1}[0-9]{4}(?!\d)|(?:\s*[-–]\s*[0-9]{1,2})?/[0-9]{1,2})"
    R"((?![\d/]|[.,]\d|-\d(?!\d?/\d))))";

// Days and months without the year, read as dates where the slash's decision
// (`slash_meaning`) or the words around make them dates: the decision's dates («hạn chót
// 28/11», «trước 20/12», «1/5 năm nay»), a pair after a word of days and times (ngày, sáng,
// chiều, lễ, a weekday…, a "(" may stand between) or a street named by a date (unless a share
// of what follows: «đường 2/3 thìa»), a span of days after từ, đến or tới («từ 2-14/9»), or a
// chain joined by "và", "đến", "tới" (with or without "hết") or a dash to a date; a dash between
// two dates reads "đến" («lễ 30/4 - 1/5»). Where the decision leaves the pair open, the words
// around decide (`dated_by_context`); anywhere else the pair stays for the slash's other
// readings: «khoảng 3/5 số người», «từ 1/3 đến 1/2 số hộ», «1/3 - 1/2 số hộ», «hằng ngày 2/3
// số người».
void read_short_dates(std::string& text, Dialect dialect) {
  static const std::string chain_pattern = fmt::format(
      R"((?<![\p{{L}}\p{{N}}_/.,-])(?:(?:{1}(?:\s+{2}(?=\s*\())?|(CN)|(?i:(từ|đến|tới|hết|trước|sau)))\s*(?:\(\s*)?)?)"
      R"({0}(?:(?:\s+(?:và|(?:đến|tới)(?:\s+hết)?)\s+|\s*[-–]\s*)(?:(?:ngày|mùng|sáng|trưa|chiều|tối|đêm)\s+)?{0})*)",
      DATE_ITEM, DATE_WORD, DATE_NEIGHBOUR);
  static const Regex& chain = rule(chain_pattern);
  static const Regex& item = rule(fmt::format(R"((?<!\d){})", DATE_ITEM));
  DateList list;
  rewrite(text, chain, [dialect, &list](const Match& match) {
    const std::string_view dates = match[0];
    const auto items = item.find_all(dates);
    if (!items || items->empty()) return std::string(dates);
    std::vector<ShortDate> parsed;
    std::vector<SlashMeaning> meanings;
    bool dated = false;
    for (std::size_t i = 0; i < items->size(); ++i) {
      const Match& found = (*items)[i];
      parsed.push_back(ShortDate::parse(found[0]));
      meanings.push_back(parsed.back().has_year ? SlashMeaning::date
                                                : slash_meaning(match.subject, match.begin() + found.begin(),
                                                                match.begin() + found.end()));
      const std::size_t gap = i == 0 ? 0 : (*items)[i - 1].end();
      const bool after_bound =
          i == 0 ? match.matched(3) : holds_any(dates.substr(gap, found.begin() - gap), {"đến", "tới", "-", "–"});
      // A span of days in one month is no fraction («từ 2-14/9»), nor is a day above its month
      // that a dash joins to the pair before it («11/11-15/11»).
      const bool span = parsed.back().last_day && parsed.back().valid();
      const bool day_past_month = i > 0 && meanings.back() == SlashMeaning::open && parsed.back().valid() &&
                                  *parsed.back().day > *parsed.back().month;
      dated = dated || (meanings.back() == SlashMeaning::date && parsed.back().valid()) ||
              (after_bound && (span || day_past_month));
    }
    const bool open = meanings.front() == SlashMeaning::open || meanings.front() == SlashMeaning::round_the_clock;
    // A street's date yields to a share of what follows: «Nêm thêm đường 2/3 thìa».
    const bool named_day =
        match.matched(1) && (meanings.front() != SlashMeaning::share || !is_street_word(match[1]));
    // A day named right before its pair: «Ngày 1/5 người lao động được nghỉ».
    if (named_day || match.matched(2)) meanings.front() = SlashMeaning::date;
    dated = dated || named_day || match.matched(2) ||
            (open && holds_any(dates.substr(items->front().end()),
                               {"ngày", "mùng", "sáng", "trưa", "chiều", "tối", "đêm"}));
    const std::size_t first = match.begin() + items->front().begin();
    if (!dated && open && parsed.front().valid()) {
      dated = list.continued_at(match.subject, first, match.end()) ||
              dated_by_context(match.subject, first, match.end(), *parsed.front().day, *parsed.front().month);
    }
    if (!dated) return std::string(dates);
    list.read(match.subject, first, match.end(), match.matched(1));
    std::string out;
    std::size_t copied = 0;
    // A member of the chain that the decision makes no date keeps its form: «Ngày 8/3 và 1/2 số vé».
    const auto is_date = [&](std::size_t i) {
      return parsed[i].valid() && (meanings[i] == SlashMeaning::date || meanings[i] == SlashMeaning::open ||
                                   meanings[i] == SlashMeaning::round_the_clock);
    };
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      const Match& found = (*items)[i];
      // Between two dates a dash is read as "đến"; a date with its year is read later.
      if (i > 0 && is_date(i - 1) && is_date(i)) {
        const std::size_t gap = (*items)[i - 1].end();
        std::string joiner(dates.substr(gap, found.begin() - gap));
        static const Regex& dash = rule(R"(\s*[-–]\s*)");
        rewrite(joiner, dash, " đến ");
        out += dates.substr(copied, gap - copied);
        out += joiner;
        copied = found.begin();
      }
      if (parsed[i].has_year || !is_date(i)) continue;
      out += dates.substr(copied, found.begin() - copied);
      out += parsed[i].read(dialect);
      copied = found.end();
    }
    out += dates.substr(copied);
    return out;
  });
}

// The day and month of a pair written with a dash or a dot: «20-11», «1.6», «3–5».
std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>> split_pair(std::string_view pair) {
  return {parse_u32(pair.substr(0, pair.find_first_not_of("0123456789"))),
          parse_u32(pair.substr(pair.find_last_not_of("0123456789") + 1))};
}

// A day and month written with a dash or a dot, after a word of days and times or a place
// named by a date, a list of days between («các ngày 14, 15 và 16-2»): «Ngày 20-11, …»,
// «Sáng 1.6», «đường 30-4», «Sáng nay (28-5)», chained by
// "và", "đến" or "tới" to more («từ ngày 3-5 đến 7-5»), or listed after a comma when the
// clause ends or "năm", "và", "đến" follows («Dịp 30-4, 1-5 năm nay»). After "từ" alone,
// dates joined by "đến" or "tới" and written alike with a dash are dates when each is a
// valid date and one has its day above its month, which no range has («Từ 20-11 đến
// 25-11»). Anywhere else, or before a counted noun, a unit, a word of magnitude or a percent
// sign, the pair stays a range or a decimal: «Mỗi ngày 2-3 lần», «ngày 3-5 tháng 2», «Giá
// 1.5 triệu», «từ 1-2 đến 3-4».
void read_dash_dates(std::string& text, Dialect dialect) {
  static const std::string item_pattern = fmt::format(
      R"((?<![\d.,/-])[0-9]{{1,2}}[-–.][0-9]{{1,2}}(?![\d/]|[-–.,:/]\d))"
      R"((?!\s*(?:%|(?i:{}|nghìn|ngàn|triệu|tỷ|tỉ)(?![\p{{L}}\p{{N}}_]))))",
      counted_nouns_after_pairs());
  static const Regex& chain = rule(fmt::format(
      R"((?<![\p{{L}}\p{{N}}_]){1}(?:\s+(?:và|đến|tới)\s+(?:{0}\s+)?{1})"
      R"(|,\s*{1}(?=\s*(?:[,.;:!?)]|\z)|\s+(?:năm|và|đến|tới)(?![\p{{L}}\p{{N}}_])))*)",
      DATE_WORD, item_pattern));
  static const Regex& item = rule(item_pattern);
  // The date word may stand before a list of days that the date ends: «các ngày 14, 15 và 16-2»;
  // an acronym may stand between a place and its date: «Trường THCS 8-3».
  static const Regex& date_word_before = rule(fmt::format(
      R"((?<![\p{{L}}\p{{N}}_])(?:{}(?:\s+{}(?=\s*\())?(?:\s+[0-9]{{1,2}}(?:\s*,\s*[0-9]{{1,2}})*\s+(?:và|đến|tới))?)"
      R"(|{}(?:\s+\p{{Lu}}{{2,6}})?)\s*(?:\(\s*)?\z)",
      DATE_WORD, DATE_NEIGHBOUR, DASH_DATE_PLACE));
  const auto read_pair = [dialect](std::string_view pair) -> std::optional<std::string> {
    const auto [day, month] = split_pair(pair);
    if (!is_day(day) || !is_month(month)) return std::nullopt;
    return fmt::format("{} tháng {}", read_small_number(*day, dialect), read_month(*month, dialect));
  };
  // Whether the chain is a span of dates after "từ": every item a valid date, one with its
  // day above its month, which no range has. Written with dots, every item is DD.MM, which no
  // decimal is once a day has its leading zero: «từ 02.01 đến 28.02», «từ 01.03 đến 05.03».
  const auto dated_span = [](std::string_view dates, const std::vector<Match>& items) {
    if (items.size() < 2 || dates.find(',') != std::string_view::npos) return false;
    const bool dotted = items.front()[0].find('.') != std::string_view::npos;
    bool reversed = false;
    bool zero_led = false;
    for (const Match& found : items) {
      const std::string_view pair = found[0];
      const std::size_t mark = pair.find_first_not_of("0123456789");
      if ((pair[mark] == '.') != dotted || (dotted && (mark != 2 || pair.size() != 5))) return false;
      const auto [day, month] = split_pair(pair);
      if (!is_day(day) || !is_month(month)) return false;
      reversed = reversed || *day > *month;
      zero_led = zero_led || pair[0] == '0';
    }
    return reversed || (dotted && zero_led);
  };
  // Whether a chain without a date word or a place right before it is dates: a span after
  // "từ", a list after a plural noun going on, or the words around (`dated_by_context`).
  const auto dated_otherwise = [&](const Match& match, const DateList& list) {
    const std::string_view dates = match[0];
    if (lower_case(word_before(match.subject, match.begin())) == "từ") {
      const auto items = item.find_all(dates);
      if (items && dated_span(dates, *items)) return true;
    }
    if (list.continued_at(match.subject, match.begin(), match.end())) return true;
    const std::size_t month_start = dates.find_first_of("0123456789", dates.find_first_not_of("0123456789"));
    const auto [day, month] = split_pair(dates.substr(0, dates.find_first_not_of("0123456789", month_start)));
    return is_day(day) && is_month(month) && dated_by_context(match.subject, match.begin(), match.end(), *day, *month);
  };
  DateList list;
  rewrite(text, chain, [&](const Match& match) {
    const std::string_view dates = match[0];
    const bool after_date_word = match_before(date_word_before, match.subject, match.begin()).has_value();
    if (!after_date_word && !dated_otherwise(match, list)) return std::string(dates);
    list.read(match.subject, match.begin(), match.end(), after_date_word);
    return regex::replace_all(item, dates, [&](const Match& found) {
             return read_pair(found[0]).value_or(std::string(found[0]));
           }).text;
  });
}

// After "thứ" two numbers have words of their own in every dialect: «thứ 1» is "thứ nhất",
// «thứ 4» "thứ tư".
constexpr std::array<std::string_view, 10> ORDINALS = {"", "nhất", "", "", "tư", "", "", "", "", ""};

// Whether a slash between digits is followed by exactly four digits, as a year.
bool year_after_slash(std::string_view text) {
  for (std::size_t at = text.find('/'); at != std::string_view::npos; at = text.find('/', at + 1)) {
    if (at == 0 || !is_ascii_digit(text[at - 1])) continue;
    std::size_t end = at + 1;
    while (end < text.size() && is_ascii_digit(text[end])) ++end;
    if (end - at - 1 == 4) return true;
  }
  return false;
}

// The word before byte `at`, an opening bracket between skipped: «hoàn thành (9/2024)».
std::string_view word_before_bracket(std::string_view text, std::size_t at) {
  while (at > 0 && text[at - 1] == ' ') --at;
  if (at > 0 && text[at - 1] == '(') --at;
  return word_before(text, at);
}

// A month and its year: "M năm Y", April "tư".
std::string read_month_of_year(std::uint32_t month, std::string_view year, Dialect dialect) {
  return fmt::format("{} năm {}", read_month(month, dialect), read_integer(year, dialect));
}

// Whether the slash's decision leaves a month and its year to be read so: it found a date, or
// nothing that makes the pair something else.
bool may_be_months(SlashMeaning meaning) { return meaning == SlashMeaning::open || meaning == SlashMeaning::date; }

// A month and its year after "tháng" («tháng 11/2024»), or M/YYYY with a slash after any
// other word, which reads "tháng M năm YYYY" («thành lập từ 11/2015», «hoàn thành
// 9/2024»), unless the slash's decision makes it something else: a share («tỷ lệ 1/2000»,
// «khoảng 1/2000», «trong 1/2000 trường hợp») or a house («số 5/2024»). A bare «12/2024» stays a fraction, unless the
// decision finds a month (a padded one, «NSX: 03/2024», or after an expiry's word, «HSD:
// 3/2027»), or a range or a list makes it a month: «03/2024 - 06/2025» (the later month after
// the earlier) and «tháng 3/2023, 4/2023 và 5/2023» (after a comma, once the month before is
// read). Months of one year «01-06/2024» read "từ tháng một đến tháng sáu năm …".
void read_months_of_years(std::string& text, Dialect dialect) {
  if (year_after_slash(text)) {
    static const Regex& months = rule(fmt::format(
        R"((?<![\p{{L}}\p{{N}}_.,/-])([0-9]{{1,2}})\s*[-–]\s*([0-9]{{1,2}})/([0-9]{{4}})(?![\d/]|[.,-]\d))"));
    rewrite(text, months, [dialect](const Match& match) {
      const auto first = parse_u32(match[1]);
      const auto last = parse_u32(match[2]);
      const std::string word = lower_case(word_before_bracket(match.subject, match.begin()));
      if (!is_month(first) || !is_month(last) || *first >= *last || !is_year(parse_u32(match[3])) ||
          !may_be_months(slash_meaning(match.subject, match.begin(), match.end()))) {
        return std::string(match[0]);
      }
      const bool spans = word == "từ" || word == "tháng" || word == "trong";
      return fmt::format("{}{}{} đến tháng {}", spans ? "" : "từ ", word == "tháng" ? "" : "tháng ",
                         read_month(*first, dialect), read_month_of_year(*last, match[3], dialect));
    });
  }
  static const Regex& month_year = rule(
      R"((?<![\p{L}\p{N}_.,/-])(\d{1,2})([/.-])(\d{4})(?![\d/]|[.,-]\d))"
      R"((?:\s*[-–]\s*([0-9]{1,2})/([0-9]{4})(?![\d/]|[.,-]\d))?)");
  DateList list;
  rewrite(text, month_year, [dialect, &list](const Match& match) {
    const std::string_view word = word_before_bracket(match.subject, match.begin());
    const auto month = parse_u32(match[1]);
    const auto year = parse_u32(match[3]);
    const bool after_month = word == "tháng" || word == "Tháng";
    const bool slash_year = match[2] == "/" && is_year(year);
    const SlashMeaning meaning =
        slash_year ? slash_meaning(match.subject, match.begin(), match.groups[3].end) : SlashMeaning::open;
    const bool shares = !may_be_months(meaning);
    const auto last_month = parse_u32(match[4]);
    const auto last_year = parse_u32(match[5]);
    const bool span = match.matched(4) && slash_year && !shares && is_month(month) && is_month(last_month) &&
                      is_year(last_year) && std::pair(*last_year, *last_month) > std::pair(*year, *month);
    const bool listed = list.continued_at(match.subject, match.begin(), match.end());
    const bool read =
        is_month(month) && (after_month || (slash_year && !shares &&
                                            (meaning == SlashMeaning::date || !word.empty() || span || listed)));
    list.end = read ? match.end() : std::string_view::npos;
    if (!read) return std::string(match[0]);
    const std::string first =
        fmt::format("{}{}", after_month ? "" : "tháng ", read_month_of_year(*month, match[3], dialect));
    if (span) return fmt::format("{} đến tháng {}", first, read_month_of_year(*last_month, match[5], dialect));
    return first + std::string(match.subject.substr(match.groups[3].end, match.end() - match.groups[3].end));
  });
}

}  // namespace

std::string read_month(std::uint32_t month, Dialect dialect) {
  return month == 4 ? std::string("tư") : read_small_number(month, dialect);
}

std::string read_short_year(std::string_view digits, Dialect dialect) {
  const auto year = parse_u32(digits);
  if (digits.size() != 2 || digits[0] == '0' || !year) return join_digit_words(digits);
  std::string words = read_below_hundred(static_cast<std::uint8_t>(*year), dialect_words(dialect).four_after_tens);
  // Above twenty the tens drop their "mươi" before the units: "hai lăm", "ba mốt".
  if (*year > 20 && *year % 10 != 0) words.erase(words.find(" mươi"), std::string_view(" mươi").size());
  return words;
}

void read_dates(std::string& text, Dialect dialect) {
  // «15 - 8 - 1990»: blanks between the digits and the marks (a mark first in its needle
  // keeps the search quick).
  const bool spaced = mark_after_digit(text, {"- ", "– ", "/ "}, true);
  if (!spaced && !mark_after_digit(text, {"/", ".", "-", "–"})) return;
  const bool slash = mark_after_digit(text, {"/"});
  if (slash) read_short_dates(text, dialect);
  const auto read_date = [dialect](const Match& match) {
    const auto day = parse_u32(match[1]);
    const auto month = parse_u32(match[3]);
    if (!is_day(day) || !is_month(month)) return std::string(match[0]);
    return fmt::format("ngày {} tháng {} năm {}", read_small_number(*day, dialect), read_month(*month, dialect),
                       read_integer(match[4], dialect));
  };
  static const Regex& pattern =
      rule(R"((?<![\d/.,-])(?:[Nn]gày\s+)?(\d{1,2})([/.-])(\d{1,2})\2(\d{4})(?!\d))");
  rewrite(text, pattern, read_date);
  // «16/10/25»: a year written short, where the slash's decision makes the three a date.
  if (slash) {
    static const Regex& short_year =
        rule(R"((?<![\d/.,-])(?:[Nn]gày\s+)?((\d{1,2})/(\d{1,2})/(\d{2}))(?![\d/]|[.,]\d))");
    rewrite(text, short_year, [dialect](const Match& match) {
      if (slash_meaning(match.subject, match.groups[1].begin, match.groups[1].end) != SlashMeaning::date) {
        return std::string(match[0]);
      }
      return fmt::format("ngày {} tháng {} năm {}", read_small_number(*parse_u32(match[2]), dialect),
                         read_month(*parse_u32(match[3]), dialect), read_short_year(match[4], dialect));
    });
  }
  if (spaced) {
    // The same mark between blanks twice, no more numbers joined on either side, and no
    // counted noun after: «từ 5 - 8 - 2000 người» is numbers.
    static const Regex& spaced_date = rule(fmt::format(
        R"((?<![\d/.,–-])(?<![\d/–-]\s)(?:[Nn]gày\s+)?(\d{{1,2}})\s+([/–-])\s+(\d{{1,2}})\s+\2\s+(\d{{4}}))"
        R"((?!\d|\s*[/–-]\s*\d|\s*(?i:{})(?![\p{{L}}\p{{N}}_])))",
        counted_nouns_after_pairs()));
    rewrite(text, spaced_date, read_date);
  }
  if (mark_between_digits(text, {"-", "–", "."})) read_dash_dates(text, dialect);
  if (text.find("háng") != std::string::npos || year_after_slash(text)) read_months_of_years(text, dialect);
}

// «quý 3/2024», «quý IV/2023»: the quarter and its year.
void read_quarters(std::string& text, Dialect dialect) {
  if (!holds_any(text, {"uý", "uí"})) return;
  static const Regex& pattern =
      rule(R"((?<![\p{L}\p{N}_])([Qq]u[ýí])\s+([1-4]|I{1,3}|IV)\s*[/-]\s*([0-9]{4})(?![\p{L}\p{N}_]|[.,/-]\d))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const std::string_view quarter = match[2];
    const std::uint32_t value = quarter == "IV" ? 4 : quarter[0] == 'I' ? static_cast<std::uint32_t>(quarter.size())
                                                                        : static_cast<std::uint32_t>(quarter[0] - '0');
    return fmt::format("{} {} năm {}", match[1], read_small_number(value, dialect), read_integer(match[3], dialect));
  });
}

void read_short_quarters(std::string& text, Dialect dialect) {
  if (!digit_after_word(text, {"Q"})) return;
  static const Regex& short_form =
      rule(R"((?<![\p{L}\p{N}_])Q([1-4])\s*[/.-]\s*((?:19|20)\d\d)(?![\p{L}\p{N}_]|[.,/-]\d))");
  rewrite(text, short_form, [dialect](const Match& match) {
    return fmt::format("quý {} năm {}", read_small_number(static_cast<std::uint32_t>(match[1][0] - '0'), dialect),
                       read_integer(match[2], dialect));
  });
}

void read_ordinal_words(std::string& text, Dialect dialect) {
  if (!digit_after_word(text, {"háng", "hứ", "HÁNG", "HỨ"})) return;
  // A day with a leading zero before "tháng" and its month reads its value: «ngày 05 tháng
  // 06» is "ngày năm tháng sáu".
  static const Regex& zero_led_day =
      rule(R"((?<![\p{L}\p{N}_.,/-])0([1-9])(?=\s+(?i:tháng)\s+\d))");
  rewrite(text, zero_led_day, [dialect](const Match& match) {
    return read_small_number(static_cast<std::uint32_t>(match[1][0] - '0'), dialect);
  });
  // A duration («3 tháng 4 ngày») is no month.
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_])((?i:tháng|thứ))\s+0?([1-9])(?![\p{L}\p{N}_]|[.,:/-]\d))"
      R"((\s+(?:ngày|tuần)(?![\p{L}\p{N}_]))?)");
  rewrite(text, pattern, [dialect](const Match& match) {
    const auto value = static_cast<std::uint32_t>(match[2][0] - '0');
    if (lower_case(match[1]) == "thứ") {
      if (ORDINALS[value].empty()) return std::string(match[0]);
      return fmt::format("{} {}{}", match[1], ORDINALS[value], match[3]);
    }
    // A month is its value, with a leading zero too («tháng 01» is "tháng một").
    if (match.matched(3)) return std::string(match[0]);
    return fmt::format("{} {}", match[1], read_month(value, dialect));
  });
}

}  // namespace orvane::text
