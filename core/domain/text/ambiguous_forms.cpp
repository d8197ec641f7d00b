#include "core/domain/text/ambiguous_forms.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "core/common/unicode.hpp"
#include "core/domain/text/clean.hpp"
#include "core/domain/text/rule_support.hpp"
#include "core/domain/text/stem_chemistry.hpp"
#include "core/domain/text/stem_math.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {
namespace {

using regex::Regex;

// ---- a slash between numbers ----------------------------------------------------------------

// What a word right before a slash between numbers tells of it.
enum class SlashCue : std::uint8_t {
  address,   // a house's number: «số 12/5», «hẻm 123/45/6»
  street,    // a house's number where a street's name follows: «ở 128/7 Trần Hưng Đạo»
  delivery,  // a house's number where a delivery goes to the street after it («gửi hồ sơ đến
             // 18/4 Nguyễn Trãi»); else a bound in time, as below
  bound,     // a day as a bound in time: «trước 20/12», «từ 24/7»
  over,      // read "trên": a class, a level, a mark («lớp 10/3», «bậc 2/6», «điểm số 8/10»)
  rank,      // a place out of how many, "trên" when not above the total («xếp thứ 3/10»)
  ratio,     // a ratio, a stake or a fraction of arithmetic, never a date: «tỷ số 2/1», «phân
             // số 7/3», «so sánh 5/3 và 7/4», «đáp án 9/4», «tỷ lệ cược 5/2»
  share,     // a word of share: «chiếm 2/3», «khoảng 1/3»
  expiry,    // an expiry: «hết hạn 09/27», «HSD 20/12»
};

struct SlashCueWord {
  std::string_view phrase;  // lower case, whole words
  SlashCue cue;
};

// The words before a slash between numbers that say what it is. The longest phrase that ends
// right before the numbers counts: «phân số» and «tỷ số» over «số», «hết hạn» over «hết».
constexpr auto SLASH_CUES = std::to_array<SlashCueWord>({
    {"số", SlashCue::address},          {"nhà", SlashCue::address},        {"hẻm", SlashCue::address},
    {"chia", SlashCue::ratio},
    {"ngõ", SlashCue::address},         {"ngách", SlashCue::address},      {"kiệt", SlashCue::address},
    {"ở", SlashCue::street},            {"tại", SlashCue::street},         {"địa chỉ", SlashCue::street},
    {"gửi", SlashCue::street},          {"giao", SlashCue::street},        {"tới", SlashCue::delivery},
    {"đến", SlashCue::delivery},        {"từ", SlashCue::bound},           {"hết", SlashCue::bound},
    {"trước", SlashCue::bound},         {"sau", SlashCue::bound},          {"lớp", SlashCue::over},
    {"bậc", SlashCue::over},            {"điểm số", SlashCue::over},
    {"xếp thứ", SlashCue::rank},        {"đứng thứ", SlashCue::rank},      {"hạng", SlashCue::rank},
    {"tỷ lệ", SlashCue::ratio},         {"tỉ lệ", SlashCue::ratio},        {"tỷ số", SlashCue::ratio},
    {"tỉ số", SlashCue::ratio},         {"tỷ suất", SlashCue::ratio},      {"tỉ suất", SlashCue::ratio},
    {"phân số", SlashCue::ratio},       {"hệ số", SlashCue::ratio},        {"chỉ số", SlashCue::ratio},
    {"con số", SlashCue::ratio},        {"tổng số", SlashCue::ratio},      {"đa số", SlashCue::ratio},
    {"rút gọn", SlashCue::ratio},       {"quy đồng", SlashCue::ratio},     {"so sánh", SlashCue::ratio},
    {"tính", SlashCue::ratio},          {"đáp số", SlashCue::ratio},       {"đáp án", SlashCue::ratio},
    {"cược", SlashCue::ratio},          {"kèo", SlashCue::ratio},          {"chiếm", SlashCue::share},
    {"khoảng", SlashCue::share},        {"chừng", SlashCue::share},        {"cỡ", SlashCue::share},
    {"tầm", SlashCue::share},           {"gần", SlashCue::share},          {"hơn", SlashCue::share},
    {"trên", SlashCue::share},          {"dưới", SlashCue::share},         {"chỉ", SlashCue::share},
    {"còn", SlashCue::share},           {"bằng", SlashCue::share},         {"là", SlashCue::share},
    {"phần", SlashCue::share},          {"hết hạn", SlashCue::expiry},     {"hạn sử dụng", SlashCue::expiry},
    {"hạn dùng", SlashCue::expiry},     {"hsd", SlashCue::expiry},         {"exp", SlashCue::expiry},
    {"expiry", SlashCue::expiry},
});

// Measures of the kitchen and of shares, beyond the counted nouns and units (`COUNTED_NOUNS`):
// after any pair of numbers they make it a quantity («9/4 lít», «2/3 thìa»).
constexpr std::string_view MEASURE_NOUNS =
    "thìa|muỗng|chén|bát|lạng|gam|gram|ml|hộp|chai|lon|lát|miếng|củ|nhánh|tép|bó|nắm|số|phần";

// What a share is taken of: after a pair whose first number is not above its second they
// make it a share («1/3 khán giả», «3/4 diện tích»), never a day and month.
constexpr std::string_view WHOLE_NOUNS =
    "hộ|học sinh|sinh viên|thí sinh|trẻ em|bệnh nhân|trường hợp|doanh nghiệp|diện tích|dân số|khán giả|"
    "người dân|cử tri|dân cư|cư dân|nông dân|lao động|công nhân|nhân viên|cán bộ|giáo viên|đại biểu|thành viên|"
    "cổ đông|hành khách|du khách|khách hàng|gia đình|phụ huynh|thanh niên|phụ nữ|nam giới|tổng|lượng|"
    "khối lượng|sản lượng|doanh thu|lợi nhuận|ngân sách|vốn|thời gian|quãng đường|chiều dài|đất|rừng|"
    "lãnh thổ|phiếu";

// Nouns of a scale after a pair: a mark out of the most it can be, read "trên" («8/10 điểm»,
// «4/5 sao», «5/10 câu»).
constexpr std::string_view SCALE_NOUNS = "điểm|sao|câu";

// Words after a day and month that place it in time: «1/5 năm nay», «2/9 tới» (not «1/3 tới
// 1/2», a range of shares).
constexpr std::string_view DATE_AFTER_WORDS =
    R"(năm\s+(?:nay|ngoái|trước|sau|tới)|tới(?!\s*\d)|này|vừa\s+qua|sắp\s+tới|h[ằà]ng\s+năm|mỗi\s+năm)";

// The cue of the words that end right before byte `at` (blanks, a colon or an opening bracket
// between), or none.
std::optional<SlashCue> slash_cue_before(std::string_view text, std::size_t at) {
  constexpr std::size_t LOOK_BACK = 32;  // bytes: more than the longest phrase
  std::size_t end = at;
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == ':' || text[end - 1] == '(')) --end;
  std::size_t start = end > LOOK_BACK ? end - LOOK_BACK : 0;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const std::string tail = lower_case(text.substr(start, end - start));
  const SlashCueWord* found = nullptr;
  for (const SlashCueWord& word : SLASH_CUES) {
    if (!tail.ends_with(word.phrase) || (found != nullptr && found->phrase.size() >= word.phrase.size())) continue;
    const std::size_t before = tail.size() - word.phrase.size();
    const bool whole_word = before == 0 ? start == 0 || !is_letter(code_point_before(text, start))
                                        : !is_letter(code_point_before(tail, before));
    if (whole_word) found = &word;
  }
  if (found == nullptr) return std::nullopt;
  return found->cue;
}

