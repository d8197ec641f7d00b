#include "core/domain/text/stem_math.hpp"
#include "core/domain/text/clean.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/common/unicode.hpp"
#include "core/domain/text/number_forms.hpp"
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
  return trigger || holds_greek_or_number_form(text);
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

// Every match of a pattern whose every match holds a number form of the kind given, searched
// for only near each such character: these are few, and the pattern does not run over the
// long stretches of text between them. A match is looked for from `REACH` bytes before the
// character to the end of the word `REACH` bytes after it; one reaching farther is missed. A
// search that gives up leaves the rest of the text as it was.
std::string replace_around(NumberForm form, const regex::Regex& pattern, std::string_view text,
                           const regex::Replacer& replacer) {
  constexpr std::size_t REACH = 64;
  const auto at_boundary = [&](std::size_t pos) {
    return pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
  };
  std::string out;
  std::size_t at = 0;  // the text before this is in `out`
  for (std::size_t found = find_number_form(text, 0, form); found != std::string_view::npos;
       found = find_number_form(text, at, form)) {
    std::size_t from = found > at + REACH ? found - REACH : at;
    while (!at_boundary(from)) --from;
    std::size_t end = std::min(text.size(), found + REACH);
    while (end < text.size() && text[end] != ' ') ++end;
    const regex::SearchResult result = pattern.search(text.substr(0, end), from);
    if (result.outcome == regex::Outcome::gave_up) break;
    if (result.outcome == regex::Outcome::not_found) {
      // Nothing here: on past this character.
      std::size_t next = found + 1;
      while (!at_boundary(next)) ++next;
      out += text.substr(at, next - at);
      at = next;
      continue;
    }
    out += text.substr(at, result.match->begin() - at);
    out += replacer(*result.match);
    at = result.match->end();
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

// A run of superscripts or subscripts, for the patterns.
const std::string& superscripts() {
  static const std::string run = number_form_class(NumberForm::superscript) + "+";
  return run;
}
const std::string& subscripts() {
  static const std::string run = number_form_class(NumberForm::subscript) + "+";
  return run;
}

// The Greek letters of the command table, each with the power or index that may follow it.
const regex::Regex& greek_letter_pattern() {
  static const regex::Regex pattern = [] {
    std::string letters;
    for (const auto& command : MATH_COMMANDS) letters += command.letter;
    return compile_stem_regex(fmt::format("([{}])({}|{})?", letters, superscripts(), subscripts()));
  }();
  return pattern;
}

// " mũ …" or " chỉ số …" for a run of superscripts or subscripts, read as mathematics
// («⁻³» is "mũ trừ ba», «ⁿ⁺¹» "mũ en cộng một").
std::string script_reading(std::string_view run, const NumberReader& reader) {
  std::size_t pos = 0;
  const bool power = number_form(unicode::next_code_point(run, pos)) == NumberForm::superscript;
  const std::string folded = fold_script(run);
  const bool digits = std::ranges::all_of(folded, [](char c) { return c >= '0' && c <= '9'; });
  return fmt::format(" {} {} ", power ? "mũ" : "chỉ số", digits ? reader(folded) : read_latex_math(folded, reader));
}

// The readings of the units, longest first, for the patterns: a unit that a phrase of its own
// has read («m/s» is "mét trên giây") may still be followed by its power.
const std::string& unit_reading_alternation() {
  static const std::string alternation = [] {
    std::vector<std::string_view> readings;
    for (const auto& unit : UNITS) readings.push_back(unit.reading);
    std::ranges::stable_sort(readings, [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    std::string out;
    for (const auto reading : readings) out += (out.empty() ? "" : "|") + regex::escape(reading);
    return out;
  }();
  return alternation;
}

// Superscripts and subscripts in running text, after the measures, so a unit keeps its
// reading («5 Ω» is "năm ôm", «5 m²» "năm mét bình phương"):
// - a chemical formula with its charge in superscripts: «Fe³⁺», «SO₄²⁻» (the clean-up has
//   made digits of the subscripts of formulas);
// - a Greek letter, read by its name and set apart from the letters it is glued to («πr²» is
//   "pi r²»), with its power or index;
// - a power after an ASCII word, a number, a bracket of mathematics or a unit's reading: a
//   unit's "bình phương" or "lập phương" («km²», «mét trên giây²»), other powers with "mũ"
//   («m⁴»), a lone letter's maths name with "mũ" («r²» is "e rờ mũ hai»), a bracket read as
//   mathematics («(x+1)²»), and "mũ" after anything else, which later steps read («10⁻³» is
//   "10 mũ trừ ba»; a unit after the number is read too: «10⁹ Hz»);
// - an index after a lone letter: «x₁» is "ích chỉ số một".
// A script after another word of Vietnamese letters («Nội²», a note) is none of these:
// `read_number_forms` reads its digits.
std::string read_scripts_and_greek_letters(std::string_view text, const NumberReader& reader) {
  // A plus or minus before or after a power or an index joins two terms of mathematics:
  // «x₁ + x₂», «a² - 1», «2ab + b²», and so does a times sign before a power («6·10²³»). An
  // equals sign is left to the equation's reading, which reads the signs of the whole clause.
  static const std::string sign_before = "(?:(?<=[\\p{L}\\p{N})])\\s*([+\\-\\x{2212}×·])\\s*)?";
  static const std::string sign_after = "(?:\\s*([+\\-\\x{2212}])(?=\\s*[\\p{L}\\p{N}(]))?";
  // Groups: 1 sign before; the base, one of 2 an ASCII word, 3 a number, 4 a bracket, 5 a
  // unit's reading (a phrase may have set it apart from its power); 6 the power; 7 and 8 a
  // unit and its power after the power; 9 sign after.
  static const regex::Regex power = compile_stem_regex(fmt::format(
      "{}(?:(?<![\\p{{L}}_])([A-Za-z]+)|(?<![\\p{{L}}\\p{{N}}_.,])(\\d+(?:[.,]\\d+)?)|"
      "(\\([A-Za-z0-9 +\\-*/.,=^]+\\))|(?<![\\p{{L}}\\p{{N}}_])({})\\s?)({})(?![\\p{{L}}\\p{{N}}_])(?:\\s+{})?{}",
      sign_before, unit_reading_alternation(), superscripts(), unit_with_power(), sign_after));
  static const regex::Regex index = compile_stem_regex(fmt::format(
      "{}(?<![\\p{{L}}_])([A-Za-z])({})(?![\\p{{L}}\\p{{N}}_]){}", sign_before, subscripts(), sign_after));
  const auto sign_words = [](const regex::Match& m, std::size_t group) -> std::string_view {
    if (!m.matched(group)) return "";
    const std::string_view sign = m[group] == "\u2212" ? "-" : m[group];
    return std::ranges::find(MATH_SYMBOLS, sign, &MathReplacement::text)->words;
  };

  const bool charge = text.find("⁺") != std::string_view::npos || text.find("⁻") != std::string_view::npos;
  std::string out = charge ? read_charged_formulas(text, reader) : std::string(text);
  out = replace(greek_letter_pattern(), out, [&](const regex::Match& m) {
    const std::string_view reading = std::ranges::find(MATH_COMMANDS, m[1], &MathCommand::letter)->reading;
    return fmt::format(" {}{} ", reading, m.matched(2) ? script_reading(m[2], reader) : "");
  });
  out = replace_around(NumberForm::superscript, power, out, [&](const regex::Match& m) {
    const std::string folded = fold_script(m[6]);
    const bool square_or_cube = folded == "2" || folded == "3";
    const std::string words = script_reading(m[6], reader);
    std::string base;  // the base with its power
    if (m.matched(3)) {
      base = fmt::format("{}{}", m[3], words);  // the number is read later
    } else if (m.matched(4)) {
      base = fmt::format(" {}{}", read_latex_math(m[4], reader), words);
    } else if (m.matched(5)) {
      base = fmt::format(" {}{}", m[5], square_or_cube ? std::string(unit_power_words(folded)) : words);
    } else if (auto unit = lookup_unit_reading(m[2])) {
      base = square_or_cube ? " " + unit_phrase(m[2], folded) : fmt::format(" {}{}", *unit, words);
    } else {
      base = fmt::format(" {}{}", m[2].size() == 1 ? math_letter_name(m[2][0]) : m[2], words);
    }
    // A unit after a number is the number's («10⁹ Hz»); after anything else it stays as written.
    const std::size_t written_end = m.matched(9) ? m.groups[9].begin : m.end();
    const std::string unit = m.matched(3) && m.matched(7)
                                 ? " " + unit_phrase(m[7], m[8])
                                 : std::string(m.subject.substr(m.groups[6].end, written_end - m.groups[6].end));
    return fmt::format("{}{}{}{}", sign_words(m, 1), base, unit, sign_words(m, 9));
  });
  if (!holds_number_form(out, NumberForm::subscript)) return out;
  return replace_around(NumberForm::subscript, index, out, [&](const regex::Match& m) {
    return fmt::format("{} {}{}{}", sign_words(m, 1), math_letter_name(m[2][0]), script_reading(m[3], reader),
                       sign_words(m, 4));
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

std::string_view math_letter_name(char letter) {
  return MATH_LETTER_NAMES[static_cast<std::size_t>((letter | 0x20) - 'a')];
}

bool holds_greek_or_number_form(std::string_view text) {
  // Greek letters begin with 0xCE or 0xCF.
  return text.find('\xCE') != std::string_view::npos || text.find('\xCF') != std::string_view::npos ||
         holds_number_form(text);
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
  text = replace(single_letter, text, [](const regex::Match& m) { return std::string(math_letter_name(m[1][0])); });
  for (const auto& bracket : BRACKET_WORDS) text = replace_literal(text, bracket.text, bracket.words);
  return collapse_whitespace(text);
}

std::string read_stem(std::string_view text, const NumberReader& reader) {
  if (!needs_stem_pass(text)) return std::string(text);

  static const regex::Regex chemistry_command = compile_stem_regex("\\\\(?:ce|chem)\\{([^{}]+)\\}");
  // The opening of each delimited kind of mathematics, as `delimited_math` lists them.
  static constexpr std::array<std::string_view, 4> DELIMITED_MATH_OPENINGS = {"$$", "$", "\\(", "\\["};
  // A dollar sign directly before a digit is money ("$5"), never the end of mathematics, and
  // one directly after a digit is an amount's ("20$ và 30$"), never its start.
  static const std::array<regex::Regex, 4> delimited_math = {
      compile_stem_regex("\\$\\$([^$]+)\\$\\$(?!\\d)", "math"),
      compile_stem_regex("(?<!\\d)\\$([^$]+)\\$(?!\\d)", "math"),
      compile_stem_regex("\\\\\\((.*?)\\\\\\)", "math"),
      compile_stem_regex("\\\\\\[(.*?)\\\\\\]", "math"),
  };
  static const regex::Regex fraction = compile_stem_regex("\\\\frac\\{[^{}]+\\}\\{[^{}]+\\}");
  static const regex::Regex root = compile_stem_regex("\\\\sqrt(?:\\[[^]]+\\])?\\{[^{}]+\\}");
  // A formula with a charge in superscripts («NH4⁺») is read with its charge, later.
  static const regex::Regex formula = compile_stem_regex(
      "(?<![\\p{L}\\p{N}_])(?=[A-Z][A-Za-z0-9()]*\\d)([A-Z][A-Za-z0-9()]*)([+\\-])?(?![\\p{L}\\p{N}_+\\-⁺⁻])");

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
  // A vulgar fraction before a unit is a measured number too («½ kg»).
  if (holds_decimal_digit(out) || holds_number_form(out)) {
    // A word in capitals that is no compound is read as a formula only where the text speaks of
    // chemistry: «PS3» is a games console.
    std::optional<bool> chemistry;
    out = replace_in_words(formula, out, LONGEST_FORMULA_WORD, may_hold_formula, [&](const regex::Match& m) {
      // Closing brackets the formula did not open close the text around it: «(H2O)».
      std::string_view written = m[1];
      while (written.ends_with(')') && std::ranges::count(written, ')') > std::ranges::count(written, '(')) {
        written.remove_suffix(1);
      }
      const std::string_view closing = m[1].substr(written.size());
      if (m[2].empty() ? !reads_as_compound(written) : !reads_as_ion(written)) {
        if (!chemistry) chemistry = speaks_of_chemistry(text);
        if (!*chemistry) return std::string(m[0]);
      }
      const std::string formula = fmt::format("{}{}", written, m[2]);
      const std::string words = read_chemistry(formula, reader, true);
      return words == formula ? std::string(m[0]) : fmt::format("{}{}", words, closing);
    });
    out = join_measured_numbers(out, reader);
    out = replace(measure_pattern(), out, [&](const regex::Match& m) {
      // The second of two numbers joined by a slash that the fraction join left is a season's
      // year («2025/26 V.League»), no measure.
      const bool after_slash = m.begin() > 1 && m.subject[m.begin() - 1] == '/' &&
                               m.subject[m.begin() - 2] >= '0' && m.subject[m.begin() - 2] <= '9';
      return after_slash ? std::string(m[0]) : read_measure(m, reader);
    });
  }
  if (holds(out, "/")) {
    out = replace(composite_pattern(), out, [](const regex::Match& m) { return read_unit_ratio(m); });
  }
  // After the measures, so a unit keeps its reading («5 Ω» is "năm ôm", «5 m²» "năm mét bình phương").
  if (holds_greek_or_number_form(out)) out = read_scripts_and_greek_letters(out, reader);
  return collapse_whitespace(out);
}

}  // namespace orvane::text
