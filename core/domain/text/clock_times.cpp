#include "core/domain/text/clock_times.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "core/domain/text/numbers.hpp"
#include "core/domain/text/rule_support.hpp"
#include "core/domain/text/stem_math.hpp"

namespace orvane::text {
namespace {

using regex::Match;
using regex::Regex;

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

// A time of day after an hour written with a bare g or a capital H makes it an hour («6g
// sáng», «21H TỐI NAY»; «6g đường» is six grams), unless it is the first syllable of a word
// of its own («6g tối đa», «chiều cao», «sáng kiến»).
constexpr std::array<std::string_view, 6> TIMES_OF_DAY = {"sáng", "trưa", "chiều", "tối", "đêm", "khuya"};
constexpr std::array<std::string_view, 25> SECOND_SYLLABLES = {
    "kiến", "tạo", "lập", "tác", "chế", "suốt", "giá", "bóng", "sủa", "cao", "dài", "rộng", "sâu",
    "ngang", "dọc", "chuộng", "đa", "thiểu", "ưu", "tân", "thượng", "hậu", "mật", "kỵ", "kị"};
constexpr std::array<std::string_view, 1> CLOCK_WORDS = {"lúc"};

bool time_of_day_at(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != ' ') return false;
  const std::string_view word = word_after(text, at);
  if (!is_one_of(lower_case(word), TIMES_OF_DAY)) return false;
  const std::size_t end = static_cast<std::size_t>(word.data() - text.data()) + word.size();
  return end == text.size() || text[end] != ' ' || !is_one_of(lower_case(word_after(text, end)), SECOND_SYLLABLES);
}

// An hour written with h, g or H (groups: hour, minutes after h, p or m, seconds, minutes
// after g, minutes after H); none when it is no time.
std::optional<std::string> read_lettered_hour(const Match& match, Dialect dialect) {
  const auto hour = parse_u32(match[1]);
  if (!hour) return std::nullopt;
  if (match[0][match[1].size()] == 'h') {
    if (!match.matched(2)) return read_clock_time(*hour, 0, dialect);
    const auto minute = parse_u32(match[2]);
    // One digit of minutes needs its p or m («7h5p»); with one, the minutes are checked.
    if (!minute || (!match.matched(3) && match[2].size() < 2) || (match.matched(3) && *minute > 59)) {
      return std::nullopt;
    }
    std::string out = read_clock_time(*hour, *minute, dialect);
    if (!match.matched(4)) return out;
    const auto second = parse_u32(match[4]);
    if (!second || *second > 59) return std::nullopt;
    if (*second > 0) out += fmt::format(" {} giây", read_small_number(*second, dialect));
    return out;
  }
  // g and H: the hour of a day, with its minutes or in the words of a clock.
  const std::size_t minute_group = match[0][match[1].size()] == 'g' ? 5 : 6;
  if (!match.matched(minute_group)) {
    const bool clock = time_of_day_at(match.subject, match.end()) ||
                       follows_phrase(match.subject, match.begin(), CLOCK_WORDS);
    if (*hour > 24 || !clock) return std::nullopt;
    return read_clock_time(*hour, 0, dialect);
  }
  const auto minute = parse_u32(match[minute_group]);
  if (*hour > 23 || !minute || *minute > 59) return std::nullopt;
  return read_clock_time(*hour, *minute, dialect);
}

// Words after which a span of hours written with a bare g is a span of the clock: «mở cửa
// từ 8g tới 17g» (a span of weights has none: «cân từ 5g đến 10g»).
constexpr std::array<std::string_view, 6> OPENING_WORDS = {"lúc", "mở cửa", "đóng cửa", "làm việc", "trực",
                                                           "nghỉ"};

// A span of hours written with g, «8g-10g sáng», «từ 8g đến 10g tối», «mở cửa từ 8g tới 17g»,
// «8g30-10g», «20h - 8g», «từ 8:30 tới 17g»: both ends are hours where one is written with h,
// has its minutes or is a colon time, a time of day follows the last, or "lúc" or a word of
// opening hours stands before the first; each hour at most 24.
void read_hour_spans_with_g(std::string& text, Dialect dialect) {
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_.,:])(?:((?i:từ))\s+)?(\d{1,2})(?:([gh])(\d{2})?p?|:(\d{2}))\s*([-–]|(?i:đến|tới))\s*)"
      R"((\d{1,2})(?:([gh])(\d{2})?p?|:(\d{2}))(?![\p{L}\p{N}_]|:\d))");
  // The minutes of a side: after its letter, after its colon, or none.
  const auto minute_of = [](const Match& match, std::size_t lettered, std::size_t colon) {
    return parse_u32(match.matched(lettered) ? match[lettered] : match.matched(colon) ? match[colon] : "0");
  };
  rewrite(text, pattern, [dialect, &minute_of](const Match& match) {
    const auto from = parse_u32(match[2]);
    const auto to = parse_u32(match[7]);
    const auto from_minute = minute_of(match, 4, 5);
    const auto to_minute = minute_of(match, 9, 10);
    const bool with_g = match[3] == "g" || match[8] == "g";
    const bool clock = match[3] == "h" || match[8] == "h" || match.matched(4) || match.matched(5) ||
                       match.matched(9) || match.matched(10) || time_of_day_at(match.subject, match.end()) ||
                       follows_phrase(match.subject, match.begin(), OPENING_WORDS);
    if (!with_g || !clock || !from || !to || *from > 24 || *to > 24 || *from_minute > 59 || *to_minute > 59) {
      return std::string(match[0]);
    }
    const std::string_view joiner = match[6] == "-" || match[6] == "–" ? std::string_view("đến") : match[6];
    return fmt::format("{}{} {} {}", match.matched(1) ? fmt::format("{} ", match[1]) : std::string(),
                       read_clock_time(*from, *from_minute, dialect), joiner,
                       read_clock_time(*to, *to_minute, dialect));
  });
}

}  // namespace

