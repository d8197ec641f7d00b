#include "core/domain/text/clock_times.hpp"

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

}  // namespace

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

// «7h30», «12h», «21h26p»; and «7g30», «14g05», «21g26p» as written in the south, where the
// g needs its minutes and a clock's range («5g» is five grams).
void read_clock_times_with_h(std::string& text, Dialect dialect) {
  if (!mark_after_digit(text, {"h"}) && !mark_between_digits(text, {"g"})) return;
  static const Regex& pattern =
      rule(R"((?<![\p{L}\p{N}_])(\d{1,2})(?:h(?:(\d{2})p?)?|g(\d{2})p?)(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const auto hour = parse_u32(match[1]);
    if (!hour) return std::string(match[0]);
    if (match.matched(3)) {
      const auto minute = parse_u32(match[3]);
      if (*hour > 23 || !minute || *minute > 59) return std::string(match[0]);
      return read_clock_time(*hour, *minute, dialect);
    }
    const std::uint32_t minute = match.matched(2) ? parse_u32(match[2]).value_or(0) : 0;
    return read_clock_time(*hour, minute, dialect);
  });
}

// «8:05» is a clock time; «2:09:35», a time or a race's result, reads its seconds too: "hai
// giờ chín phút ba mươi lăm giây".
void read_colon_times(std::string& text, Dialect dialect) {
  if (!mark_after_digit(text, {":"})) return;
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
