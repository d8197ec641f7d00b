#include "core/domain/text/frontend.hpp"

#include <algorithm>
#include <utility>

#include "core/common/unicode.hpp"
#include "core/domain/text/clean.hpp"
#include "core/domain/text/normalizer.hpp"
#include "core/domain/text/oov.hpp"
#include "core/domain/text/overrides.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {
namespace {

// A reading that leads back to unreadable words is read again at most this deep.
constexpr unsigned MAX_OOV_DEPTH = 8;

// The two reading maps of the built-in phrase table, sorted once per process.
struct BuiltinReadings {
  TextMap readings;
  TextMap readings_lower;
};

const BuiltinReadings& builtin_readings() {
  static const BuiltinReadings built = [] {
    BuiltinReadings maps;
    for (const auto& [key, reading] : builtin_overrides()) {
      maps.readings_lower.insert_or_assign(unicode::to_lower(key), reading);
      if (key.empty() || holds_non_letter(key)) maps.readings.insert_or_assign(key, reading);
    }
    return maps;
  }();
  return built;
}

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void add_user_readings(TextFrontend& frontend, const std::optional<TextMap>& user) {
  if (!user) return;
  for (const auto& [key, reading] : *user) {
    frontend.readings.insert_or_assign(key, reading);
    if (is_ascii(key)) frontend.readings_lower.insert_or_assign(unicode::ascii_lower(key), reading);
  }
}

// What the tokeniser may still make of one word read through the out-of-vocabulary path,
// at every depth together. A custom reading that spells into more unreadable words could
// otherwise grow one word into an exponential number of tokens.
struct OovBudget {
  std::size_t tokens_left = MAX_TOKENS_PER_OOV_WORD;
};

bool is_white_space_char(char32_t cp) {
  return cp < 0x80 ? (cp == ' ' || (cp >= 0x09 && cp <= 0x0D)) : unicode::is_white_space(cp);
}

bool is_word_char(char32_t cp) {
  if (cp < 0x80) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_';
  }
  return is_word_character(cp);
}

void attach_punctuation(SyllableToken& token, std::string_view mark) {
  if (token.punctuation) {
    *token.punctuation += mark;
  } else {
    token.punctuation = std::string(mark);
  }
  if (mark == "." || mark == "!" || mark == "?") {
    token.phrase_end = true;
    token.sentence_end = true;
  } else if (mark == "," || mark == ";" || mark == ":") {
    token.phrase_end = true;
    token.sentence_end = false;
  }
}

std::vector<SyllableToken> tokenize_within(const TextFrontend& frontend, std::string_view text, unsigned depth,
                                           OovBudget* budget);

// The tokens of one word. `budget` is that of the word being read through the
// out-of-vocabulary path one level up, or null at the level where the reading starts.
std::vector<SyllableToken> read_word_piece(const TextFrontend& frontend, std::string_view word, unsigned depth,
                                           OovBudget* budget) {
  // A token made here (not passed up from a deeper level) spends one of the budget.
  auto made = [budget](SyllableToken token) {
    std::vector<SyllableToken> tokens;
    if (budget != nullptr) {
      if (budget->tokens_left == 0) return tokens;
      --budget->tokens_left;
    }
    tokens.push_back(std::move(token));
    return tokens;
  };
  if (budget != nullptr && budget->tokens_left == 0) return {};

  auto parsed = parse_syllable(word);
  if (parsed) return made(std::move(*parsed));
  if (!frontend.resolve_oov) return made(make_fallback_token(word));

  const std::optional<std::string> reading = read_oov_word(word);
  if (!reading) return made(make_fallback_token(word));
  if (depth >= MAX_OOV_DEPTH) {
    SyllableToken token = make_fallback_token(*reading);
    token.text = std::string(word);
    token.score = 0.0f;
    return made(std::move(token));
  }

  OovBudget own;
  OovBudget& shared = budget != nullptr ? *budget : own;
  const std::string normalized =
      normalize_text(apply_custom_readings(*reading, frontend.custom_readings), frontend.dialect, &frontend);
  std::vector<SyllableToken> tokens = tokenize_within(frontend, normalized, depth + 1, &shared);
  if (tokens.empty()) return made(make_fallback_token(word));
  for (SyllableToken& token : tokens) {
    token.text = std::string(word);
    token.score = std::min(token.score, 0.5f);
  }
  return tokens;
}

std::vector<SyllableToken> tokenize_within(const TextFrontend& frontend, std::string_view text, unsigned depth,
                                           OovBudget* budget) {
  std::vector<SyllableToken> out;
  std::string pending;  // marks before the first word
  auto take_word = [&](std::string_view word) {
    std::vector<SyllableToken> tokens = read_word_piece(frontend, word, depth, budget);
    if (tokens.empty()) return;
    if (!pending.empty()) {
      auto& first = tokens.front().punctuation;
      first = first ? pending + *first : pending;
      pending.clear();
    }
    std::ranges::move(tokens, std::back_inserter(out));
  };

  std::size_t pos = 0;
  std::size_t word_start = 0;
  bool in_word = false;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const auto byte = static_cast<unsigned char>(text[pos]);
    const char32_t cp = byte < 0x80 ? (++pos, char32_t{byte}) : unicode::next_code_point(text, pos);
    if (is_word_char(cp)) {
      if (!in_word) word_start = at;
      in_word = true;
      continue;
    }
    if (in_word) take_word(text.substr(word_start, at - word_start));
    in_word = false;
    if (is_white_space_char(cp)) continue;
    const std::string_view mark = text.substr(at, pos - at);
    if (out.empty()) {
      pending += mark;
    } else {
      attach_punctuation(out.back(), mark);
    }
  }
  if (in_word) take_word(text.substr(word_start));
  return out;
}

}  // namespace

Result<Dialect> parse_dialect(std::string_view text) {
  if (text == "north") return Dialect::north;
  if (text == "central") return Dialect::central;
  if (text == "south") return Dialect::south;
  return fail("dialect phải là north, central hoặc south");
}

TextFrontend TextFrontend::create(Dialect dialect, const std::optional<TextMap>& first,
                                  const std::optional<TextMap>& second) {
  const BuiltinReadings& builtin = builtin_readings();
  TextFrontend frontend;
  frontend.readings = builtin.readings;
  frontend.readings_lower = builtin.readings_lower;
  add_user_readings(frontend, second);
  add_user_readings(frontend, first);
  frontend.dialect = dialect;
  return frontend;
}

std::vector<SyllableToken> TextFrontend::process(std::string_view text) const {
  const std::string normalized = normalize_text(apply_custom_readings(text, custom_readings), dialect, this);
  return tokenize(normalized, 0);
}

std::vector<SyllableToken> TextFrontend::tokenize(std::string_view normalized, unsigned depth) const {
  return tokenize_within(*this, normalized, depth, nullptr);
}

SyllableToken make_fallback_token(std::string_view word) {
  SyllableToken token;
  token.text = std::string(word);
  token.normalized = unicode::to_lower(word);
  token.nucleus_text = std::string(word);
  token.onset = "NONE";
  token.medial = "NONE";
  token.nucleus = "A";
  token.coda = "NONE";
  token.tone = Tone::NGANG;
  token.score = 0.0f;
  token.origin = TokenOrigin::fallback;
  return token;
}

}  // namespace orvane::text
