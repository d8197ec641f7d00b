#pragma once
// User lexicons (one "key = reading" rule a line, checked line by line with Vietnamese
// warnings) and the ready-made sample texts that clients show first.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/text/frontend.hpp"

namespace orvane::text {

struct LexiconEntry {
  std::string key;    // trimmed
  std::string value;  // trimmed
  std::uint64_t line = 0;  // 1-based line of the text
};

struct LexiconParse {
  std::vector<LexiconEntry> entries;  // in line order
  std::vector<std::string> warnings;  // in line order, one per suspicious line
};

// Reads a lexicon text line by line; never fails. Lines without "=" or with an empty side
// are dropped with a warning; duplicate keys and readings that read badly stay, with one.
LexiconParse parse_lexicon(std::string_view text);

// The entries as a map ordered by key; of a key given twice the later line wins.
TextMap lexicon_to_map(const LexiconParse& parse);

struct SamplePreset {
  std::string id;
  std::string label;
  std::string text;
  bool is_default = false;

  static SamplePreset create(std::string_view id, std::string_view label, std::string_view text);
};

// The sample texts for a client kind (trimmed, ASCII lower-cased; an unknown kind gets the
// general list); the first of the list is the default.
std::vector<SamplePreset> sample_presets(std::string_view kind);

}  // namespace orvane::text
