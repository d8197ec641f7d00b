#include "core/domain/text/stem_math.hpp"
#include "core/domain/text/clean.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/common/unicode.hpp"
#include "core/domain/text/stem_chemistry.hpp"

namespace orvane::text {
namespace {

// A text holding none of these and no ASCII digit has nothing for the STEM pass.
constexpr std::u32string_view PASS_TRIGGERS = U"\\$^_{}%/";

// Fractions nested deeper than this are pathological; the piece keeps them as written
// rather than re-reading it once per level.
constexpr int MAX_FRACTION_NESTING = 32;

// Words longer than this (in bytes) are not searched for chemical formulas.
constexpr std::size_t LONGEST_FORMULA_WORD = 256;

bool needs_stem_pass(std::string_view text) {
  // Every trigger is ASCII, and no byte of a longer UTF-8 sequence is.
  const bool trigger = std::ranges::any_of(text, [](char c) {
    return (c >= '0' && c <= '9') || PASS_TRIGGERS.find(static_cast<char32_t>(c)) != std::u32string_view::npos;
  });
  return trigger || holds_greek_or_power(text);
}

// The pattern applied to each run of non-white-space characters on its own (a pattern
// whose matches hold no white space and whose look-arounds treat white space as they
// treat the ends of the text). Runs longer than `longest_run` are left as written: they
// hold no formula, and a scan from each of their characters would grow with the square
// of their length. So are runs that `may_match` says cannot hold a match.
std::string replace_in_words(const regex::Regex& pattern, std::string_view text, std::size_t longest_run,
                             bool (*may_match)(std::string_view run), const regex::Replacer& replacer) {
  std::string out;
  std::size_t at = 0;
  std::size_t word = 0;
  const auto flush = [&](std::size_t end) {
    const std::string_view run = text.substr(word, end - word);
    if (run.empty() || run.size() > longest_run || !may_match(run)) {
      out += run;
    } else {
      out += regex::replace_all(pattern, run, replacer).text;
    }
  };
  while (at < text.size()) {
    const std::size_t start = at;
    if (!next_is_whitespace(text, at)) continue;
    flush(start);
    out += text.substr(start, at - start);
    word = at;
  }
  flush(text.size());
  return out;
}

std::string replace_literal(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t found = text.find(from); found != std::string_view::npos; found = text.find(from, at)) {
    out += text.substr(at, found - at);
    out += to;
    at = found + from.size();
  }
  out += text.substr(at);
  return out;
}

// Every match replaced; a search that gives up leaves the text as it was.
std::string replace(const regex::Regex& pattern, std::string_view text, const regex::Replacer& replacer) {
  return regex::replace_all(pattern, text, replacer).text;
}

const regex::Regex& command_pattern() {
  // A command ends where its letters end: \left is not \le, \cdots not \cdot.
  static const regex::Regex pattern = [] {
    std::string names;
    for (const auto& command : MATH_COMMANDS) {
      if (!names.empty()) names += '|';
      names += command.name;
    }
    return compile_stem_regex(fmt::format("\\\\({})(?![A-Za-z])", names));
  }();
  return pattern;
}

std::string_view command_reading(std::string_view name) {
  return std::ranges::find(MATH_COMMANDS, name, &MathCommand::name)->reading;
}

// A digit glued to a lone letter that is no one-letter unit is a coefficient: "2x".
const regex::Regex& coefficient_pattern() {
  static const regex::Regex pattern = [] {
    std::string units;
    for (const auto& unit : UNITS) {
      if (unit.symbol.size() == 1) units += unit.symbol;
    }
    return compile_stem_regex(fmt::format("(?<=\\d)(?=(?![{}])[A-Za-z]\\b)", units));
  }();
  return pattern;
}

// A formula begins with a capital A-Z and holds a decimal digit.
bool may_hold_formula(std::string_view run) {
  return std::ranges::any_of(run, [](char c) { return c >= 'A' && c <= 'Z'; }) && holds_decimal_digit(run);
}

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One number of a piece of mathematics: with one decimal mark a decimal, else each digit
// run an integer between the marks as written. Digits of other scripts read as zero.
std::string read_math_number(std::string_view number, const NumberReader& reader) {
  if (!is_ascii(number)) return reader("0");
  if (std::ranges::count_if(number, [](char c) { return c == '.' || c == ','; }) == 1) {
    return read_stem_number(number, reader);
  }
  std::string out;
  std::size_t run = 0;
  for (std::size_t at = 0; at <= number.size(); ++at) {
    if (at == number.size() || number[at] == '.' || number[at] == ',') {
      out += reader(number.substr(run, at - run));
      if (at < number.size()) out += number[at];
      run = at + 1;
    }
  }
  return out;
}

// The Greek letters of the command table, each with the superscript power that may follow it.
const regex::Regex& greek_letter_pattern() {
  static const regex::Regex pattern = [] {
    std::string letters;
    for (const auto& command : MATH_COMMANDS) letters += command.letter;
    return compile_stem_regex(fmt::format("([{}])([²³])?", letters));
  }();
  return pattern;
}

std::string power_reading(std::string_view superscript, const NumberReader& reader) {
  return fmt::format(" mũ {}", reader(superscript == "²" ? "2" : "3"));
}

// Greek letters in running text are read by their names, set apart from the letters they are
// glued to («πr²» is "pi r²"). Then a superscript after a lone ASCII word or number is its
// power: a unit's "bình phương" or "lập phương" («m²»), a lone letter's maths name with "mũ"
// («r²» is "e rờ mũ hai"), and "mũ" after anything else, which later steps read («10²»).
std::string read_greek_letters_and_powers(std::string_view text, const NumberReader& reader) {
  static const regex::Regex power =
      compile_stem_regex("(?<![\\p{L}\\p{N}_])([A-Za-z]+|\\d+)([²³])(?![\\p{L}\\p{N}_])");
  const std::string letters = replace(greek_letter_pattern(), text, [&](const regex::Match& m) {
    const std::string_view reading = std::ranges::find(MATH_COMMANDS, m[1], &MathCommand::letter)->reading;
    return fmt::format(" {}{} ", reading, m.matched(2) ? power_reading(m[2], reader) : "");
  });
  return replace(power, letters, [&](const regex::Match& m) {
    const std::string_view base = m[1];
    if (lookup_unit_reading(base)) return unit_phrase(base, m[2]);
    const bool lone_letter = base.size() == 1 && std::isalpha(static_cast<unsigned char>(base[0]));
    const std::string_view name =
        lone_letter ? MATH_LETTER_NAMES[static_cast<std::size_t>((base[0] | 0x20) - 'a')] : base;
    return fmt::format("{}{}", name, power_reading(m[2], reader));
  });
}

std::string read_fractions(std::string text, const NumberReader& reader) {
  static const regex::Regex fraction = compile_stem_regex("\\\\frac\\{([^{}]+)\\}\\{([^{}]+)\\}");
  const auto read_one = [&](const regex::Match& m) {
    return fmt::format(" phân số {} trên {} ", read_latex_math(m[1], reader), read_latex_math(m[2], reader));
  };
  // Each pass reads the innermost fractions; the readings hold no brace, so the fraction
  // around them is innermost in the next pass.
  std::string current = text;
  for (int depth = 0; depth <= MAX_FRACTION_NESTING; ++depth) {
    auto pass = regex::replace_all(fraction, current, read_one);
    if (pass.gave_up) return text;
    if (pass.count == 0) return current;
    current = std::move(pass.text);
  }
  return text;
}

}  // namespace

