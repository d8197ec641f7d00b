#pragma once
// Phrase overrides: the caller's custom readings, the built-in phrase table and the
// normaliser's phrase step, each replacing written phrases by fixed readings.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/text/frontend.hpp"

namespace orvane::text {

// Replaces every whole-word, case-insensitive occurrence of a key by its reading, on the
// text exactly as given; the longest key wins at a position. Without a map, or with an
// empty one, the text comes back unchanged. Keys match literally; an empty key matches
// nothing.
std::string apply_custom_readings(std::string_view text, const std::optional<TextMap>& custom_readings);

// The built-in phrase table (overrides_vi.json), parsed once per process.
const TextMap& builtin_overrides();

// True when the key holds a character that is no letter (`is_letter`, clean.hpp). Such
// keys are phrases, replaced by the phrase step.
bool holds_non_letter(std::string_view key);

// A key and its reading, both cleaned.
struct PhrasePair {
  std::string key;
  std::string reading;
};

// The entries of `readings` whose key holds a non-letter, key and reading cleaned. A key
// that cleans to nothing names no text and is left out.
std::vector<PhrasePair> collect_phrase_overrides(const TextMap& readings);
// True when the lower-cased key occurs in the lower-cased text.
bool override_key_in_text(const PhrasePair& pair, std::string_view lower_text);
// Keeps, in order, the pairs whose key occurs in the lower-cased text.
void retain_overrides_in_text(std::vector<PhrasePair>& pairs, std::string_view lower_text);

// The normaliser's phrase step on a cleaned text: every phrase key of `readings` found in
// the text, bounded only by ASCII letters and digits, case-insensitive, longest key first.
// A pattern that cannot be built or searched leaves the text unchanged.
std::string apply_phrase_overrides(std::string_view text, const TextMap& readings);

}  // namespace orvane::text
