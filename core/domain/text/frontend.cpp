#include "core/domain/text/frontend.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/common/unicode.hpp"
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

// Marks that open what follows them whatever stands around them. Curly quotes are no longer
// among the marks: the clean-up writes them straight.
bool is_opening_bracket(std::string_view mark) {
  static constexpr std::string_view brackets[] = {"(", "[", "{", "«", "‹"};
  return std::ranges::find(brackets, mark) != std::end(brackets);
}

// Which marks of the gap between two words open the second one: an opening bracket or
// guillemet, and a straight quote that stands after a blank (or right after such a mark) and
// right before the word (or before such a mark). A quote between letters (O'Neil) or after a
// word («chào" rồi») closes. Fed the gap's blanks and marks in text order, it keeps the run of
// opening marks that ends the gap.
class OpeningRun {
 public:
  void blank() {
    // A quote with a blank after it opens nothing.
    if (quote_last_) run_start_ = none;
    after_blank_ = true;
  }
  void mark(std::string_view mark) {
    const bool quote = mark == "\"" || mark == "'";
    const bool in_run = run_start_ != none && !after_blank_;
    if (quote ? after_blank_ || in_run : is_opening_bracket(mark)) {
      if (run_start_ == none) run_start_ = bytes_;
    } else {
      run_start_ = none;
    }
    quote_last_ = quote;
    after_blank_ = false;
    bytes_ += mark.size();
  }
  // The opening marks' length in bytes: the end of the gap's marks.
  std::size_t opening() const { return run_start_ == none ? 0 : bytes_ - run_start_; }

 private:
  static constexpr std::size_t none = std::string::npos;
  std::size_t bytes_ = 0;  // of the marks fed so far
  std::size_t run_start_ = none;
  bool after_blank_ = false;
  bool quote_last_ = false;
};

void attach_punctuation(SyllableToken& token, std::string_view mark) {
  // Which of the marks open the next word is counted when it comes.
  token.opening_marks = 0;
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

// What tokenising one chunk alone leaves to the chunks around it: the marks before its first
// word, and the gap after its last word as far as it goes.
struct ChunkEdges {
  std::string leading;
  OpeningRun trailing;
};

void tokenize_into(const TextFrontend& frontend, std::string_view text, unsigned depth, OovBudget* budget,
                   std::vector<SyllableToken>& out, ChunkEdges* edges = nullptr);

// Appends the tokens of one word. `budget` is that of the word being read through the
// out-of-vocabulary path one level up, or null at the level where the reading starts.
void read_word_piece(const TextFrontend& frontend, std::string_view word, unsigned depth, OovBudget* budget,
                     std::vector<SyllableToken>& out) {
  // A token made here (not passed up from a deeper level) spends one of the budget.
  auto make = [&](SyllableToken&& token) {
    if (budget != nullptr) {
      if (budget->tokens_left == 0) return;
      --budget->tokens_left;
    }
    out.push_back(std::move(token));
  };
  if (budget != nullptr && budget->tokens_left == 0) return;

  if (auto parsed = parse_syllable(word)) return make(std::move(*parsed));
  if (!frontend.resolve_oov) return make(make_fallback_token(word));

  const std::optional<std::string> reading = read_oov_word(word);
  if (!reading) return make(make_fallback_token(word));
  if (depth >= MAX_OOV_DEPTH) {
    SyllableToken token = make_fallback_token(*reading);
    token.text = std::string(word);
    token.score = 0.0f;
    return make(std::move(token));
  }

  OovBudget own;
  const std::string normalized =
      normalize_text(apply_custom_readings(*reading, frontend.custom_readings), frontend.dialect, &frontend);
  const std::size_t first = out.size();
  tokenize_into(frontend, normalized, depth + 1, budget != nullptr ? budget : &own, out);
  if (out.size() == first) return make(make_fallback_token(word));
  for (std::size_t i = first; i < out.size(); ++i) {
    out[i].text = std::string(word);
    out[i].score = std::min(out[i].score, 0.5f);
    out[i].continues_word = i != first;
  }
}

// With `edges`, the marks before the first word go there instead of to that word.
void tokenize_into(const TextFrontend& frontend, std::string_view text, unsigned depth, OovBudget* budget,
                   std::vector<SyllableToken>& out, ChunkEdges* edges) {
  const std::size_t start = out.size();
  std::string pending;  // marks before the first word
  OpeningRun gap;       // since the last word
  auto take_word = [&](std::string_view word) {
    if (out.size() != start) out.back().opening_marks = gap.opening();
    gap = {};
    const std::size_t first = out.size();
    read_word_piece(frontend, word, depth, budget, out);
    if (out.size() == first || pending.empty() || edges != nullptr) return;
    SyllableToken& token = out[first];
    token.punctuation = token.punctuation ? pending + *token.punctuation : pending;
    token.leading_marks += pending.size();
    pending.clear();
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
    if (is_white_space_char(cp)) {
      gap.blank();
      continue;
    }
    const std::string_view mark = text.substr(at, pos - at);
    gap.mark(mark);
    if (out.size() == start) {
      pending += mark;
    } else {
      attach_punctuation(out.back(), mark);
    }
  }
  if (in_word) take_word(text.substr(word_start));
  if (edges != nullptr) *edges = {std::move(pending), gap};
}

// A text up to its first word, and whether a word follows.
struct TextBeforeWord {
  std::string_view text;
  bool word_follows = false;
};

TextBeforeWord text_before_word(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const auto byte = static_cast<unsigned char>(text[pos]);
    const char32_t cp = byte < 0x80 ? (++pos, char32_t{byte}) : unicode::next_code_point(text, pos);
    if (is_word_char(cp)) return {text.substr(0, at), true};
  }
  return {text, false};
}