// The start of a pair of numbers joined by a slash that ends at byte `end` (a span of days
// before it allowed: «2-14/9»), or npos.
std::size_t slash_pair_before(std::string_view text, std::size_t end) {
  std::size_t at = end;
  while (at > 0 && is_ascii_digit(text[at - 1])) --at;
  if (at == end || at == 0 || text[at - 1] != '/') return std::string_view::npos;
  const std::size_t slash = --at;
  while (at > 0 && (is_ascii_digit(text[at - 1]) || text[at - 1] == '-')) --at;
  if (at == slash || !is_ascii_digit(text[at])) return std::string_view::npos;
  return at;
}

// The cue of the words before the numbers at byte `at`, or before the first member of the
// list they end: «lớp 6/2 và 7/3», «so sánh 5/3 và 7/4», «số 12/4, 12/6». A list is followed
// back a few members only, so that a long one costs no more than a short one per member.
std::optional<SlashCue> list_cue_before(std::string_view text, std::size_t at) {
  constexpr int LONGEST_LIST = 8;  // members
  for (int member = 0; member < LONGEST_LIST; ++member) {
    if (const auto cue = slash_cue_before(text, at)) return cue;
    std::size_t joint = at;
    while (joint > 0 && text[joint - 1] == ' ') --joint;
    const std::string_view before = text.substr(0, joint);
    if (before.ends_with(',')) {
      joint -= 1;
    } else if (const std::string_view word = word_before(text, joint); word == "và" || word == "hoặc" || word == "hay") {
      joint -= word.size();
    } else {
      return std::nullopt;
    }
    while (joint > 0 && text[joint - 1] == ' ') --joint;
    at = slash_pair_before(text, joint);
    if (at == std::string_view::npos) return std::nullopt;
  }
  return std::nullopt;
}

// Whether the number between `start` and `end` is the house a delivery goes to: a street's
// name follows it, and gửi, giao, chuyển or ship stands earlier in the clause («gửi hồ sơ
// đến 18/4 Nguyễn Trãi»).
bool delivered_to_street(std::string_view text, std::size_t start, std::size_t end) {
  static const Regex& delivery =
      rule(R"((?<![\p{L}\p{N}_])(?i:gửi|giao|chuyển|ship)(?![\p{L}\p{N}_])[^.,;!?]*\z)");
  return name_follows(text, end) && match_before(delivery, text, start).has_value();
}

// Whether a sign of arithmetic stands beside the numbers: «7/3 + 5/2», «x = 9/4».
bool beside_sign(std::string_view text, std::size_t begin, std::size_t end) {
  constexpr std::string_view SIGNS = "=+<>";
  std::size_t before = begin;
  while (before > 0 && text[before - 1] == ' ') --before;
  std::size_t after = end;
  while (after < text.size() && text[after] == ' ') ++after;
  const std::string_view ahead = text.substr(after);
  const std::string_view behind = text.substr(0, before);
  return (before > 0 && SIGNS.find(text[before - 1]) != std::string_view::npos) ||
         (!ahead.empty() && SIGNS.find(ahead[0]) != std::string_view::npos) || ahead.starts_with("×") ||
         ahead.starts_with("÷") || behind.ends_with("×") || behind.ends_with("÷");
}

