#pragma once
// Splitting a text into the chunks the acoustic model reads one at a time, and the pause
// of silence after each chunk. Lengths count Unicode scalar values, never bytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error.hpp"
#include "core/domain/text/frontend.hpp"

namespace orvane::text {

inline constexpr std::u32string_view sentence_marks = U".!?\u2026";
inline constexpr std::u32string_view clause_marks = U",;:";
inline constexpr std::u32string_view all_marks = U".!?\u2026,;:";

// Sentences, clauses and word groups packed greedily into chunks of at most `max_chars`
// characters (a single word longer than that stands alone). "max_chars phải > 0" for 0.
Result<std::vector<std::string>> chunk_text(std::string_view text, std::size_t max_chars);

// One chunk per phrase; a phrase longer than `max_chars` is cut by `chunk_text`.
Result<std::vector<std::string>> chunk_by_phrase(std::string_view text, std::size_t max_chars);

// The chunks of a text's reading (its words as `frontend` reads them, joined by single blanks):
// cut by `chunk_by_phrase` with `by_phrase`, else by `chunk_text`, except that a group of words
// is cut only at a blank between two words of the text that stand side by side and read as
// they read alone. So no cut falls within what one rule read from the text (a number, a date,
// a range), nor after a word's stop; such a run stands whole even when it is longer than
// `max_chars`, as a long word does.
Result<std::vector<std::string>> chunk_reading(const TextFrontend& frontend, std::string_view text,
                                               std::string_view reading, std::size_t max_chars, bool by_phrase);

// Cuts after every mark that is followed by whitespace; pieces are trimmed, never empty,
// and keep their mark.
std::vector<std::string> split_after_marks(std::string_view text, std::u32string_view marks);

// 0.15 s after a sentence mark, 0.08 s after a clause mark, 0.05 s otherwise, 0 for a blank chunk.
double default_pause_after(std::string_view chunk);
double pause_after(std::string_view chunk, double clause_pause, double sentence_pause, double other_pause);

}  // namespace orvane::text