regex::Regex compile_stem_regex(std::string_view pattern, std::string_view kind) {
  auto compiled = regex::Regex::compile(pattern);
  if (compiled) return std::move(*compiled);
  if (kind == "STEM") panic_invalid_stem_regex(compiled.error(), pattern);
  std::fprintf(stderr, "%s\n",
               fmt::format("regex {} không hợp lệ: {}: {}", kind, compiled.error().text(), pattern).c_str());
  std::abort();
}

void panic_invalid_stem_regex(const Error& error, std::string_view pattern) {
  std::fprintf(stderr, "%s\n", fmt::format("regex STEM không hợp lệ: {}: {}", error.text(), pattern).c_str());
  std::abort();
}

bool holds_greek_or_power(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0xC2) continue;
    if (byte == 0xCE || byte == 0xCF) return true;
    // ² is C2 B2, ³ C2 B3.
    if (byte == 0xC2 && i + 1 < text.size() && (text[i + 1] == '\xB2' || text[i + 1] == '\xB3')) return true;
  }
  return false;
}

bool holds_decimal_digit(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (byte >= '0' && byte <= '9') return true;
      ++pos;
      continue;
    }
    const char32_t cp = unicode::next_code_point(text, pos);
    // Latin letters and their marks hold no digit; skip the property lookup for them.
    if (cp < 0x370 || (cp >= 0x1E00 && cp <= 0x1EFF)) continue;
    if (unicode::is_decimal_digit(cp)) return true;
  }
  return false;
}

