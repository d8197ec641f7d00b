#include "core/domain/text/chunking.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "core/common/unicode.hpp"
#include "core/domain/text/clean.hpp"
#include "core/domain/text/oov.hpp"
#include "core/domain/text/places.hpp"
#include "core/domain/text/rule_support.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {

namespace {

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t pos = 0;
  std::size_t end = 0;
  bool seen = false;
  while (pos < text.size()) {
    const std::size_t at = pos;
    if (!unicode::is_white_space(unicode::next_code_point(text, pos))) {
      if (!seen) begin = at;
      seen = true;
      end = pos;
    }
  }
  return seen ? text.substr(begin, end - begin) : std::string_view();
}

bool is_mark(std::u32string_view marks, char32_t cp) { return marks.find(cp) != std::u32string_view::npos; }

// Appends `unit` to the pieces being packed: joined to the last piece with one space when
// the result stays within `max_chars`, else as a new piece.
class Packer {
 public:
  explicit Packer(std::size_t max_chars) : max_chars_(max_chars) {}

  void add(std::string_view unit) {
    const std::size_t unit_chars = unicode::char_count(unit);
    if (!started_) {
      current_ = unit;
      current_chars_ = unit_chars;
      started_ = true;
    } else if (current_chars_ + 1 + unit_chars <= max_chars_) {
      current_ += ' ';
      current_ += unit;
      current_chars_ += 1 + unit_chars;
    } else {
      out_.push_back(std::move(current_));
      current_ = unit;
      current_chars_ = unit_chars;
    }
  }

  std::vector<std::string> finish() && {
    if (started_ && !current_.empty()) out_.push_back(std::move(current_));
    return std::move(out_);
  }

 private:
  std::size_t max_chars_;
  std::vector<std::string> out_;
  std::string current_;
  std::size_t current_chars_ = 0;
  bool started_ = false;
};

// Sentences, else their clauses, else their word groups, each at most `max_chars` when it can be.
std::vector<std::string> chunk_units(std::string_view collapsed, std::size_t max_chars) {
  std::vector<std::string> units;
  for (const std::string& sentence : split_after_marks(collapsed, sentence_marks)) {
    if (unicode::char_count(sentence) <= max_chars) {
      units.push_back(sentence);
      continue;
    }
    for (const std::string& clause : split_after_marks(sentence, clause_marks)) {
      if (unicode::char_count(clause) <= max_chars) {
        units.push_back(clause);
        continue;
      }
      Packer words(max_chars);
      std::string_view rest = clause;
      while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        const std::string_view word = rest.substr(0, space);
        if (!word.empty()) words.add(word);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
      }
      for (std::string& group : std::move(words).finish()) units.push_back(std::move(group));
    }
  }
  return units;
}

// A word without the marks at its ends, and whether a full stop is among those after it.
struct WordCore {
  std::string_view core;
  bool stop_after = false;
};

WordCore word_core(std::string_view word) {
  const auto [begin, end] = word_core_bounds(word);
  if (begin == end) return {};
  return {word.substr(begin, end - begin), word.find('.', end) != std::string_view::npos};
}

bool letters_only(std::string_view core) {
  std::size_t pos = 0;
  while (pos < core.size()) {
    const char32_t cp = unicode::next_code_point(core, pos);
    if (!is_letter(cp) && (cp < 0x80 || !unicode::is_alphabetic(cp))) return false;
  }
  return !core.empty();
}

std::vector<std::string_view> words_between_blanks(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  std::size_t pos = 0;
  bool in_word = false;
  while (pos < text.size()) {
    const std::size_t at = pos;
    if (next_is_whitespace(text, pos)) {
      if (in_word) words.push_back(text.substr(start, at - start));
      in_word = false;
    } else if (!in_word) {
      start = at;
      in_word = true;
    }
  }
  if (in_word) words.push_back(text.substr(start));
  return words;
}

// Stands for a blank that no cut may take while a reading is chunked; used only on a reading
// that does not hold it.
constexpr char glue = '\x01';

