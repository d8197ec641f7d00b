#pragma once
// The Vietnamese syllable: parsing a written word into onset, medial, nucleus, coda and
// tone with their vocabulary labels, and writing a syllable back from its parts with the
// tone mark on the vowel that carries it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/common/error.hpp"

namespace orvane::text {

// The order is that of the vocabulary's tone list, so a tone's value is its id.
enum class Tone : std::uint8_t { NGANG = 0, HUYEN = 1, SAC = 2, HOI = 3, NGA = 4, NANG = 5 };

// "NGANG", "HUYEN", ... : the tone's vocabulary label.
std::string_view tone_label(Tone tone);

enum class TokenOrigin : std::uint8_t { parsed = 0, fallback = 2 };

// One written word as the front end hands it to the encoder.
struct SyllableToken {
  std::string text;        // the word as passed in
  std::string normalized;  // cleaned and lower-cased, punctuation included
  std::optional<std::string> onset_text;
  std::optional<std::string> medial_text;
  std::string nucleus_text;  // toneless; the whole word for a fallback token
  std::optional<std::string> coda_text;
  std::optional<std::string> tone_letter;  // base letter that carried the tone mark
  std::string onset;
  std::string medial;
  std::string nucleus;
  std::string coda;
  Tone tone = Tone::NGANG;
  std::optional<std::string> punctuation;
  // Of `punctuation`, the bytes at its start that stood before the word (the marks before a
  // text's first word) and those at its end that open the next word («(», «"» after a blank):
  // subtitles show them before the word they belong to. The reading never looks at them.
  std::size_t leading_marks = 0;
  std::size_t opening_marks = 0;
  float score = 1.0f;
  bool phrase_end = false;
  bool sentence_end = false;
  // One of the later tokens of a written word whose reading gave several: the timed units
  // join it to the token before it, so the word is timed (and shown) once.
  bool continues_word = false;
  TokenOrigin origin = TokenOrigin::parsed;

  bool operator==(const SyllableToken&) const = default;
};

// Alphabetic, general category Nd, Nl or No, or "_": what a word is made of.
bool is_word_character(char32_t cp);

// Byte range of the core of a word: from its first word character to the end of its last;
// (size, size) for a word without any.
std::pair<std::size_t, std::size_t> word_core_bounds(std::string_view text);

Result<SyllableToken> parse_syllable(std::string_view word);

struct ToneSplit {
  std::string base;  // the syllable without its tone mark, composed
  Tone tone = Tone::NGANG;
  std::optional<std::string> tone_letter;
};
Result<ToneSplit> extract_tone(std::string_view syllable);

struct VowelGroup {
  std::string nucleus_text;
  std::string medial;  // "NONE" or "W"
  std::optional<std::string> medial_text;
  std::string nucleus;
};
Result<VowelGroup> parse_vowel_group(std::string_view vowels, bool after_qu);

// Written form (lower-case, toneless) to label; none for a form without a label.
std::optional<std::string_view> onset_label(std::string_view written);
std::optional<std::string_view> coda_label(std::string_view written);
std::optional<std::string_view> nucleus_label(std::string_view written);
// The written nucleus itself when it is one of the 21 nucleus forms, else empty.
std::string nucleus_text_of(std::string_view written);

struct GlideSplit {
  std::string_view glide;
  std::string_view rest;
};
std::optional<GlideSplit> split_medial_glide(std::string_view cluster);

bool medial_accepts_nucleus(std::string_view medial, std::string_view nucleus);

// The text in lower case, as `unicode::to_lower` gives it; a text of ASCII characters and
// Vietnamese letters, nearly every text the front end reads, is lower-cased by a table.
std::string lower_case(std::string_view text);

// The nucleus with the tone's mark on the vowel that carries it.
std::string apply_tone_mark(std::string_view nucleus, Tone tone);

std::string compose_syllable(std::optional<std::string_view> onset,
                             std::optional<std::string_view> medial, std::string_view nucleus,
                             std::optional<std::string_view> coda, Tone tone);

// The word written again from its parsed parts, in the word's case pattern; none when the
// word is not a syllable. Punctuation cut off in parsing is not written back.
std::optional<std::string> respell_syllable(std::string_view word);

}  // namespace orvane::text
