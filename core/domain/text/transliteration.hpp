#pragma once
// Foreign words and names said as Vietnamese syllables, the way Vietnamese writes loanwords
// in its own letters: one syllable per vowel group, consonants the syllable cannot hold
// turned into ones it can (a final l is n, f is ph, j is gi, z is d), a consonant cluster
// split ("Stockholm" -> "xờ tốc hôm") or thinned, and a syllable closed by a stop said with
// the sắc tone ("Juventus" -> "giu ven tút", "cocktail" -> "cốc tai").

#include <optional>
#include <string>
#include <string_view>

#include "core/domain/text/syllable.hpp"

namespace orvane::text {

// The word, given as its letters only, as Vietnamese syllables joined by single blanks,
// every one a syllable the parser accepts. None for a word without a vowel, a letter not
// written with a Latin letter, and a word of up to three letters not shaped like one
// syllable (kpi, ceo, xyz: written small, such words are abbreviations more often than not;
// written with a capital, Ali, Amy, they are names). Vietnamese syllables written together
// (Việtnam, BìnhDương, HoChiMinh, Thanhhoa) are read as those syllables.
std::optional<std::string> transliterate(std::u32string_view letters);

// The word as Vietnamese syllables written together, when its Vietnamese marks, inner
// capitals or an nh show them (BìnhDương, NghiÁn, Thanhhoa); a name written together
// without marks begins with its surname said with them (DoManhHung is đỗ manh hung). None for
// another word.
std::optional<std::string> read_joined_syllables(std::u32string_view written);

// The Vietnamese surname that the letters, small and without marks, write (tran is trần, do
// đỗ); none for other letters.
std::optional<std::string_view> surname_with_marks(std::u32string_view lower);

// The syllable English says for the plural ending -es after a hissing sound, where the
// singular ends in s, x, z, ce or ge (taxes, sizes, cases, cages), by the sound that opens it:
// xét, dét or giét. None for another word of lower-case letters: the -es of Gates and James
// is silent, and -sses, -shes and -ches are read as written.
std::optional<std::string_view> hissing_plural_syllable(std::u32string_view word);

// Whether the syllable is written as Vietnamese writes it: k, gh and ngh before e, ê, i and
// y, and c, g and ng elsewhere (CEO and KAO are no Vietnamese syllables); a lone y only after
// h, k, l, m, n, qu, s, t, th, v and x (lý, mỹ, Thy; try and by are English).
bool spelled_as_vietnamese(const SyllableToken& token);
// Whether Vietnamese writes a lone y after the onset (ty, my, quy, Thy), in any case.
bool writes_lone_y_after(std::string_view onset);

// Whether a letter of the word carries a Vietnamese tone mark (ĐẮK, HÀ).
bool carries_tone_mark(std::u32string_view letters);

}  // namespace orvane::text