// The text after byte `at`, as far as the words looked for there can reach: a pattern checks
// the whole of its subject before it matches.
std::string_view text_after(std::string_view text, std::size_t at) {
  constexpr std::size_t LOOK_AHEAD = 48;  // bytes: more than the longest phrase
  std::size_t end = std::min(text.size(), at + LOOK_AHEAD);
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(at, end - at);
}

// Whether a word or a clock time stands before byte `at`, blanks, a colon, a comma or an
// opening bracket between («lúc 10:30 20/11»): a pair at the start of a text or a sentence
// stands bare («15/8» alone), and one after another number may be a list of fractions.
bool follows_word(std::string_view text, std::size_t at) {
  while (at > 0 && std::string_view(" :,(").find(text[at - 1]) != std::string_view::npos) --at;
  const bool clock_time = at >= 4 && is_ascii_digit(text[at - 1]) && is_ascii_digit(text[at - 2]) &&
                          text[at - 3] == ':' && is_ascii_digit(text[at - 4]);
  return clock_time || (at > 0 && is_letter(code_point_before(text, at)));
}

// Two years of one season or period: «2023/24», «2023/2024», «2021/2025», the second
// written short only as the year after the first.
bool two_years(std::string_view first, std::string_view second) {
  constexpr std::uint32_t LONGEST_PERIOD = 10;  // years: a plan's or a school's
  const auto year = parse_u32(first);
  const auto last = parse_u32(second);
  if (first.size() != 4 || !is_year(year) || !last) return false;
  if (second.size() == 2) return *last == (*year + 1) % 100;
  return second.size() == 4 && *last > *year && *last - *year <= LONGEST_PERIOD;
}

// The pattern of one of the phrases at the start of a text, blanks before it skipped.
std::string phrase_at_start(std::string_view phrases) {
  return fmt::format(R"(\A\s*(?i:{})(?![\p{{L}}\p{{N}}_]))", phrases);
}

bool whole_follows(std::string_view after) {
  static const Regex& whole = rule(phrase_at_start(WHOLE_NOUNS));
  return whole.is_match(after);
}

}  // namespace

bool quantity_follows(std::string_view text, std::size_t at, bool share_shaped) {
  static const Regex& measure =
      rule(fmt::format(R"(\A\s*(?:%|(?i:{}|{})(?![\p{{L}}\p{{N}}_])))", counted_nouns_after_pairs(), MEASURE_NOUNS));
  const std::string_view after = text_after(text, at);
  return measure.is_match(after) || (share_shaped && whole_follows(after));
}

// In this order: a percent sign after the numbers makes a share; the words right before that
// name a house make the numbers a house's, however many; then the pair's own evidence: two
// years are a season or a period. The words that already make a slash no date keep it so
// whatever its numbers: a class, a level, a rank («xếp thứ 3/10»; a share
// of "số" after it), a ratio or arithmetic («tỷ số 2/1», «chia 10/2», a sign beside it); after
// an expiry's word a day and month is a date, a month with two digits a card's and a month
// with its year a date («HSD: 3/2027»), as a padded month with its year is after any word
// («NSX: 03/2024»), no share being written so. The words before a
// list's first member count for every member («lớp 6/2 và 7/3»). Then the evidence of a day
// and month: a day above its month, or a pair with a leading zero, cannot be a plain share
// and is a date after a bound in time whatever follows, round the clock aside; after a noun
// of a scale the pair is a mark («8/10 điểm»), before a measure a quantity («9/4 lít»), and
// otherwise a day above its month or a padded pair after a word is a date («hạn chót
// 28/11», «từ 01/12»; bare, as «15/8» alone, it stays open), as any day and month is before
// words that place it in time («1/5 năm nay»). A share (the first number not above the
// second) beside a word of share or before what a share is taken of is a share («1/3 khán
// giả»). Anything else is open: the words that name a day decide.
SlashMeaning slash_meaning(std::string_view text, std::size_t begin, std::size_t end) {
  const std::string_view form = text.substr(begin, end - begin);
  const std::vector<std::string_view> numbers = split_at(form, '/');
  const std::string_view after = text_after(text, end);
  // A percent sign makes a share of a hundred: «lớp 2/3 %».
  if (const std::size_t next = after.find_first_not_of(' '); next != std::string_view::npos && after[next] == '%') {
    return SlashMeaning::share;
  }
  const std::optional<SlashCue> cue = list_cue_before(text, begin);
  const bool house = cue == SlashCue::address || (cue == SlashCue::street && name_follows(text, end)) ||
                     (cue == SlashCue::delivery && delivered_to_street(text, begin, end));
  if (house) return SlashMeaning::out_of;
  // A day, its month and a year written short, as a statement prints them («GD 16/10/25
  // 09:12»), unless a noun counts what they list («gói 3/6/12 tháng») or a ratio's words
  // stand before.
  if (numbers.size() == 3) {
    const bool short_year = is_day(parse_u32(numbers[0])) && is_month(parse_u32(numbers[1])) &&
                            numbers[2].size() == 2 && cue != SlashCue::ratio && cue != SlashCue::over &&
                            cue != SlashCue::rank && !quantity_follows(text, end, false);
    return short_year ? SlashMeaning::date : SlashMeaning::open;
  }
  if (numbers.size() != 2) return SlashMeaning::open;
  // A span of days in one month counts by its last day: «2-14/9».
  const std::string_view first = numbers[0].substr(numbers[0].find_last_not_of("0123456789") + 1);
  const std::string_view second = numbers[1];
  if (two_years(first, second)) return SlashMeaning::seasons;
  const auto top = parse_u32(first);
  const auto bottom = parse_u32(second);
  if (!top || !bottom) return SlashMeaning::open;
  const bool share_shaped = *top <= *bottom;
  // A share is never written with a leading zero; a day or a month is: «từ 01/12».
  const bool padded = (first.size() == 2 && first[0] == '0') || (second.size() == 2 && second[0] == '0');
  if (cue == SlashCue::over) return SlashMeaning::out_of;
  // A place out of a total of what follows, unless it is a share of it: «xếp thứ 3/10 đội»,
  // «hạng 1/2 số vé».
  static const Regex& share_of = rule(phrase_at_start("số"));
  if (cue == SlashCue::rank) {
    return share_shaped && !share_of.is_match(after) ? SlashMeaning::out_of : SlashMeaning::share;
  }
  if (cue == SlashCue::ratio || beside_sign(text, begin, end)) return SlashMeaning::share;
  const bool day_and_month = is_day(top) && is_month(bottom);
  const bool month_of_year = second.size() == 4 && is_year(bottom);
  if (cue == SlashCue::expiry) {
    if (day_and_month) return SlashMeaning::date;
    if (is_month(top) && second.size() == 2) return SlashMeaning::expiry;
    return is_month(top) && month_of_year ? SlashMeaning::date : SlashMeaning::open;
  }
  // A padded month and a year are a month of a year, as no share is written so: «NSX: 03/2024».
  if (month_of_year && first.size() == 2 && first[0] == '0' && is_month(top)) return SlashMeaning::date;
  const bool no_share = !share_shaped || padded;
  const bool bound = cue == SlashCue::bound || cue == SlashCue::delivery;
  if (day_and_month && no_share && bound) return SlashMeaning::date;
  if (*top == 24 && (*bottom == 7 || *bottom == 24)) return SlashMeaning::round_the_clock;
  static const Regex& scale_after = rule(phrase_at_start(SCALE_NOUNS));
  static const Regex& placed_in_time = rule(phrase_at_start(DATE_AFTER_WORDS));
  if (scale_after.is_match(after)) return SlashMeaning::out_of;
  if (quantity_follows(text, end, false)) return SlashMeaning::share;
  if (day_and_month && ((no_share && follows_word(text, begin)) || placed_in_time.is_match(after))) {
    return SlashMeaning::date;
  }
  if (share_shaped && (cue == SlashCue::share || whole_follows(after))) return SlashMeaning::share;
  return SlashMeaning::open;
}

