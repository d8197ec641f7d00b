#pragma once
// The front-end records: the dialect of number words and the TextFrontend through which
// every caller turns text into syllable tokens.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error.hpp"

namespace orvane::text {

using TextMap = std::map<std::string, std::string>;  // ordered by key, byte-wise

enum class Dialect : std::uint8_t { north = 0, central = 1, south = 2 };

// Exactly "north", "central" or "south"; else "dialect phải là north, central hoặc south".
Result<Dialect> parse_dialect(std::string_view text);

struct SyllableToken;  // syllable.hpp

// The most tokens that one word read through the out-of-vocabulary path may become, at
// every depth of its reading together; further tokens are dropped.
inline constexpr std::size_t MAX_TOKENS_PER_OOV_WORD = 128;

struct TextFrontend {
  std::optional<TextMap> custom_readings;
  TextMap readings;        // case-kept keys
  TextMap readings_lower;  // lower-cased keys
  Dialect dialect = Dialect::north;
  bool respell_syllables = true;
  bool read_english_words = true;
  bool read_roman_numerals = true;
  bool read_stem_notation = true;
  bool resolve_oov = false;

  // Builds the reading maps from the built-in phrase table and the user maps; the first
  // map wins over the second, both over the built-in table.
  static TextFrontend create(Dialect dialect, const std::optional<TextMap>& first = std::nullopt,
                             const std::optional<TextMap>& second = std::nullopt);

  // The reading of a text, what the tokeniser cuts: custom readings, then the normaliser.
  std::string read(std::string_view text) const;
  // The whole front end on one text: `tokenize` of its reading. Never fails; an empty text
  // gives no tokens.
  std::vector<SyllableToken> process(std::string_view text) const;
  // Cuts a normalised text into words and marks; every word gives at least one token, and
  // marks join the token before them (those before the first word join the first word).
  // `depth` counts how often a word's out-of-vocabulary reading has been read again.
  std::vector<SyllableToken> tokenize(std::string_view normalized, unsigned depth) const;
  // The share of chunk `index` of one reading cut at blanks into `chunks`: the tokens of all
  // chunks, joined, are those of the whole reading. Where tokenising a chunk alone would
  // differ, the marks before a chunk's first word (an opening bracket or quote after a cut)
  // join the last token of the chunks before it, as in the whole reading. A chunk without
  // words has no tokens.
  std::vector<SyllableToken> tokenize_chunk(std::span<const std::string> chunks, std::size_t index) const;
};

// The token of a word without a reading: the word itself as its nucleus, labels NONE, NONE,
// A, NONE, tone NGANG, score 0.
SyllableToken make_fallback_token(std::string_view word);

}  // namespace orvane::text