bool digit_ends_at(std::string_view text, std::size_t end, bool skip_blanks) {
  if (skip_blanks) {
    while (end > 0 && text[end - 1] == ' ') --end;
  }
  if (end == 0) return false;
  const auto byte = static_cast<unsigned char>(text[end - 1]);
  if (byte < 0x80) return byte >= '0' && byte <= '9';
  return unicode::is_decimal_digit(code_point_before(text, end));
}

bool digit_starts_at(std::string_view text, std::size_t pos, bool skip_blanks) {
  if (skip_blanks) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  if (pos >= text.size()) return false;
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) return byte >= '0' && byte <= '9';
  return unicode::is_decimal_digit(unicode::next_code_point(text, pos));
}

bool mark_between_digits(std::string_view text, std::initializer_list<std::string_view> marks, bool blanks_between) {
  for (std::string_view mark : marks) {
    for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
      if (digit_ends_at(text, at, blanks_between) && digit_starts_at(text, at + mark.size(), blanks_between)) {
        return true;
      }
    }
  }
  return false;
}

std::string read_latex_math(std::string_view math, const NumberReader& reader) {
  static const regex::Regex backslash_run = compile_stem_regex("\\\\+(?=[A-Za-z])");
  static const regex::Regex indexed_root = compile_stem_regex("\\\\sqrt\\[([^]]+)\\]\\{([^{}]+)\\}");
  static const regex::Regex square_root = compile_stem_regex("\\\\sqrt\\{([^{}]+)\\}");
  static const regex::Regex text_command = compile_stem_regex("\\\\text\\{([^{}]*)\\}");
  static const regex::Regex font_command = compile_stem_regex("\\\\(?:mathrm|mathbf|mathit)\\{([^{}]*)\\}");
  static const regex::Regex sizing_command = compile_stem_regex("\\\\(?:left|right)(?![A-Za-z])");
  static const regex::Regex braced_power = compile_stem_regex("\\^\\{([^{}]+)\\}");
  static const regex::Regex power = compile_stem_regex("\\^([0-9A-Za-z])");
  static const regex::Regex braced_index = compile_stem_regex("_\\{([^{}]+)\\}");
  static const regex::Regex index = compile_stem_regex("_([0-9A-Za-z])");
  static const regex::Regex number = compile_stem_regex("\\b\\d+(?:[.,]\\d+)*\\b");
  static const regex::Regex single_letter = compile_stem_regex("\\b([A-Za-z])\\b");

  const auto read_group = [&](std::string_view words_template) {
    return [&reader, words_template](const regex::Match& m) {
      return fmt::format(fmt::runtime(words_template), read_latex_math(m[1], reader));
    };
  };
  const auto keep_group = [](const regex::Match& m) { return std::string(m[1]); };

  std::string text = replace_literal(strip_whitespace(math), "\\\\", "\\");
  text = replace(backslash_run, text, [](const regex::Match&) { return std::string("\\"); });
  text = read_fractions(std::move(text), reader);
  text = replace(indexed_root, text, [&](const regex::Match& m) {
    return fmt::format(" căn bậc {} của {} ", read_latex_math(m[1], reader), read_latex_math(m[2], reader));
  });
  text = replace(square_root, text, read_group(" căn bậc hai của {} "));
  text = replace(text_command, text, keep_group);
  text = replace(font_command, text, keep_group);
  // The brackets after \left and \right say all there is to say.
  text = replace(sizing_command, text, [](const regex::Match&) { return std::string(" "); });
  text = replace(command_pattern(), text,
                 [](const regex::Match& m) { return fmt::format(" {} ", command_reading(m[1])); });
  text = replace_literal(text, "\\,", " ");
  text = replace_literal(text, "\\;", " ");
  text = replace_literal(text, "\\!", "");
  text = replace(braced_power, text, read_group(" mũ {} "));
  text = replace(power, text, read_group(" mũ {} "));
  text = replace(braced_index, text, read_group(" chỉ số {} "));
  text = replace(index, text, read_group(" chỉ số {} "));
  for (const auto& symbol : MATH_SYMBOLS) text = replace_literal(text, symbol.text, symbol.words);
  text = replace(coefficient_pattern(), text, [](const regex::Match&) { return std::string(" "); });
  text = replace(number, text, [&](const regex::Match& m) { return read_math_number(m[0], reader); });
  text = replace(single_letter, text, [](const regex::Match& m) {
    const char letter = m[1][0];
    return std::string(MATH_LETTER_NAMES[static_cast<std::size_t>((letter | 0x20) - 'a')]);
  });
  for (const auto& bracket : BRACKET_WORDS) text = replace_literal(text, bracket.text, bracket.words);
  return collapse_whitespace(text);
}