// ---- a dash between numbers ----------------------------------------------------------------

namespace {

// Words of a match's result: after one in the same clause two numbers joined by a dash or a
// colon are a score («thắng 3-1», «tỷ số 5:3», «đánh bại Thái Lan 3-0»); not in their other
// senses («hướng dẫn», «hòa tan», «thua lỗ»…).
constexpr std::string_view SCORE_WORD =
    R"((?<![\p{L}\p{N}_])(?i:thắng|thua(?! lỗ)|(?<!điều |cộng )h(?:òa|oà)(?! (?:tan|bình|nhập|giải|hợp|vào|trộn)))"
    R"(|t[ỷỉ] số|chung cuộc|(?<!hướng |chỉ )dẫn(?! (?:đến|tới|đầu|dắt|chứng))|set|ván|gỡ(?! (?:bỏ|rối|khó|mìn|lỗi)))"
    R"(|đánh bại|hạ gục|đè bẹp|cầm chân|ngược dòng|vùi dập|nhấn chìm)(?![\p{L}\p{N}_]))";

// Verbs of meeting a side, after which a score follows the side's name: «vượt qua Malaysia
// 2-1», «gặp Thái Lan 1-1», «hòa Bình Định 1-1» (a result's hòa that the words of peace keep
// from the result's words); not «vượt qua 20-30 đối thủ».
constexpr std::string_view MEETING_WORD =
    R"((?<![\p{L}\p{N}_])(?i:vượt\s+qua|gặp|tiếp\s+đón|đối\s+đầu|đấu\s+với|h(?:òa|oà))(?![\p{L}\p{N}_]))";

// How far back the words of a clause are looked for: a long clause names its result early
// («Đội tuyển Việt Nam đã thắng đội tuyển Malaysia trong trận tối qua 3-1»).
constexpr std::size_t CLAUSE_LOOK_BACK = 192;  // bytes

// Where the clause that holds byte `at` starts: after the last mark before it that ends a
// clause (".", ",", ";", "!" or "?" before a blank), as `rewrite_clauses` cuts them.
std::size_t clause_start(std::string_view text, std::size_t at) {
  const std::size_t limit = at > CLAUSE_LOOK_BACK ? at - CLAUSE_LOOK_BACK : 0;
  for (std::size_t i = at; i > limit + 1; --i) {
    if (text[i - 1] == ' ' && std::string_view(".,;!?").find(text[i - 2]) != std::string_view::npos) return i;
  }
  std::size_t start = limit;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
  return start;
}

// The number of ASCII digits that end at byte `end`.
std::size_t digits_before(std::string_view text, std::size_t end) {
  std::size_t start = end;
  while (start > 0 && is_ascii_digit(text[start - 1])) --start;
  return end - start;
}

// The start of a score's two numbers (one or two digits each, a dash or a colon between,
// blanks around it allowed) that end at byte `end`, or npos: the score before a comma in a
// list of scores («thắng 6-3, 6-2»).
std::size_t score_before(std::string_view text, std::size_t end) {
  const std::size_t last = digits_before(text, end);
  if (last == 0 || last > 2) return std::string_view::npos;
  std::size_t at = end - last;
  while (at > 0 && text[at - 1] == ' ') --at;
  const std::string_view before = text.substr(0, at);
  if (before.ends_with('-') || before.ends_with(':')) {
    at -= 1;
  } else if (before.ends_with("–")) {
    at -= std::string_view("–").size();
  } else {
    return std::string_view::npos;
  }
  while (at > 0 && text[at - 1] == ' ') --at;
  const std::size_t first = digits_before(text, at);
  if (first == 0 || first > 2 || (at - first > 0 && is_word_character(code_point_before(text, at - first)))) {
    return std::string_view::npos;
  }
  return at - first;
}

}  // namespace

