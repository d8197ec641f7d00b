#include "core/domain/text/chunking.hpp"

#include "core/domain/text/clean.hpp"

#include "core/common/unicode.hpp"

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

}  // namespace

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