std::string read_stem(std::string_view text, const NumberReader& reader) {
  if (!needs_stem_pass(text)) return std::string(text);

  static const regex::Regex chemistry_command = compile_stem_regex("\\\\(?:ce|chem)\\{([^{}]+)\\}");
  // The opening of each delimited kind of mathematics, as `delimited_math` lists them.
  static constexpr std::array<std::string_view, 4> DELIMITED_MATH_OPENINGS = {"$$", "$", "\\(", "\\["};
  // A dollar sign directly before a digit is money ("$5"), never the end of mathematics.
  static const std::array<regex::Regex, 4> delimited_math = {
      compile_stem_regex("\\$\\$([^$]+)\\$\\$(?!\\d)", "math"),
      compile_stem_regex("\\$([^$]+)\\$(?!\\d)", "math"),
      compile_stem_regex("\\\\\\((.*?)\\\\\\)", "math"),
      compile_stem_regex("\\\\\\[(.*?)\\\\\\]", "math"),
  };
  static const regex::Regex fraction = compile_stem_regex("\\\\frac\\{[^{}]+\\}\\{[^{}]+\\}");
  static const regex::Regex root = compile_stem_regex("\\\\sqrt(?:\\[[^]]+\\])?\\{[^{}]+\\}");
  static const regex::Regex formula = compile_stem_regex(
      "(?<![\\p{L}\\p{N}_])(?=[A-Z][A-Za-z0-9()]*\\d)([A-Z][A-Za-z0-9()]*)([+\\-])?(?![\\p{L}\\p{N}_+\\-])");

  const auto read_whole = [&](const regex::Match& m) { return read_latex_math(m[0], reader); };

  // Each step runs only when the text holds what every one of its matches must hold.
  const auto holds = [](std::string_view text, std::string_view piece) {
    return text.find(piece) != std::string_view::npos;
  };
  std::string out = replace_literal(text, "\\\\", "\\");
  if (holds(out, "\\ce{") || holds(out, "\\chem{")) {
    out = replace(chemistry_command, out, [&](const regex::Match& m) { return read_chemistry(m[1], reader, false); });
  }
  for (std::size_t i = 0; i < delimited_math.size(); ++i) {
    if (!holds(out, DELIMITED_MATH_OPENINGS[i])) continue;
    out = replace(delimited_math[i], out, [&](const regex::Match& m) { return read_latex_math(m[1], reader); });
  }
  if (holds(out, "\\frac{")) out = replace(fraction, out, read_whole);
  if (holds(out, "\\sqrt")) out = replace(root, out, read_whole);
  if (holds_decimal_digit(out)) {
    out = replace_in_words(formula, out, LONGEST_FORMULA_WORD, may_hold_formula, [&](const regex::Match& m) {
      return read_chemistry(std::string(m[1]) + std::string(m[2]), reader, true);
    });
    out = join_measured_numbers(out, reader);
    out = replace(measure_pattern(), out, [&](const regex::Match& m) { return read_measure(m, reader); });
  }
  if (holds(out, "/")) {
    out = replace(composite_pattern(), out, [](const regex::Match& m) { return read_unit_ratio(m); });
  }
  // After the measures, so a unit keeps its reading («5 Ω» is "năm ôm", «5 m²» "năm mét bình phương").
  if (holds_greek_or_power(out)) out = read_greek_letters_and_powers(out, reader);
  return collapse_whitespace(out);
}

}  // namespace orvane::text
