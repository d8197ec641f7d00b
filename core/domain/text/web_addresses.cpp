#include "core/domain/text/web_addresses.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/common/unicode.hpp"
#include "core/domain/text/oov.hpp"
#include "core/domain/text/rule_support.hpp"

namespace orvane::text {
namespace {

using regex::Match;
using regex::Regex;

// The top-level domains that make a dotted name an address without a scheme or www.
// Not «co» nor «me», Vietnamese words that a stop with no blank after it may put there.
constexpr std::array<std::string_view, 16> TOP_LEVEL_DOMAINS = {
    "vn", "com", "net", "org", "edu", "gov", "info", "io", "biz", "asia", "tv", "app", "dev", "uk", "us", "xyz"};

bool is_top_level_domain(std::string_view label) {
  return label.size() <= 4 && is_one_of(unicode::ascii_lower(label), TOP_LEVEL_DOMAINS);
}

// Whether an address may stand in the text: a scheme, a www, or a dot between a letter or
// digit and a top-level domain's letters that no letter follows.
bool may_hold_address(std::string_view text) {
  if (text.find("://") != std::string_view::npos) return true;
  for (std::size_t at = text.find('.'); at != std::string_view::npos; at = text.find('.', at + 1)) {
    if (at == 0 || !(is_ascii_letter(text[at - 1]) || is_ascii_digit(text[at - 1]))) continue;
    std::size_t end = at + 1;
    while (end < text.size() && is_ascii_letter(text[end])) ++end;
    if (end > at + 1 && (end == text.size() || !letter_byte_at(text, end)) &&
        is_top_level_domain(text.substr(at + 1, end - at - 1))) {
      return true;
    }
    if (at >= 3 && (text[at - 3] | 0x20) == 'w' && (text[at - 2] | 0x20) == 'w' && (text[at - 1] | 0x20) == 'w') {
      return true;
    }
  }
  return false;
}

// A label as it is typed: one that the tables read as the words an abbreviation stands for
// is spelled («bhxh» is "bê hát ích hát", not "bảo hiểm xã hội"); another stays as written
// for the word reader («vnexpress», «hanoi», «gov»).
std::string read_label(std::string_view label, const TextFrontend& frontend) {
  if (!std::ranges::all_of(label, is_ascii_letter)) return std::string(label);
  if (!expands_abbreviation(label, read_word(label, frontend))) return std::string(label);
  return spell_letters(label);
}

// The path's words: its hyphens and low lines are blanks, its dots "chấm".
void append_path_word(std::string& out, std::string_view word) {
  for (const char c : word) {
    if (c == '-' || c == '_') {
      out += ' ';
    } else if (c == '.') {
      out += " chấm ";
    } else {
      out += c;
    }
  }
}

}  // namespace

bool expands_abbreviation(std::string_view label, std::string_view reading) {
  return reading != label && std::ranges::all_of(label, is_ascii_letter) &&
         static_cast<std::size_t>(std::ranges::count(reading, ' ')) + 1 == label.size();
}

void read_web_addresses(std::string& text, const TextFrontend& frontend) {
  if (!may_hold_address(text)) return;
  // A label: letters and digits, hyphens inside. A port's digits after a colon. A path:
  // slashes with words of letters, digits, hyphens, low lines and dots between them; a mark
  // that ends the sentence is no part of it.
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_.@/:-])(?<scheme>(?i:https?)://)?)"
      R"((?<name>[\p{L}\p{N}](?:[\p{L}\p{N}-]*[\p{L}\p{N}])?(?:\.[\p{L}\p{N}](?:[\p{L}\p{N}-]*[\p{L}\p{N}])?)+))"
      R"((?::(?<port>[0-9]{1,5}))?(?<path>(?:/(?:[\p{L}\p{N}_-]|\.(?=[\p{L}\p{N}_]))*)*))"
      R"((?![\p{L}\p{N}_@-]|\.[\p{L}\p{N}]))");
  rewrite(text, pattern, [&frontend](const Match& match) {
    const std::string_view name = match.named("name");
    const std::vector<std::string_view> labels = split_at(name, '.');
    const bool www = unicode::ascii_lower(labels.front()) == "www";
    if (match.named("scheme").empty() && !www && !is_top_level_domain(labels.back())) return std::string(match[0]);
    std::string out =
        read_pieces(labels, " chấm ", [&frontend](std::string_view label) { return read_label(label, frontend); });
    if (const std::string_view port = match.named("port"); !port.empty()) {
      out += " hai chấm " + join_digit_words(port);
    }
    for (const std::string_view word : split_at(match.named("path"), '/')) {
      if (word.empty()) continue;
      out += " gạch chéo ";
      append_path_word(out, word);
    }
    return out;
  });
}

}  // namespace orvane::text
