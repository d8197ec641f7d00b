/*
 * Turns the Unicode number forms still left in a text into words or plain characters. The fixed
 * NUMBER_FORMS table drives both the character classes in the patterns and the byte scan that lets
 * a text with no form skip all the work. read_number_forms runs three passes in order: vulgar
 * fractions (a glued whole number makes a mixed number), then runs of Roman numeral characters,
 * then superscript and subscript runs folded to plain digits and signs. Before each pass it checks
 * again whether any form of that kind is left.
 */
#include "core/domain/text/number_forms.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "core/common/unicode.hpp"
#include "core/domain/text/numbers.hpp"
#include "core/domain/text/oov.hpp"
#include "core/domain/text/rule_support.hpp"
#include "core/domain/text/stem_math.hpp"

namespace orvane::text {
namespace {

using regex::Match;

// The fraction slash of a vulgar fraction's plain form ("1⁄2").
constexpr std::string_view FRACTION_SLASH = "\u2044";

bool digit_at(std::string_view text, std::size_t at) { return at < text.size() && is_ascii_digit(text[at]); }

std::string read_fraction_words(std::string_view fraction, Dialect dialect) {
  const FractionParts parts = vulgar_fraction_parts(fraction);
  // One over, before its denominator: «⅟8» is "một phần" and the 8 after it.
  if (parts.denominator.empty()) return fmt::format("{} phần", read_integer(parts.numerator, dialect));
  return read_fraction(parts.numerator, parts.denominator, dialect);
}

// The whole run is tried as one numeral first, so "ⅩⅡ" gives twelve. Only if that fails is each
// character read alone, so "ⅡⅡ" gives "hai hai".
std::string read_roman_run(std::string_view run, Dialect dialect) {
  if (auto value = read_roman_numeral_characters(run)) return read_signed_integer(std::int64_t{*value}, dialect);
  // No numeral as a whole (ⅡⅡ): each character its own number.
  std::string out;
  std::size_t pos = 0;
  while (pos < run.size()) {
    const std::size_t start = pos;
    // This moves pos past one code point. A character that is no numeral on its own adds no word.
    unicode::next_code_point(run, pos);
    const auto value = read_roman_numeral_characters(run.substr(start, pos - start));
    if (!value) continue;
    if (!out.empty()) out += ' ';
    out += read_signed_integer(std::int64_t{*value}, dialect);
  }
  return out;
}

}  // namespace

std::string number_form_class(NumberForm form) { return "[" + number_form_ranges(form) + "]"; }

std::string number_form_ranges(NumberForm form) {
  std::string out;
  for (const auto& [kind, ranges] : NUMBER_FORMS) {
    if (kind != form) continue;
    for (const auto& range : ranges) {
      // A last of 0 marks an unused slot of the four-slot array. For example, the subscript entry
      // yields "\x{2080}-\x{208e}\x{2090}-\x{209c}".
      if (range.last == 0) continue;
      out += fmt::format("\\x{{{:x}}}", static_cast<std::uint32_t>(range.first));
      if (range.last != range.first) out += fmt::format("-\\x{{{:x}}}", static_cast<std::uint32_t>(range.last));
    }
  }
  return out;
}

std::size_t find_number_form(std::string_view text, std::size_t from, std::optional<NumberForm> only) {
  // Found with a search per lead byte, which is far quicker than a look at every byte.
  std::size_t two_byte = text.find('\xC2', from);
  std::size_t three_byte = text.find('\xE2', from);
  // Every range lies in U+00B2..U+00BE or U+2070..U+2189, so each form begins with lead byte 0xC2
  // or 0xE2. In valid UTF-8 these bytes only ever begin a character. Two searches are merged by
  // always taking the nearer hit.
  while (two_byte != std::string_view::npos || three_byte != std::string_view::npos) {
    const std::size_t at = std::min(two_byte, three_byte);
    std::size_t pos = at;
    const NumberForm form = number_form(unicode::next_code_point(text, pos));
    if (form != NumberForm::none && (!only || form == *only)) return at;
    (at == two_byte ? two_byte : three_byte) = text.find(text[at], at + 1);
  }
  return std::string_view::npos;
}

bool holds_number_form(std::string_view text, std::optional<NumberForm> only) {
  return find_number_form(text, 0, only) != std::string_view::npos;
}

std::string fold_script(std::string_view run) {
  std::string folded = unicode::nfkc(run);
  // The superscript and subscript minus fold to the minus sign U+2212; the readers know "-".
  for (std::size_t at = folded.find("\u2212"); at != std::string::npos; at = folded.find("\u2212", at)) {
    // The minus sign U+2212 is three bytes in UTF-8, and "-" is one.
    folded.replace(at, 3, "-");
  }
  return folded;
}

FractionParts vulgar_fraction_parts(std::string_view fraction) {
  const std::string folded = unicode::nfkc(fraction);
  const std::size_t slash = folded.find(FRACTION_SLASH);
  if (slash == std::string::npos) return {folded, ""};
  return {folded.substr(0, slash), folded.substr(slash + FRACTION_SLASH.size())};
}

void read_number_forms(std::string& text, Dialect dialect) {
  // The static patterns are built only on the first call that finds a form.
  if (!holds_number_form(text)) return;
  static const std::string fractions = number_form_class(NumberForm::vulgar_fraction);
  static const std::string romans = number_form_class(NumberForm::roman_numeral);
  static const std::string scripts = fmt::format("(?:{}|{})+", number_form_class(NumberForm::superscript),
                                                 number_form_class(NumberForm::subscript));
  // A whole number glued before a fraction makes a mixed number: «2½» is two and a half.
  static const regex::Regex& fraction = rule(fmt::format("(?:(?<![\\p{{L}}\\p{{N}}_.,])(\\d+))?({})", fractions));
  static const regex::Regex& roman = rule(romans + "+");
  static const regex::Regex& script = rule(scripts);

  if (holds_number_form(text, NumberForm::vulgar_fraction)) {
    rewrite(text, fraction, [dialect](const Match& match) {
      const std::string words = read_fraction_words(match[2], dialect);
      // The padding spaces keep the words from gluing to their neighbours. For example, "3½"
      // becomes " ba và một phần hai ".
      if (!match.matched(1)) return fmt::format(" {} ", words);
      return fmt::format(" {} và {} ", read_integer(match[1], dialect), words);
    });
  }
  if (holds_number_form(text, NumberForm::roman_numeral)) {
    rewrite(text, roman, [dialect](const Match& match) { return fmt::format(" {} ", read_roman_run(match[0], dialect)); });
  }
  // The earlier passes may have consumed every form, and then the script pattern is never run.
  if (!holds_number_form(text)) return;
  rewrite(text, script, [](const Match& match) {
    std::string digits;
    for (const char c : fold_script(match[0])) {
      // Letters folded from a script run, such as n from ⁿ, are read by their mathematical names.
      if (is_ascii_letter(c)) {
        digits += fmt::format(" {} ", math_letter_name(c));
      } else {
        digits += c;
      }
    }
    // Apart from the digits around it, whose number it is not part of.
    if (match.begin() > 0 && is_ascii_digit(match.subject[match.begin() - 1])) digits.insert(0, " ");
    if (digit_at(match.subject, match.end())) digits += ' ';
    return digits;
  });
}

}  // namespace orvane::text