// A dash between two clock times, or between a number and a clock time, is a span of time:
// «8h-10h», «8:00-10:00», «8:30-10g» and «8-10h» read "... đến ...", never as one time glued
// to another.
void read_clock_ranges(std::string& text, Dialect dialect) {
  if (!holds_any(text, {"-", "–", "—"}) || !mark_after_digit(text, {"h", ":"})) return;
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_.,:/-])(?=\d{1,2}(?:h|:\d)|\d{1,2}\s*[-–—]\s*\d{1,2}(?:h|:\d)))"
      R"((\d{1,2})(?:(h)(\d{2})?|:(\d{2}))?\s*[-–—]\s*(\d{1,2})(?:([hg])(\d{2})?|:(\d{2}))?)"
      R"((?![\p{L}\p{N}_]|[:.,/]\d))");
  rewrite(text, pattern, [dialect](const Match& match) {
    auto from = read_clock_side(match, 1, dialect);
    auto to = read_clock_side(match, 5, dialect);
    if (!from || !to) return std::string(match[0]);
    return fmt::format("{} đến {}", *from, *to);
  });
}

// «7h30», «12h», «21h26p»; «7h5p», «9h5m10s», «8h15p30s» with their minutes and seconds;
// «7g30», «14g05», «21g26p» as written in the south; a bare g and a capital H after lúc or
// before a time of day («lúc 6g», «6g sáng», «21H TỐI NAY»; «5g muối» is five grams, «bút chì
// 2H» keeps its letter), and a capital H with its minutes («18H30»); spans of hours with g
// read "đến" between them («8g-10g sáng»).
void read_clock_times_with_h(std::string& text, Dialect dialect) {
  if (!mark_after_digit(text, {"h", "g", "H"})) return;
  if (mark_after_digit(text, {"g"})) read_hour_spans_with_g(text, dialect);
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_])(\d{1,2})(?:h(?:(\d{1,2})(?:([pm])(?:(\d{1,2})s)?)?)?|g(?:(\d{2})p?)?|H(\d{2})?))"
      R"((?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [dialect](const Match& match) {
    return read_lettered_hour(match, dialect).value_or(std::string(match[0]));
  });
}

// «chờ 5p», «10p nữa», «nghỉ 5-10p rồi»: minutes as chat writes them, where a word of waiting
// or time stands before or after, or a verb of the kitchen earlier in the clause («chuẩn bị
// 20p», «Nấu chè 15p là được»). Elsewhere a p after a number keeps its letter: a video's
// «720p», a shell «phân lớp 2p», «x = 5p + 2», «2p là số chẵn».
constexpr std::array<std::string_view, 19> WORDS_BEFORE_MINUTES = {
    "chờ", "đợi", "mất", "khoảng", "tầm", "còn", "trong", "sau", "nghỉ",
    "thêm", "hết", "gần", "hơn", "chừng", "trễ", "muộn", "sớm", "cách", "trong vòng"};
constexpr std::array<std::string_view, 13> WORDS_AFTER_MINUTES = {
    "nữa", "sau", "trước", "thôi", "rồi", "nhé", "nha", "nhe", "nhá", "mới", "sớm", "muộn", "trễ"};

