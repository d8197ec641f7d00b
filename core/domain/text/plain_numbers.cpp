#include "core/domain/text/plain_numbers.hpp"

#include <algorithm>
#include <cstddef>

#include <fmt/format.h>

#include "core/common/unicode.hpp"
#include "core/domain/text/ambiguous_forms.hpp"
#include "core/domain/text/clean.hpp"
#include "core/domain/text/numbers.hpp"
#include "core/domain/text/rule_support.hpp"
#include "core/domain/text/stem_chemistry.hpp"
#include "core/domain/text/stem_math.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {

using regex::Match;
using regex::Regex;

namespace {

// Gate of `mark_english_thousands`: a digit, then a comma and exactly three digits.
bool holds_comma_group(std::string_view text) {
  for (std::size_t at = text.find(','); at != std::string_view::npos; at = text.find(',', at + 1)) {
    if (at > 0 && is_ascii_digit(text[at - 1]) && at + 3 < text.size() && is_ascii_digit(text[at + 1]) &&
        is_ascii_digit(text[at + 2]) && is_ascii_digit(text[at + 3]) &&
        (at + 4 == text.size() || !is_ascii_digit(text[at + 4]))) {
      return true;
    }
  }
  return false;
}

}  // namespace

void mark_english_thousands(std::string& text) {
  if (!holds_comma_group(text)) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_.,])(\d{1,3}(?:,\d{3})+)(?:\.(\d+))?(?!\d|[.,]\d))");
  rewrite(text, pattern, [](const Match& match) {
    if (!commas_group_thousands(match.subject, match.begin(), match.begin() + match[1].size())) {
      return std::string(match[0]);
    }
    std::string number(match[1]);
    std::ranges::replace(number, ',', '.');
    if (match.matched(2)) number += fmt::format(",{}", match[2]);
    return number;
  });
}

void join_thousands(std::string& text) {
  if (mark_after_digit(text, {"."})) {
    static const Regex& full_stop = rule(R"((?<=\d)\.(?=\d{3}(?!\d)))");
    rewrite(text, full_stop, "");
  }
  if (digit_group_before(text, " ", 1, 3)) text = join_blank_thousands(text);
}

void read_fractions(std::string& text, Dialect dialect) {
  if (text.find('/') == std::string::npos) return;
  if (text.find('%') != std::string::npos) {
    static const Regex& percent = rule(R"((?<![\d/.,])(\d+)\s*/\s*(\d+)\s*%)");
    rewrite(text, percent, [dialect](const Match& match) {
      return fmt::format("{} phần trăm", read_fraction(match[1], match[2], dialect));
    });
  }
  // A decimal over a whole number is a mark out of a scale, never a fraction: «8.5/10» is
  // "tám phẩy năm trên mười", «4,8/5 sao» "bốn phẩy tám trên năm sao".
  const auto decimal_before_slash = [&text] {
    for (std::size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 1)) {
      std::size_t start = at;
      while (start > 0 && (text[start - 1] == ' ' || is_ascii_digit(text[start - 1]))) --start;
      if (start > 1 && (text[start - 1] == '.' || text[start - 1] == ',') && is_ascii_digit(text[start - 2])) return true;
    }
    return false;
  };
  if (decimal_before_slash()) {
    static const Regex& score = rule(R"((?<![\p{L}\p{N}_/.,])(\d+[.,]\d+)\s*/\s*(\d+)(?![\p{L}\p{N}_/]|[.,]\d))");
    rewrite(text, score, [dialect](const Match& match) {
      return fmt::format("{} trên {}", read_decimal(match[1], dialect), read_integer(match[2], dialect));
    });
  }
  static const Regex& fraction = rule(R"((?<![\d/.,])(\d+)\s*/\s*(\d+)(?![\d/]|[.,]\d))");
  rewrite(text, fraction, [dialect](const Match& match) { return read_fraction(match[1], match[2], dialect); });
}

void read_percentages(std::string& text, Dialect dialect) {
  if (text.find('%') == std::string::npos) return;
  static const Regex& decimal = rule(R"((?<![\p{L}\p{N}_.])(\d+[,.]\d+)\s*%)");
  rewrite(text, decimal, [dialect](const Match& match) {
    return fmt::format("{} phần trăm", read_decimal(match[1], dialect));
  });
  static const Regex& integer = rule(R"((?<![\p{L}\p{N}_])(\d+)\s*%)");
  rewrite(text, integer, [dialect](const Match& match) {
    return fmt::format("{} phần trăm", read_integer(match[1], dialect));
  });
}