// Evidence first: letters glued before the first number with a model's number of three
// digits or more after the dash, or a capital that is no unit glued after the second number,
// make a model's code; a score has one or two digits a side and no measure after it. Then the
// words: a word of a result earlier in the clause, or, for a dash, a side's name right before
// the numbers with another side's name right after them or a verb of meeting earlier in the
// clause, make a score; a list of scores goes on across commas. Anything else is open: a
// range, or a date where the date words say so.
DashMeaning dash_meaning(std::string_view text, std::size_t begin, std::size_t end) {
  const std::string_view form = text.substr(begin, end - begin);
  const std::size_t first = form.find_first_not_of("0123456789");
  const std::size_t second = form.size() - 1 - form.find_last_not_of("0123456789");
  // «i5-12400F», «A320-200», «Ryzen 5-5600X»; «x2-3 lần» is a range of times, «220-240V» one
  // of volts.
  const bool glued_before = begin > 0 && is_letter(code_point_before(text, begin)) && second >= 3;
  const bool series_after = end < text.size() && text[end] >= 'A' && text[end] <= 'Z' &&
                            !letter_byte_at(text, end + 1) && !lookup_unit_reading(text.substr(end, 1));
  if (glued_before || series_after) return DashMeaning::code;
  if (first == 0 || first > 2 || second == 0 || second > 2 || form[first] == '.' || form[first] == ',' ||
      quantity_follows(text, end, false)) {
    return DashMeaning::open;
  }
  const bool colon = form.find(':') != std::string_view::npos;
  static const Regex& score_word = rule(SCORE_WORD);
  static const Regex& meeting_word = rule(MEETING_WORD);
  for (std::size_t pair = begin, pair_end = end;;) {
    const std::size_t start = clause_start(text, pair);
    const std::string_view clause = text.substr(start, pair - start);
    if (score_word.search(clause).match) return DashMeaning::score;
    // Between sides only a dash: «Vincom 8:30 Chủ nhật» is a time.
    if (!colon && starts_capitalised(word_before(text, pair)) &&
        (name_follows(text, pair_end) || meeting_word.search(clause).match)) {
      return DashMeaning::score;
    }
    // A list of scores goes on across commas: «thắng 6-3, 6-2».
    if (start < 2 || text[start - 2] != ',' || clause.find_first_not_of(' ') != std::string_view::npos) {
      return DashMeaning::open;
    }
    pair_end = start - 2;
    pair = score_before(text, pair_end);
    if (pair == std::string_view::npos) return DashMeaning::open;
  }
}


// ---- digit runs: a value or a code said digit by digit ---------------------------------