// Calls `blank()` for every blank of a text without words and `mark(mark)` for every other
// character, in order.
template <class Blank, class Mark>
void for_each_mark(std::string_view text, Blank blank, Mark mark) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = pos;
    if (is_white_space_char(unicode::next_code_point(text, pos))) {
      blank();
    } else {
      mark(text.substr(at, pos - at));
    }
  }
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

std::string TextFrontend::read(std::string_view text) const {
  return normalize_text(apply_custom_readings(text, custom_readings), dialect, this);
}

std::vector<SyllableToken> TextFrontend::process(std::string_view text) const { return tokenize(read(text), 0); }

std::vector<SyllableToken> TextFrontend::tokenize(std::string_view normalized, unsigned depth) const {
  std::vector<SyllableToken> tokens;
  tokens.reserve(normalized.size() / 4);
  tokenize_into(*this, normalized, depth, nullptr, tokens);
  return tokens;
}

std::vector<SyllableToken> TextFrontend::tokenize_chunk(std::span<const std::string> chunks,
                                                        std::size_t index) const {
  std::vector<SyllableToken> tokens;
  ChunkEdges edges;
  tokenize_into(*this, chunks[index], 0, nullptr, tokens, &edges);
  // A chunk without words has no share: its marks join its neighbours' tokens.
  if (tokens.empty()) return tokens;
  // Marks before the chunk's first word join the last token of the chunks before it; only
  // before the reading's first word do they, and those of the chunks before, join that word.
  bool first_words = true;
  for (std::size_t before = index; before-- > 0;) {
    const TextBeforeWord opening = text_before_word(chunks[before]);
    if (opening.word_follows) {
      first_words = false;
      break;
    }
    std::string marks;
    for_each_mark(opening.text, [] {}, [&](std::string_view mark) { marks += mark; });
    edges.leading.insert(0, marks);
  }
  if (first_words && !edges.leading.empty()) {
    SyllableToken& token = tokens.front();
    token.punctuation = token.punctuation ? edges.leading + *token.punctuation : edges.leading;
    token.leading_marks += edges.leading.size();
  }
  // Marks that open the chunks after it, up to the next word, join its last token; the gap
  // after its last word goes on across the blanks the chunks were cut at.
  OpeningRun& gap = edges.trailing;
  for (std::size_t after = index + 1; after < chunks.size(); ++after) {
    const TextBeforeWord opening = text_before_word(chunks[after]);
    gap.blank();
    for_each_mark(opening.text, [&] { gap.blank(); }, [&](std::string_view mark) {
      attach_punctuation(tokens.back(), mark);
      gap.mark(mark);
    });
    if (opening.word_follows) {
      tokens.back().opening_marks = gap.opening();
      break;
    }
  }
  return tokens;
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