// The reading with every blank glued but those after a mark and those between the readings of
// two words that stand side by side in the text, each read as the front end reads it alone:
// so every blank within what one rule read from the text, or after a word's stop, is glued.
// The text's words are found in the reading in order; after words the reading says otherwise
// (a number, an abbreviation read in context), the next is looked for no further ahead than
// those words can have become.
std::string glue_unbreakable_blanks(const TextFrontend& frontend, std::string_view text, std::string_view reading) {
  const std::vector<std::string_view> spoken = words_between_blanks(reading);
  std::vector<std::string_view> cores;
  cores.reserve(spoken.size());
  std::unordered_map<std::string_view, std::vector<std::size_t>> places;  // in order
  for (std::size_t at = 0; at < spoken.size(); ++at) {
    cores.push_back(word_core(spoken[at]).core);
    places[cores.back()].push_back(at);
  }
  // Where the words of `said` stand in the reading one after another, first at `from` or
  // later and before `reach`; the place of the first and of the last.
  const auto find_said = [&](std::string_view said, std::size_t from,
                             std::size_t reach) -> std::optional<std::pair<std::size_t, std::size_t>> {
    const std::vector<std::string_view> words = words_between_blanks(said);
    if (words.empty()) return std::nullopt;
    const auto place = places.find(word_core(words[0]).core);
    if (place == places.end()) return std::nullopt;
    for (auto first = std::ranges::lower_bound(place->second, from); first != place->second.end() && *first < reach;
         ++first) {
      std::size_t word = 1;
      while (word < words.size() && *first + word < cores.size() &&
             cores[*first + word] == word_core(words[word]).core) {
        ++word;
      }
      if (word == words.size()) return std::pair(*first, *first + words.size() - 1);
    }
    return std::nullopt;
  };

  std::vector<bool> cuttable(spoken.size(), false);  // the blank after each spoken word
  std::size_t next = 0;                              // the first spoken word not yet matched
  std::size_t skipped_bytes = 0;                     // of the text since the last word found
  std::optional<std::size_t> previous;               // where the word before ends in the reading
  bool previous_stop = false;
  // The capitalised words after a title, a place or an initial written short are one name, of
  // up to four words («TP. Hồ Chí Minh», «GS. Trần Văn Thọ»), kept whole as a date is.
  constexpr std::size_t NAME_WORDS = 4;
  std::size_t name_words_left = 0;
  for (const std::string_view written : words_between_blanks(text)) {
    const WordCore word = word_core(written);
    const bool name_goes_on = name_words_left > 0 && starts_capitalised(word.core);
    if (leads_name(word.core, word.stop_after)) {
      name_words_left = NAME_WORDS;
    } else {
      name_words_left = name_goes_on && !word.stop_after ? name_words_left - 1 : 0;
    }
    std::optional<std::pair<std::size_t, std::size_t>> found;
    if (letters_only(word.core)) {
      if (next < cores.size() && cores[next] == word.core) {
        found = std::pair(next, next);
      } else {
        // A digit reads as up to four words of up to eight bytes, their blanks included.
        found = find_said(read_word(word.core, frontend), next, next + 16 + 8 * skipped_bytes);
      }
    }
    if (!found) {
      skipped_bytes += written.size() + 1;
      previous.reset();
      continue;
    }
    if (previous && *previous + 1 == found->first && !previous_stop && !name_goes_on) cuttable[*previous] = true;
    previous = found->second;
    previous_stop = word.stop_after;
    next = found->second + 1;
    skipped_bytes = 0;
  }

  std::string glued;
  glued.reserve(reading.size());
  for (std::size_t at = 0; at < spoken.size(); ++at) {
    if (at > 0) {
      const bool after_mark = !is_word_character(code_point_before(spoken[at - 1], spoken[at - 1].size()));
      glued += cuttable[at - 1] || after_mark ? ' ' : glue;
    }
    glued += spoken[at];
  }
  return glued;
}

}  // namespace

Result<std::vector<std::string>> chunk_reading(const TextFrontend& frontend, std::string_view text,
                                               std::string_view reading, std::size_t max_chars, bool by_phrase) {
  const auto chunk = [&](std::string_view what) {
    return by_phrase ? chunk_by_phrase(what, max_chars) : chunk_text(what, max_chars);
  };
  // A reading that fits one chunk, or already holds the glue, is cut as it stands.
  if (max_chars == 0 || unicode::char_count(reading) <= max_chars || reading.find(glue) != std::string_view::npos) {
    return chunk(reading);
  }
  auto chunks = chunk(glue_unbreakable_blanks(frontend, text, reading));
  if (!chunks) return chunks;
  for (std::string& piece : *chunks) std::ranges::replace(piece, glue, ' ');
  return chunks;
}

std::vector<std::string> split_after_marks(std::string_view text, std::u32string_view marks) {
  std::vector<std::string> pieces;
  auto add = [&](std::string_view piece) {
    const std::string_view trimmed = trim_white_space(piece);
    if (!trimmed.empty()) pieces.emplace_back(trimmed);
  };
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = unicode::next_code_point(text, pos);
    if (!is_mark(marks, cp) || pos >= text.size()) continue;
    std::size_t after = pos;
    if (!unicode::is_white_space(unicode::next_code_point(text, after))) continue;
    add(text.substr(start, pos - start));
    std::size_t next = after;
    while (next < text.size()) {
      std::size_t probe = next;
      if (!unicode::is_white_space(unicode::next_code_point(text, probe))) break;
      next = probe;
    }
    start = next;
    pos = next;
  }
  add(text.substr(start));
  return pieces;
}

Result<std::vector<std::string>> chunk_text(std::string_view text, std::size_t max_chars) {
  if (max_chars == 0) return fail("max_chars phải > 0");
  const std::string collapsed = collapse_whitespace(text);
  if (collapsed.empty()) return std::vector<std::string>{};
  if (unicode::char_count(collapsed) <= max_chars) return std::vector<std::string>{collapsed};
  Packer chunks(max_chars);
  for (const std::string& unit : chunk_units(collapsed, max_chars)) {
    const std::string_view trimmed = trim_white_space(unit);
    if (!trimmed.empty()) chunks.add(trimmed);
  }
  return std::move(chunks).finish();
}

Result<std::vector<std::string>> chunk_by_phrase(std::string_view text, std::size_t max_chars) {
  const std::string collapsed = collapse_whitespace(text);
  std::vector<std::string> chunks;
  for (std::string& phrase : split_after_marks(collapsed, all_marks)) {
    if (unicode::char_count(phrase) <= max_chars) {
      chunks.push_back(std::move(phrase));
      continue;
    }
    auto pieces = chunk_text(phrase, max_chars);
    if (!pieces) return std::unexpected(std::move(pieces.error()));
    for (std::string& piece : *pieces) chunks.push_back(std::move(piece));
  }
  return chunks;
}

double pause_after(std::string_view chunk, double clause_pause, double sentence_pause, double other_pause) {
  const std::u32string chars = unicode::to_u32(chunk);
  std::size_t end = chars.size();
  while (end > 0 && unicode::is_white_space(chars[end - 1])) --end;
  if (end == 0) return 0.0;
  const char32_t last = chars[end - 1];
  if (is_mark(sentence_marks, last)) return sentence_pause;
  if (is_mark(clause_marks, last)) return clause_pause;
  return other_pause;
}

double default_pause_after(std::string_view chunk) { return pause_after(chunk, 0.08, 0.15, 0.05); }

}  // namespace orvane::text