namespace {

// Words of an account, a code, an order or a reference: digits after one are a code. Lower
// case, whole words.
constexpr std::array<std::string_view, 66> CODE_WORDS = {
    // accounts and cards, and a card's last digits («thẻ đuôi 5678»)
    "tk", "stk", "tài khoản", "số tài khoản", "số thẻ", "mã thẻ", "đuôi",
    // codes and passwords
    "mã", "mã số", "mã số thuế", "mst", "otp", "mã otp", "mã pin", "mã xác nhận", "mã xác thực", "mật khẩu",
    "password", "mã bưu chính", "mã bưu điện", "zip", "zip code", "zipcode", "postal code", "mã vùng", "mã lỗi",
    "mã đề", "mã khách hàng", "mã kh", "mã nhân viên", "mã nv", "mã sinh viên", "mã sv", "mssv", "mã sản phẩm",
    "mã sp", "mã hồ sơ", "số hồ sơ", "mã vé", "mã đặt chỗ", "số báo danh", "sbd", "cccd", "cmnd",
    "căn cước công dân", "chứng minh nhân dân", "số seri", "số serial", "serial", "imei",
    // orders
    "mã đơn", "mã đơn hàng", "đơn hàng", "đơn số", "mã vận đơn", "vận đơn", "số hóa đơn", "số hoá đơn",
    // references
    "mã giao dịch", "mã gd", "mã tham chiếu", "số tham chiếu", "ref", "số hiệu", "số hợp đồng", "booking",
};

// Words that name a code further on in their clause, before là or a colon («Mã OTP của bạn là
// 482913»). The others may also count what they name («Số hồ sơ đã nhận là 2500»): they name
// a code only right before it.
constexpr std::array<std::string_view, 6> CLAUSE_CODE_WORDS = {"mã",       "otp", "mật khẩu",
                                                               "password", "stk", "số tài khoản"};

// Words before a padded number that read its value: a day's («ngày 07», «mùng 05»), a
// match's minute («ghi bàn phút 07») and a count of whom a job ad takes on («Tuyển 02 kế
// toán», whatever trade follows).
constexpr std::array<std::string_view, 5> VALUE_BEFORE_WORDS = {"ngày", "mùng", "mồng", "phút", "tuyển"};

// Whether a run of that many digits may be a code named across its clause: four at least, so
// that a count stays one («Mã của đơn là 12»), and no more than an amount is read with.
constexpr bool clause_code_length(std::size_t digits) { return digits >= 4 && digits <= 15; }

// A word's forms as a text writes it: small, in capitals, and with a capital first.
void add_written_forms(std::vector<std::string>& forms, std::string_view word) {
  std::size_t first = 0;
  unicode::next_code_point(word, first);
  forms.emplace_back(word);
  forms.push_back(unicode::to_upper(word));
  forms.push_back(unicode::to_upper(word.substr(0, first)) + std::string(word.substr(first)));
}

// The written forms of the last word of every code word: the word before a run must be one of
// them for the phrases to be looked at, which costs a lower-cased copy of the text before it.
const std::unordered_set<std::string_view>& code_word_ends() {
  static const std::vector<std::string> forms = [] {
    std::vector<std::string> all;
    for (const std::string_view phrase : CODE_WORDS) add_written_forms(all, phrase.substr(phrase.rfind(' ') + 1));
    return all;
  }();
  static const std::unordered_set<std::string_view> ends(forms.begin(), forms.end());
  return ends;
}

bool is_code_word_end(std::string_view word) { return !word.empty() && code_word_ends().contains(word); }

// Whether the word is written as the small word given: small, in capitals or with a capital first.
bool is_written(std::string_view written, std::string_view word) {
  static const std::vector<std::string> forms = [] {
    std::vector<std::string> all;
    for (const std::string_view lead : {"là", "số"}) add_written_forms(all, lead);
    return all;
  }();
  if (written == word) return true;
  for (std::size_t form = 0; form < forms.size(); form += 3) {
    if (forms[form] == word) return written == forms[form + 1] || written == forms[form + 2];
  }
  return false;
}

// The word of letters that ends right at byte `at`, or nothing. Read back over its bytes
// without decoding them; a mark of more than one byte glued before it («TK») is no part of it.
std::string_view word_ending_at(std::string_view text, std::size_t at) {
  std::size_t start = at;
  while (start > 0 && (is_ascii_letter(text[start - 1]) || static_cast<unsigned char>(text[start - 1]) >= 0x80)) {
    --start;
  }
  while (start < at && static_cast<unsigned char>(text[start]) >= 0x80) {
    std::size_t next = start;
    if (is_letter(unicode::next_code_point(text, next))) break;
    start = next;
  }
  return text.substr(start, at - start);
}

// Whether the text at byte `at` begins with the word or sign, lower case, and no letter goes on after it.
bool starts_with_word(std::string_view text, std::size_t at, std::string_view word) {
  if (!text.substr(at).starts_with(word)) return false;
  const std::size_t end = at + word.size();
  std::size_t next = end;
  return end == text.size() || !is_letter(unicode::next_code_point(text, next));
}

// What stands before a run of digits: where the word before it ends once what may stand
// between a code's word and its digits is skipped (blanks, a colon, a number sign, and là or
// số: «mã là 1234», «đơn hàng số 12»), and whether là or a colon stands right before the run.
struct CodeLead {
  std::size_t word_end;
  bool after_is_or_colon;
};

CodeLead code_lead(std::string_view text, std::size_t start) {
  std::size_t at = start;
  const auto skip_marks = [&] {
    while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == ':' || text[at - 1] == '#')) --at;
  };
  while (at > 0 && text[at - 1] == ' ') --at;
  bool after_is_or_colon = at > 0 && text[at - 1] == ':';
  skip_marks();
  std::string_view word = word_ending_at(text, at);
  if (is_written(word, "là")) {
    after_is_or_colon = true;
    at -= word.size();
    skip_marks();
    word = word_ending_at(text, at);
  }
  if (is_written(word, "số")) {
    at -= word.size();
    skip_marks();
  }
  return {at, after_is_or_colon};
}

// Whether a code word ends at byte `at`, a whole word.
bool code_word_ends_at(std::string_view text, std::size_t at) {
  return is_code_word_end(word_ending_at(text, at)) && follows_phrase(text, at, CODE_WORDS);
}

// A word that names a code across its clause, no price word after it, then là or a colon: the
// end of the text before a run that such a clause names («Mã OTP của bạn là », «mật khẩu wifi: »).
const regex::Regex& code_named_in_clause() {
  static const regex::Regex& pattern = rule(fmt::format(
      R"((?<![\p{{L}}\p{{N}}_])(?i:{})(?![\p{{L}}\p{{N}}_])(?:(?!(?i:giá|tiền|phí))[^\d.,;!?:]){{0,40}}?)"
      R"((?:\s(?i:là)\s*:?|:)\s*\z)",
      fmt::join(CLAUSE_CODE_WORDS, "|")));
  return pattern;
}

// Where the word of letters and digits glued together that holds byte `at` begins.
std::size_t glued_word_start(std::string_view text, std::size_t at) {
  for (std::size_t before = std::string_view::npos; before != at;) {
    before = at;
    while (at > 0 && is_ascii_digit(text[at - 1])) --at;
    at -= word_ending_at(text, at).size();
  }
  return at;
}