void read_minutes_with_p(std::string& text, Dialect dialect) {
  if (!mark_after_digit(text, {"p"})) return;
  static const Regex& pattern =
      rule(R"((?<![\p{L}\p{N}_.,:/-])(?:(\d{1,2})\s*[-–]\s*)?(\d{1,2})p(?![\p{L}\p{N}_]))");
  static const Regex& kitchen_verb = rule(
      R"((?<![\p{L}\p{N}_])(?i:nấu|hấp|luộc|chiên|rán|nướng|hầm|ninh|ngâm|ướp|đun|xào|chần|chuẩn\s+bị))"
      R"((?![\p{L}\p{N}_])[^.,;!?]*\z)");
  rewrite(text, pattern, [dialect](const Match& match) {
    const std::string_view after = word_after(match.subject, match.end());
    if (!follows_phrase(match.subject, match.begin(), WORDS_BEFORE_MINUTES) &&
        !is_one_of(lower_case(after), WORDS_AFTER_MINUTES) &&
        !match_before(kitchen_verb, match.subject, match.begin())) {
      return std::string(match[0]);
    }
    const std::string minutes = fmt::format("{} phút", read_integer(match[2], dialect));
    if (!match.matched(1)) return minutes;
    return fmt::format("{} đến {}", read_integer(match[1], dialect), minutes);
  });
}

// A prime after a number of minutes: «ngâm 15'», «nghỉ 30' rồi». After phút it is the minute's
// mark and says nothing more («phút 90'»); a number after it, or a quote before the number,
// makes it no minutes («5'8», «21°01'30"», «'15'»).
void read_minutes_with_prime(std::string& text, Dialect dialect) {
  if (!mark_after_digit(text, {"'", "′"})) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_.,:'′])(\d{1,3})['′](?![\p{L}\p{N}_'′"″]))");
  constexpr std::array<std::string_view, 1> MINUTE = {"phút"};
  rewrite(text, pattern, [dialect, &MINUTE](const Match& match) {
    if (follows_phrase(match.subject, match.begin(), MINUTE)) return std::string(match[1]);
    return fmt::format("{} phút", read_integer(match[1], dialect));
  });
}

namespace {

// A race's result with parts of a second: «3:45,27» is "ba phút bốn mươi lăm phẩy hai mươi
// bảy giây", «2:09:35,5» "hai giờ chín phút ba mươi lăm phẩy năm giây"; the parts of a second
// read as a number, digit by digit after a leading zero; a "giây" or "s" written after is
// said once. Never after lúc, where a comma glued to a clock time is a typing slip («lúc
// 8:30,15 người»).
void read_race_times(std::string& text, Dialect dialect) {
  if (!mark_between_digits(text, {","}) && !mark_between_digits(text, {"."})) return;
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_:.,])(?<!lúc |Lúc |LÚC )(?:(\d{1,2}):)?(\d{1,2}):([0-5]\d)[,.](\d{1,3}))"
      R"((?![\p{L}\p{N}_:]|[.,]\d)(?:\s*(?:giây|s)(?![\p{L}\p{N}_]))?)");
  rewrite(text, pattern, [dialect](const Match& match) {
    const auto minute = parse_u32(match[2]);
    if (!minute || *minute > 59) return std::string(match[0]);
    std::string out;
    if (match.matched(1)) out = fmt::format("{} giờ ", read_integer(match[1], dialect));
    if (*minute > 0) out += fmt::format("{} phút ", read_small_number(*minute, dialect));
    return fmt::format("{}{} phẩy {} giây", out, read_integer(match[3], dialect),
                       read_integer_or_digits(match[4], dialect));
  });
}

}  // namespace

// «8:05» is a clock time; «2:09:35», a time or a race's result, reads its seconds too: "hai
// giờ chín phút ba mươi lăm giây", and «3:45,27» its parts of a second.
void read_colon_times(std::string& text, Dialect dialect) {
  if (!mark_after_digit(text, {":"})) return;
  read_race_times(text, dialect);
  static const Regex& with_seconds = rule(R"((?<![\d:.,])(\d{1,2}):([0-5]\d):([0-5]\d)(?![\d:]|[.,]\d))");
  rewrite(text, with_seconds, [dialect](const Match& match) {
    const auto hour = parse_u32(match[1]);
    const auto minute = parse_u32(match[2]);
    const auto second = parse_u32(match[3]);
    if (!hour || !minute || !second) return std::string(match[0]);
    std::string out = read_clock_time(*hour, *minute, dialect);
    if (*second > 0) out += fmt::format(" {} giây", read_small_number(*second, dialect));
    return out;
  });
  static const Regex& pattern = rule(R"((?<!\d)(\d{1,2}):(\d{2})(?!\d))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const auto hour = parse_u32(match[1]);
    const auto minute = parse_u32(match[2]);
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::string(match[0]);
    return read_clock_time(*hour, *minute, dialect);
  });
}

}  // namespace orvane::text
