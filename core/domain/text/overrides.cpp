#include "core/domain/text/overrides.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/common/regex.hpp"
#include "core/common/unicode.hpp"
#include "core/domain/text/clean.hpp"
#include "core/domain/text/resources.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {
namespace {

// Readings by lower-cased key; of two keys equal after lower-casing the later one wins.
using LowerLookup = std::unordered_map<std::string, std::string>;

// The reading of a match, set apart by a blank from a word character that touches the match
// on either side, so that it never fuses with it: "ák8s" reads "á ca tám ét".
std::string set_apart(std::string reading, const regex::Match& match) {
  const std::string_view subject = match.subject;
  if (match.begin() > 0 && is_word_character(code_point_before(subject, match.begin()))) reading.insert(0, " ");
  if (std::size_t after = match.end(); after < subject.size()) {
    if (is_word_character(unicode::next_code_point(subject, after))) reading += ' ';
  }
  return reading;
}

// Replaces each match found in its lower-cased form in `lookup`; a match without a reading
// stays as written. A pattern that gives up leaves the text unchanged.
std::string replace_from_lookup(const regex::Regex& pattern, std::string_view text, const LowerLookup& lookup) {
  auto replaced = regex::replace_all(pattern, text, [&](const regex::Match& match) {
    auto found = lookup.find(unicode::to_lower(match[0]));
    return found != lookup.end() ? set_apart(found->second, match) : std::string(match[0]);
  });
  return std::move(replaced.text);
}

}  // namespace

std::string apply_custom_readings(std::string_view text, const std::optional<TextMap>& custom_readings) {
  if (!custom_readings || custom_readings->empty()) return std::string(text);

  std::vector<std::pair<std::size_t, std::string_view>> keys;  // (characters, key)
  LowerLookup lookup;
  for (const auto& [key, reading] : *custom_readings) {
    if (key.empty()) continue;  // names no text; as a pattern it would match everywhere
    keys.emplace_back(unicode::char_count(key), key);
    lookup.insert_or_assign(unicode::to_lower(key), reading);
  }
  if (keys.empty()) return std::string(text);
  // Longest key first, so the alternation tries it first at every position.
  std::ranges::sort(keys, [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });

  std::string alternatives;
  for (const auto& [length, key] : keys) {
    if (!alternatives.empty()) alternatives += '|';
    alternatives += regex::escape(key);
  }
  auto pattern = regex::Regex::compile(fmt::format("(?<![\\p{{L}}\\p{{N}}_])({})(?![\\p{{L}}\\p{{N}}_])", alternatives),
                                       regex::Flags{.caseless = true});
  if (!pattern) return std::string(text);
  return replace_from_lookup(*pattern, text, lookup);
}

const TextMap& builtin_overrides() {
  static const TextMap table = [] {
    try {
      return nlohmann::json::parse(resource("overrides_vi.json")).get<TextMap>();
    } catch (const nlohmann::json::exception&) {
      std::fputs("overrides_vi.json không hợp lệ\n", stderr);
      std::fflush(stderr);
      std::abort();
    }
  }();
  return table;
}

bool holds_non_letter(std::string_view key) {
  for (char32_t cp : unicode::to_u32(key)) {
    if (!is_letter(cp)) return true;
  }
  return false;
}

std::vector<PhrasePair> collect_phrase_overrides(const TextMap& readings) {
  std::vector<PhrasePair> pairs;
  for (const auto& [key, reading] : readings) {
    if (!holds_non_letter(key)) continue;
    PhrasePair pair{clean_text(key), clean_text(reading)};
    // A key of blanks only cleans to nothing; as a pattern it would match everywhere.
    if (pair.key.empty()) continue;
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

bool override_key_in_text(const PhrasePair& pair, std::string_view lower_text) {
  return lower_text.find(unicode::to_lower(pair.key)) != std::string_view::npos;
}

void retain_overrides_in_text(std::vector<PhrasePair>& pairs, std::string_view lower_text) {
  std::erase_if(pairs, [&](const PhrasePair& pair) { return !override_key_in_text(pair, lower_text); });
}

std::string apply_phrase_overrides(std::string_view text, const TextMap& readings) {
  auto pairs = collect_phrase_overrides(readings);
  if (pairs.empty()) return std::string(text);
  retain_overrides_in_text(pairs, unicode::to_lower(text));
  if (pairs.empty()) return std::string(text);
  std::ranges::stable_sort(pairs, [](const PhrasePair& a, const PhrasePair& b) {
    return unicode::char_count(a.key) > unicode::char_count(b.key);
  });

  std::string alternatives;
  LowerLookup lookup;
  for (const auto& pair : pairs) {
    if (!alternatives.empty()) alternatives += '|';
    alternatives += fmt::format("(?<![A-Za-z0-9])(?:{})(?![A-Za-z0-9])", regex::escape(pair.key));
    lookup.insert_or_assign(unicode::to_lower(pair.key), pair.reading);
  }
  auto pattern = regex::Regex::compile(alternatives, regex::Flags{.caseless = true});
  if (!pattern) return std::string(text);
  return replace_from_lookup(*pattern, text, lookup);
}

}  // namespace orvane::text
