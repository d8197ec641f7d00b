#include "core/domain/text/clock_times.hpp"

#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "core/domain/text/numbers.hpp"
#include "core/domain/text/rule_support.hpp"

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

void read_clock_times_with_h(std::string& text, Dialect dialect) {
  if (!mark_after_digit(text, {"h"})) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_])(\d{1,2})h(\d{2})?(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const auto hour = parse_u32(match[1]);
    if (!hour) return std::string(match[0]);
    const std::uint32_t minute = match.matched(2) ? parse_u32(match[2]).value_or(0) : 0;
    return read_clock_time(*hour, minute, dialect);
  });
}

void read_colon_times(std::string& text, Dialect dialect) {
  if (!mark_after_digit(text, {":"})) return;
  static const Regex& pattern = rule(R"((?<!\d)(\d{1,2}):(\d{2})(?!\d))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const auto hour = parse_u32(match[1]);
    const auto minute = parse_u32(match[2]);
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::string(match[0]);
    return read_clock_time(*hour, *minute, dialect);
  });
}

}  // namespace orvane::text