bool named_as_code(std::string_view text, std::size_t start, std::size_t end) {
  CodeLead lead = code_lead(text, start);
  if (code_word_ends_at(text, lead.word_end)) return true;
  // A code's own letters and digits glued before these: its word stands before them all («mã
  // đơn DH1029», «đơn hàng 2409ABC123»).
  const std::size_t code_start = glued_word_start(text, start);
  if (code_start < start) {
    lead = code_lead(text, code_start);
    if (code_word_ends_at(text, lead.word_end)) return true;
  }
  const std::string_view run = text.substr(start, end - start);
  if (!lead.after_is_or_colon || !clause_code_length(run.size()) || !std::ranges::all_of(run, is_ascii_digit)) {
    return false;
  }
  constexpr std::size_t LOOK_BACK = 160;  // bytes: forty characters and the words before them
  std::size_t from = code_start > LOOK_BACK ? code_start - LOOK_BACK : 0;
  while (from > 0 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) --from;
  return code_named_in_clause().search(text.substr(from, code_start - from)).match.has_value();
}

// Whether three stars or dots or more stand glued before byte `at`, after a blank, a colon, a
// bracket or the start: a statement's or a card's hidden digits before the last ones it shows
// («****1234», «TK ...6789»; not «tăng...2000»).
bool masked_before(std::string_view text, std::size_t at) {
  constexpr std::size_t FEWEST_MARKS = 3;
  std::size_t start = at;
  while (start > 0 && (text[start - 1] == '*' || text[start - 1] == '.')) --start;
  return at - start >= FEWEST_MARKS && (start == 0 || text[start - 1] == ' ' || text[start - 1] == ':' ||
                                        text[start - 1] == '(');
}

// The digits of the run on the other side of the two ASCII letters or more glued to the run
// text[start, end), or none: «2409ABC123» puts its letters between two runs; a unit's letters
// and a single letter do not («120m2», «5km2»: a power after a unit; «1080p60» a video's mode).
std::size_t run_across_letters(std::string_view text, std::size_t start, std::size_t end) {
  constexpr std::size_t FEWEST_LETTERS = 2;
  std::size_t after = end;
  while (after < text.size() && is_ascii_letter(text[after])) ++after;
  if (after > end) {
    std::size_t digits = after;
    while (digits < text.size() && is_ascii_digit(text[digits])) ++digits;
    const bool letters = after - end >= FEWEST_LETTERS && !lookup_unit_reading(text.substr(end, after - end));
    return letters ? digits - after : 0;
  }
  std::size_t before = start;
  while (before > 0 && is_ascii_letter(text[before - 1])) --before;
  std::size_t digits = before;
  while (before < start && digits > 0 && is_ascii_digit(text[digits - 1])) --digits;
  const bool letters = start - before >= FEWEST_LETTERS && !lookup_unit_reading(text.substr(before, start - before));
  return letters ? before - digits : 0;
}

}  // namespace

bool counted_noun_at(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  if (at == text.size()) return false;
  constexpr std::size_t WINDOW = 24;  // bytes: more than the longest noun
  std::size_t end = std::min(text.size(), at + WINDOW);
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  const std::string next = lower_case(text.substr(at, end - at));
  const auto noun = std::ranges::find_if(COUNTED_NOUNS, [&](const CountedNoun& row) {
    return starts_with_word(next, 0, row.word);
  });
  if (noun == COUNTED_NOUNS.end()) return false;
  // «năm 2024» after a number is the year of what it counts.
  return noun->word != "năm" || !digit_starts_at(next, noun->word.size(), true);
}

DigitRun digit_run_kind(std::string_view text, std::size_t start, std::size_t end) {
  if (start > 0 && letter_byte_at(text, start - 1) && end < text.size() && letter_byte_at(text, end)) {
    return end - start >= 3 ? DigitRun::code : DigitRun::value;
  }
  // Letters between two runs of digits, one of three digits or more: «2409ABC123».
  if (const std::size_t across = run_across_letters(text, start, end); across > 0 && std::max(across, end - start) >= 3) {
    return DigitRun::code;
  }
  if (masked_before(text, start)) return DigitRun::code;
  const bool padded = end - start > 1 && text[start] == '0';
  const bool code = named_as_code(text, start, end);
  if ((!code && !padded) || counted_noun_at(text, end)) return DigitRun::value;
  if (code) return DigitRun::code;
  return follows_phrase(text, start, VALUE_BEFORE_WORDS) ? DigitRun::value : DigitRun::padded;
}

bool may_name_codes(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!is_ascii_digit(text[at])) continue;
    std::size_t end = at;
    while (end < text.size() && is_ascii_digit(text[end])) ++end;
    const CodeLead lead = code_lead(text, at);
    if ((lead.after_is_or_colon && clause_code_length(end - at)) || masked_before(text, at) ||
        is_code_word_end(word_ending_at(text, lead.word_end))) {
      return true;
    }
    at = end;
  }
  return false;
}

// ---- a comma in an amount of money ------------------------------------------------------

namespace {

// Currencies written after an amount, glued or apart, and before it.
constexpr std::array<std::string_view, 14> CURRENCIES_AFTER = {
    "đồng", "đ", "VND", "vnd", "VNĐ", "vnđ", "₫", "$", "USD", "usd", "€", "EUR", "euro", "đô"};
constexpr std::array<std::string_view, 3> CURRENCIES_BEFORE = {"$", "€", "USD"};

}  // namespace