void read_plain_numbers(std::string& text, Dialect dialect) {
  if (mark_after_digit(text, {",", "."})) {
    // A minus before the number is read as the integer rule reads it (a hyphen between two
    // numbers cannot reach here: the look-behind refuses a letter or number before it, and
    // ranges are read earlier). A full stop that ends a sentence may follow the number; one
    // followed by anything else, more digits included, may not.
    static const Regex& decimal =
        rule(R"((?<![\p{L}\p{N}_.])(-?\d+[,.]\d+)(?:(?![\p{L}\p{N}_.])|(?=\.(?:\s|$))))");
    rewrite(text, decimal, [dialect](const Match& match) {
      const std::string_view number = match[1];
      // Said here, not by the decimal reader: "-0,5" has a whole part of zero, never negative.
      if (number.starts_with('-')) return fmt::format("âm {}", read_decimal(number.substr(1), dialect));
      return read_decimal(number, dialect);
    });
  }
  if (!holds_decimal_digit(text)) return;
  // A colon after the number is no reason to leave it: what the time, ratio, equation and
  // score rules did not read («đáp số 25:70») is read number by number, the colon a pause.
  // A comma between two digits is a decimal mark the decimal rule left for a letter glued
  // on: «1,5HP», «v1,5» go whole to the token pass, never "một, năm".
  static const Regex& integer = rule(R"((?<![\p{L}\p{N}_.])(-?\d+)(?![\p{L}\p{N}_/.]))");
  rewrite(text, integer, [dialect](const Match& match) {
    const std::string_view subject = match.subject;
    const bool after_mark = match.begin() > 1 && subject[match.begin() - 1] == ',' &&
                            is_ascii_digit(subject[match.begin() - 2]);
    const bool before_mark = match.end() + 1 < subject.size() && subject[match.end()] == ',' &&
                             is_ascii_digit(subject[match.end() + 1]);
    if (after_mark || before_mark) return std::string(match[0]);
    // A leading zero is padding: a count's or a day's is read for its value («Nộp 03 bản»).
    const std::string_view number = match[1];
    if (number.size() > 1 && number[0] == '0' &&
        digit_run_kind(subject, match.begin(), match.end()) == DigitRun::value) {
      return read_integer(number, dialect);
    }
    return read_integer_or_digits(number, dialect);
  });
  if (text.find('/') != std::string::npos) {
    static const Regex& before_slash = rule(R"((?<![\p{L}\p{N}_.])(\d+)(?=\s*/(?!\d)))");
    rewrite(text, before_slash, [dialect](const Match& match) { return read_integer(match[1], dialect); });
  }
  if (mark_after_digit(text, {"."})) {
    static const Regex& before_final_mark = rule(R"((?<![\p{L}\p{N}_.])(-?\d+)(?=\.(?:\s|$)))");
    rewrite(text, before_final_mark,
            [dialect](const Match& match) { return read_integer_or_digits(match[1], dialect); });
  }
  if (mark_after_digit(text, {"G"}, true)) {
    static const Regex& generation = rule(R"((?<![\p{L}\p{N}_])([2-6])\s*G(?![\p{L}\p{N}_]))");
    rewrite(text, generation, [](const Match& match) {
      return fmt::format("{} giê", DIGIT_WORDS[static_cast<std::size_t>(match[1][0] - '0')]);
    });
  }
}

void read_leftover_digits(std::string& text, Dialect dialect) {
  if (!holds_ascii_digit(text)) return;
  const auto letter_at = [&](std::size_t pos) {
    std::size_t next = pos;
    return pos < text.size() && is_letter(unicode::next_code_point(text, next));
  };
  const auto word_character_at = [&](std::size_t pos) {
    std::size_t next = pos;
    return pos < text.size() && is_word_character(unicode::next_code_point(text, next));
  };
  std::string out;
  std::size_t copied = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (!is_ascii_digit(text[pos])) {
      ++pos;
      continue;
    }
    // The run as the token pass cuts it: digits, and "." or "," between two of them.
    const std::size_t start = pos;
    while (pos < text.size() && (is_ascii_digit(text[pos]) || ((text[pos] == '.' || text[pos] == ',') &&
                                                               pos + 1 < text.size() && is_ascii_digit(text[pos + 1])))) {
      ++pos;
    }
    if ((start > 0 && is_letter(code_point_before(text, start))) || letter_at(pos)) continue;
    out.append(text, copied, start - copied);
    if (start > 0 && is_word_character(code_point_before(text, start))) out += ' ';
    for (std::size_t group = start; group < pos;) {
      std::size_t end = group;
      while (end < pos && is_ascii_digit(text[end])) ++end;
      out += read_digit_run(std::string_view(text).substr(group, end - group), dialect);
      if (end < pos) out += text[end];
      group = end + 1;
    }
    if (word_character_at(pos)) out += ' ';
    copied = pos;
  }
  if (copied == 0) return;
  out.append(text, copied);
  text = std::move(out);
}

}  // namespace orvane::text