bool commas_group_thousands(std::string_view text, std::size_t start, std::size_t end) {
  if (std::ranges::count(text.substr(start, end - start), ',') > 1) return true;
  std::size_t after = end;
  // The cents after a dot: «$1,500.50».
  if (after + 1 < text.size() && text[after] == '.' && is_ascii_digit(text[after + 1])) {
    for (++after; after < text.size() && is_ascii_digit(text[after]);) ++after;
  }
  while (after < text.size() && text[after] == ' ') ++after;
  if (std::ranges::any_of(CURRENCIES_AFTER, [&](std::string_view currency) {
        return starts_with_word(text, after, currency);
      })) {
    return true;
  }
  std::size_t before = start;
  while (before > 0 && text[before - 1] == ' ') --before;
  return std::ranges::any_of(CURRENCIES_BEFORE, [&](std::string_view currency) {
    return text.substr(0, before).ends_with(currency) &&
           (before == currency.size() || !letter_byte_at(text, before - currency.size() - 1));
  });
}

// ---- a dot between numbers: a version ---------------------------------------------------

namespace {

// Words after which one dot between two numbers is a version's («phiên bản 2.1», «iOS 17.2»,
// «v1.2»), in lower case: glued to the number or apart from it.
constexpr std::array<std::string_view, 19> VERSION_WORDS = {
    "bản", "v",    "ver",  "version", "ios",  "android", "python", "java", "php",  "usb",
    "bluetooth", "windows", "macos", "linux", "pcie", "hdmi", "http", "html", "web"};

// Words that number the parts of a text: a dotted number after one is a section's, read
// with "chấm" as a version's («Chương 2.3», «điều 3.2.1»).
constexpr std::array<std::string_view, 11> SECTION_WORDS = {"điều", "khoản", "mục", "chương", "phần",   "bước",
                                                            "bài",  "tiết",  "hình", "bảng",   "phụ lục"};

// Words that name an age by its version, written with its .0: «công nghiệp 4.0».
constexpr std::array<std::string_view, 5> AGE_WORDS = {"công nghiệp", "cách mạng", "thời đại", "kỷ nguyên",
                                                       "kỉ nguyên"};

// Tests and averages whose marks are written with their .0: «IELTS 6.0», «GPA 3.0» are marks,
// never versions.
constexpr std::array<std::string_view, 5> SCORE_NAMES = {"ielts", "toefl", "gpa", "cpa", "band"};

// Words of magnitude and money, in lower case, and the signs of an amount: a number with one
// dot before one of them is an amount even after a version word («Mỗi bản 2.5 triệu»).
constexpr std::array<std::string_view, 12> AMOUNT_WORDS = {"trăm", "nghìn", "ngàn", "triệu", "tỷ",  "tỉ",
                                                          "đồng", "đ",     "đô",   "vnd",   "usd", "euro"};
constexpr std::string_view AMOUNT_SIGNS = "%$";

bool is_version_word(std::string_view word) { return is_one_of(lower_case(word), VERSION_WORDS); }

bool amount_word_at(std::string_view text, std::size_t start) {
  while (start < text.size() && text[start] == ' ') ++start;
  if (start < text.size() && AMOUNT_SIGNS.find(text[start]) != std::string_view::npos) return true;
  return is_one_of(lower_case(word_after(text, start)), AMOUNT_WORDS);
}

// Whether the word is a name of ASCII letters with a capital: a product's or a standard's
// («PCIe», «HDMI», «Web»).
bool is_name_of_letters(std::string_view word) {
  return word.size() >= 2 && std::ranges::all_of(word, is_ascii_letter) &&
         std::ranges::any_of(word, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Thousands groups (every group after the first of exactly 3 digits) and dates, which later
// rules read.
bool dotted_groups_are_read_later(const std::vector<std::string_view>& groups) {
  if (std::all_of(groups.begin() + 1, groups.end(), [](std::string_view group) { return group.size() == 3; })) {
    return true;
  }
  return groups.size() == 3 && groups[0].size() <= 2 && groups[1].size() <= 2 && groups[2].size() == 4 &&
         is_day(parse_u32(groups[0])) && is_month(parse_u32(groups[1]));
}

// Whether the word before the number text[start, end) of one dot, written apart, makes the dot
// a version's or a section's.
bool version_named_before(std::string_view text, std::size_t start, std::size_t end) {
  if (amount_word_at(text, end)) return false;
  if (follows_phrase(text, start, VERSION_WORDS) || follows_phrase(text, start, SECTION_WORDS)) return true;
  // The form first: a whole number written with its .0 is no measure's decimal, nor a mark's.
  if (end < start + 3 || text.substr(end - 2, 2) != ".0" || follows_phrase(text, start, SCORE_NAMES)) return false;
  const std::string_view unit = word_after(text, end);
  if (!unit.empty() && lookup_unit_reading(unit)) return false;
  return is_name_of_letters(word_before(text, start)) || follows_phrase(text, start, AGE_WORDS);
}

}  // namespace

bool dots_read_as_version(std::string_view text, std::size_t start, std::size_t end) {
  const std::vector<std::string_view> groups = split_at(text.substr(start, end - start), '.');
  if (dotted_groups_are_read_later(groups)) return false;
  const std::string_view glued = word_before(text, start);
  if (!glued.empty() && glued.data() + glued.size() == text.data() + start) return is_version_word(glued);
  return groups.size() > 2 || version_named_before(text, start, end);
}

}  // namespace orvane::text
