#include "core/domain/text/transliteration.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/common/unicode.hpp"
#include "core/domain/text/oov.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {
namespace {

// ---- the word's letters ---------------------------------------------------------------------

// One letter, lower-cased: a-z, đ, a Vietnamese vowel (ă â ê ô ơ ư), or the ç and ñ that
// French, Portuguese and Spanish say as s and nh, with the tone its mark gives. Other marks of
// other languages carry no sound here (ü is u).
struct Letter {
  char32_t base = 0;
  Tone tone = Tone::NGANG;
  bool added = false;  // put in by an ending said otherwise than written, not by the writer
};
using Letters = std::vector<Letter>;
// Letters read, not changed: a word's, or a part of it read as a word of its own.
using LettersView = std::span<const Letter>;

bool is_one_of(char32_t letter, std::u32string_view letters) {
  return letters.find(letter) != std::u32string_view::npos;
}

bool is_vowel(char32_t letter) { return is_one_of(letter, U"aeiouyăâêôơư"); }

bool starts_with_one_of(std::string_view text, std::initializer_list<std::string_view> heads) {
  return std::ranges::any_of(heads, [&](std::string_view head) { return text.starts_with(head); });
}

// The letter with its marks read: the tone marks of a vowel, and the circumflex, breve and
// horn that make Vietnamese vowels. False for a letter not written with a Latin letter.
bool fold_letter(char32_t cp, Letters& out) {
  if (cp < 0x80) {
    out.push_back({cp >= U'A' && cp <= U'Z' ? cp - U'A' + U'a' : cp});
    return true;
  }
  for (char32_t lower : unicode::to_lower(cp)) {
    const std::u32string parts = unicode::to_u32(unicode::nfd(unicode::to_utf8(std::u32string_view(&lower, 1))));
    if (parts.empty() || !((parts[0] >= U'a' && parts[0] <= U'z') || parts[0] == U'đ')) return false;
    Letter letter{parts[0]};
    for (char32_t mark : std::u32string_view(parts).substr(1)) {
      if (letter.base == U'c' && mark == U'\u0327') letter.base = U'ç';
      if (letter.base == U'n' && mark == U'\u0303') letter.base = U'ñ';
      if (!is_vowel(letter.base)) continue;
      switch (mark) {
        case U'\u0300': letter.tone = Tone::HUYEN; break;
        case U'\u0301': letter.tone = Tone::SAC; break;
        case U'\u0309': letter.tone = Tone::HOI; break;
        case U'\u0303': letter.tone = Tone::NGA; break;
        case U'\u0323': letter.tone = Tone::NANG; break;
        case U'\u0302':  // circumflex
          if (letter.base == U'a') letter.base = U'â';
          if (letter.base == U'e') letter.base = U'ê';
          if (letter.base == U'o') letter.base = U'ô';
          break;
        case U'\u0306':  // breve
          if (letter.base == U'a') letter.base = U'ă';
          break;
        case U'\u031B':  // horn
          if (letter.base == U'o') letter.base = U'ơ';
          if (letter.base == U'u') letter.base = U'ư';
          break;
        default: break;
      }
    }
    out.push_back(letter);
  }
  return true;
}

// ă â ê ô ơ ư and đ: letters that only Vietnamese writes here.
bool vietnamese_letter(char32_t base) { return base >= 0x80 && base != U'ç' && base != U'ñ'; }

bool plain(LettersView letters, std::size_t at, char32_t base) {
  return at < letters.size() && letters[at].base == base && letters[at].tone == Tone::NGANG;
}

bool vowel_at(LettersView letters, std::size_t at) { return at < letters.size() && is_vowel(letters[at].base); }

// Whether the letters from `at` on are `written`, without tone marks.
bool matches(LettersView letters, std::size_t at, std::u32string_view written) {
  if (at + written.size() > letters.size()) return false;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (!plain(letters, at + i, written[i])) return false;
  }
  return true;
}

bool consonant_y(LettersView letters, std::size_t at) {
  if (!plain(letters, at, U'y') || !vowel_at(letters, at + 1)) return false;
  // After u it belongs to the vowels: Nguyen, Tuyet, Guyana.
  return at == 0 || (vowel_at(letters, at - 1) && !plain(letters, at - 1, U'u'));
}

// A mark of another language keeps the vowel front: c is soft before é (Cécile), g before é
// (Gérard), gu hard before é (Guérin).
bool front_vowel_at(LettersView letters, std::size_t at) {
  return at < letters.size() && is_one_of(letters[at].base, U"eiy");
}

// The runs of vowel letters in the word.
std::size_t vowel_groups(LettersView letters) {
  std::size_t groups = 0;
  for (std::size_t at = 0; at < letters.size(); ++at) {
    if (vowel_at(letters, at) && (at == 0 || !vowel_at(letters, at - 1))) ++groups;
  }
  return groups;
}

// Whether nh at `at` is the Vietnamese (and Portuguese) nh: at the start of the word, before
// a consonant or the end, or before the word's last vowels (Mourinho). Between vowels
// elsewhere it is an n that closes a syllable and an h that opens the next (Manhattan).
bool nh_at(LettersView letters, std::size_t at) {
  if (at == 0 || !vowel_at(letters, at + 2)) return true;
  for (std::size_t next = at + 2; next < letters.size(); ++next) {
    if (!vowel_at(letters, next)) return false;
  }
  return true;
}

// ngh is Vietnamese before e, ê, i and y only (Nghệ An); elsewhere an ng and an h
// (Birmingham).
bool ngh_at(LettersView letters, std::size_t at) {
  return at + 3 < letters.size() && is_one_of(letters[at + 3].base, U"eêiy");
}

// Endings that English and French spell one way and say another: -que and -gue are k and g,
// an s after them silent (Mozambique, league, techniques, Jacques); a French é keeps its
// final e silent (Élysée); -tion, -sion, -ssion and -shion are said sần as the loanword tables
// have them; a consonant and a final -le make a syllable of its own said ồ (Google is gu
// gồ); a final e after one consonant, or after two said as one (cassette, dance, Melbourne),
// is silent (mode), and a c or g between it and a lone vowel keeps its soft sound (place,
// cage). True when it drops a silent e.
bool rewrite_ending(Letters& letters) {
  const std::size_t n = letters.size();
  auto ends_with = [&](std::u32string_view tail) {
    return n >= tail.size() && matches(letters, n - tail.size(), tail);
  };
  const std::size_t que_end = n >= 5 && ends_with(U"ues") ? n - 1 : n;  // before the s of -ques
  if (que_end >= 4 && (matches(letters, que_end - 3, U"que") || matches(letters, que_end - 3, U"gue")) &&
      (vowel_at(letters, que_end - 4) || (plain(letters, que_end - 4, U'c') && vowel_at(letters, que_end - 5)))) {
    letters.resize(que_end - 2);
    return false;
  }
  if (n >= 3 && ends_with(U"e") && letters[n - 2].base == U'e' && letters[n - 2].tone != Tone::NGANG) {
    letters.pop_back();
    return false;
  }
  if (n >= 5 && ends_with(U"ion")) {
    std::size_t cut = n - 3;
    if (plain(letters, cut - 1, U't')) {
      cut -= 1;
    } else if (plain(letters, cut - 1, U's')) {
      cut -= plain(letters, cut - 2, U's') ? 2 : 1;
    } else if (plain(letters, cut - 1, U'h') && plain(letters, cut - 2, U's')) {
      cut -= 2;
    }
    if (cut < n - 3) {
      letters.resize(cut);
      letters.insert(letters.end(), {{U's'}, {U'h'}, {U'â', Tone::HUYEN}, {U'n'}});
      return false;
    }
  }
  // A plural s after a silent e is silent too, in a word of one syllable whose vowel comes
  // before one consonant (Gates, Jones; Cannes, Forbes and Aires keep their -es).
  if (n >= 5 && ends_with(U"es") && vowel_groups(letters) == 2 && !vowel_at(letters, n - 3) &&
      letters[n - 3].base != U'r' && vowel_at(letters, n - 4)) {
    Letters stem(letters.begin(), letters.end() - 1);
    if (rewrite_ending(stem)) {
      letters = std::move(stem);
      return true;
    }
    return false;
  }
  if (n < 4 || !ends_with(U"e") || vowel_at(letters, n - 2)) return false;
  const char32_t last = letters[n - 2].base;
  if (last == U'l' && !vowel_at(letters, n - 3) && letters[n - 3].base != U'l' && letters[n - 3].base != U'r') {
    letters.resize(n - 2);
    letters.push_back({U'ô', Tone::HUYEN, true});
    return false;
  }
  if (last == U'w' || last == U'h') return false;
  std::size_t consonants = 1;
  if (!vowel_at(letters, n - 3)) {
    const char32_t first = letters[n - 3].base;
    const bool one_sound = first == last || first == U'r' || (is_one_of(first, U"nld") && is_one_of(last, U"cgsvz"));
    if (!one_sound) return false;
    consonants = 2;
  }
  if (!vowel_at(letters, n - 2 - consonants)) return false;
  letters.pop_back();
  if (consonants == 1 && !vowel_at(letters, n - 4)) {
    if (last == U'c') letters.back().base = U's';
    if (last == U'g') letters.back().base = U'j';
  }
  return true;
}

// ---- sounds ---------------------------------------------------------------------------------

enum class Sound : std::uint8_t { nasal, lateral, stop, sibilant, r, glide, silent };

// A consonant as written, how it opens a syllable and how it closes one ("" where it is not
// said). A consonant with `split_onset` between two vowels does both: it closes the first
// syllable and opens the next with that onset (jacket is giắc két, taxi tắc xi, Singapore
// xinh ga po).
struct Consonant {
  std::u32string_view written;
  std::string_view onset;
  std::string_view coda;
  Sound sound;
  std::string_view split_onset = {};
};

constexpr Consonant HARD_G{U"g", "g", "c", Sound::stop};
constexpr Consonant GLIDE_W{U"w", "", "", Sound::glide};

constexpr Consonant CONSONANTS[] = {
    {U"sch", "s", "t", Sound::sibilant},
    {U"tch", "ch", "ch", Sound::stop},
    {U"ch", "ch", "ch", Sound::stop},
    {U"ck", "c", "c", Sound::stop, "c"},
    {U"sh", "s", "t", Sound::sibilant},
    {U"zh", "gi", "t", Sound::sibilant},  // pinyin and Russian: Zhou, Zhejiang, Zhukov
    {U"th", "th", "t", Sound::stop},
    {U"ph", "ph", "p", Sound::stop},
    {U"gh", "g", "", Sound::silent},
    {U"kh", "kh", "c", Sound::stop},
    {U"dh", "đ", "t", Sound::stop},
    {U"bh", "b", "p", Sound::stop},
    {U"rh", "r", "", Sound::r},
    {U"wh", "", "", Sound::glide},
    {U"gn", "nh", "nh", Sound::nasal},
    {U"ngh", "ng", "ng", Sound::nasal},
    {U"ng", "ng", "ng", Sound::nasal, "g"},
    {U"nh", "nh", "nh", Sound::nasal},
    {U"b", "b", "p", Sound::stop},
    {U"c", "c", "c", Sound::stop},
    {U"d", "đ", "t", Sound::stop},
    {U"đ", "đ", "t", Sound::stop},
    {U"f", "ph", "p", Sound::stop},
    HARD_G,
    {U"h", "h", "", Sound::silent},
    {U"j", "gi", "t", Sound::stop},
    {U"k", "c", "c", Sound::stop},
    {U"l", "l", "n", Sound::lateral},
    {U"m", "m", "m", Sound::nasal},
    {U"n", "n", "n", Sound::nasal},
    {U"p", "p", "p", Sound::stop},
    {U"q", "c", "c", Sound::stop},
    {U"r", "r", "", Sound::r},
    {U"s", "x", "t", Sound::sibilant},
    {U"t", "t", "t", Sound::stop},
    {U"v", "v", "p", Sound::stop},
    GLIDE_W,
    {U"x", "x", "c", Sound::stop, "x"},
    {U"z", "d", "t", Sound::sibilant},
    {U"ç", "x", "t", Sound::sibilant},
    {U"ñ", "nh", "nh", Sound::nasal},
};

// c and g before e, i and y are soft (city, Nigeria); qu before a vowel is the Vietnamese qu;
// y before a vowel, at the start of a word or after another vowel, is said d (yoga, kayak).
constexpr Consonant SOFT_C{U"c", "x", "t", Sound::sibilant};
constexpr Consonant SOFT_G{U"g", "gi", "t", Sound::sibilant};
constexpr Consonant QU{U"qu", "qu", "c", Sound::stop};
constexpr Consonant CONSONANT_Y{U"y", "d", "", Sound::stop};
constexpr Consonant GREEK_CH{U"ch", "c", "c", Sound::stop};  // before r or l: Christmas, Chloe

// A vowel group as written and the Vietnamese vowel said for it; `before_r` when an r after
// it falls (poker is pô cơ, tour is tua); `glide` when it ends in a glide, which leaves no
// room for a consonant after it.
struct VowelSpelling {
  std::u32string_view written;
  std::string_view nucleus;
  std::string_view before_r;
  bool glide = false;
};

constexpr VowelSpelling VOWEL_GROUPS[] = {
    {U"ee", "i", "ia"},        {U"ea", "i", "ia"},        {U"oo", "u", "o"},         {U"ou", "u", "ua"},
    {U"ai", "ai", "e", true},  {U"ay", "ây", "e", true},  {U"ei", "ây", "e", true},  {U"ey", "ây", "e", true},
    {U"au", "ô", "o"},         {U"aw", "o", "o"},         {U"ew", "iu", "iu", true}, {U"eu", "ơ", "ơ"},
    {U"oi", "oi", "oi", true}, {U"oy", "oi", "oi", true}, {U"ow", "ô", "ô"},         {U"uy", "uy", "uy"},
    {U"ao", "ao", "ao", true}, {U"aa", "a", "a"},         {U"ii", "i", "ơ"},
    {U"uu", "u", "ơ"},
};

// A w after a vowel that makes no group with it is said u (Kraków).
constexpr VowelSpelling SINGLE_VOWELS[] = {
    {U"a", "a", "a"}, {U"e", "e", "ơ"}, {U"i", "i", "ơ"}, {U"o", "ô", "o"},
    {U"u", "u", "ơ"}, {U"y", "i", "ơ"}, {U"w", "u", "ơ"},
};

// Said as one vowel at the end of a word only: Sydney, cookie, blue, Joe, Liu (lithium is li
// thi um).
constexpr VowelSpelling FINAL_VOWEL_GROUPS[] = {
    {U"ey", "i", "e"}, {U"ie", "i", "ơ"}, {U"ue", "u", "ơ"}, {U"oe", "ô", "ô"}, {U"iu", "iu", "iu", true}};

// English spellings whose gh is silent: -ight is ai and -ought ót (night is nai, fought phót);
// eight and straight say their vowels otherwise.
struct SilentGh {
  std::u32string_view written;
  std::size_t vowels;  // the vowel letters it begins with
  std::string_view nucleus;
  bool glide;
};

constexpr SilentGh SILENT_GH[] = {{U"ight", 1, "ai", true}, {U"ought", 2, "o", false}};

// Vietnamese written without its marks (Nguyen, Viet, Duong, Hieu): these groups, closed as
// a Vietnamese syllable is (by n, ng, t, m, p or c, or by their own glide), are said as
// the Vietnamese vowels they stand for, and the word as Vietnamese.
constexpr VowelSpelling UNMARKED_VIETNAMESE[] = {
    {U"uye", "uyê", "", false}, {U"ieu", "iêu", "", true}, {U"uoi", "ươi", "", true}, {U"uou", "ươu", "", true},
    {U"ie", "iê", "", false},   {U"uo", "ươ", "", false},  {U"ye", "yê", "", false},
};

// Whether the letters at `at` close a syllable as Vietnamese does, before another consonant
// or the end of the word; n before t, c, s or d is English (client, science, friend).
bool closed_as_vietnamese(LettersView letters, std::size_t at) {
  if (at >= letters.size() || !is_one_of(letters[at].base, U"ntmpc")) return false;
  std::size_t next = at + 1;
  if (letters[at].base == U'n') {
    if (plain(letters, next, U'g')) {
      ++next;
    } else if (next < letters.size() && is_one_of(letters[next].base, U"tcsd")) {
      return false;
    }
  }
  return !vowel_at(letters, next);
}

struct Vowel {
  std::string nucleus;  // toneless
  std::string_view before_r;
  bool glide = false;
  char32_t single = 0;  // the letter of a vowel written with one letter (a, e and o sound as the syllable has them)
  bool written = false;  // Vietnamese letters, said as written
  bool added = false;    // letters an ending put in for its sound (Google is gu gồ)
  Tone tone = Tone::NGANG;
};

// What lies between two vowel groups (or before the first, or after the last).
using ConsonantRun = std::vector<Consonant>;

struct Word {
  std::vector<ConsonantRun> runs;  // one more than vowels
  std::vector<Vowel> vowels;
};

// The vowel letters from `at` on, split into vowel groups: a group that ends in y or w only
// before a consonant (a y or w before a vowel opens the next syllable: kayak, Kuwait), a
// vowel in no group a syllable of its own (Venezuela is vê nê du ê la). Vietnamese letters
// or tone marks make the run one group said as written (Việtnam).
std::size_t scan_vowels(LettersView letters, std::size_t at, Word& word) {
  std::size_t end = at;
  bool written = false;
  while (end < letters.size()) {
    const Letter& letter = letters[end];
    const bool trailing_w = letter.base == U'w' && end > at && !vowel_at(letters, end + 1);
    if ((!is_vowel(letter.base) && !trailing_w) || (end > at && consonant_y(letters, end))) break;
    written = written || letter.base >= 0x80 || letter.tone != Tone::NGANG;
    ++end;
  }
  if (written) {
    Vowel vowel{.written = true, .added = letters[at].added};
    for (std::size_t i = at; i < end; ++i) {
      unicode::append_utf8(vowel.nucleus, letters[i].base);
      if (vowel.tone == Tone::NGANG) vowel.tone = letters[i].tone;
    }
    word.vowels.push_back(std::move(vowel));
    word.runs.emplace_back();
    return end;
  }
  for (const SilentGh& spelling : SILENT_GH) {
    if (end == at + spelling.vowels && matches(letters, at, spelling.written)) {
      word.vowels.push_back(
          {.nucleus = std::string(spelling.nucleus), .before_r = spelling.nucleus, .glide = spelling.glide});
      word.runs.emplace_back();
      return at + spelling.written.size() - 1;  // the t closes the syllable
    }
  }
  // French -eau is ô at the end of a word, an x or s after it silent (Moreau, tableau,
  // Bordeaux); beauty says its vowels otherwise.
  if (end == at + 3 && matches(letters, at, U"eau") &&
      (end == letters.size() || (end + 1 == letters.size() && is_one_of(letters[end].base, U"xs")))) {
    word.vowels.push_back({.nucleus = "ô", .before_r = "ô"});
    word.runs.emplace_back();
    return letters.size();
  }
  const bool at_word_end = end == letters.size();
  for (std::size_t i = at; i < end;) {
    const VowelSpelling* vietnamese = nullptr;
    for (const auto& group : UNMARKED_VIETNAMESE) {
      if (i + group.written.size() == end && matches(letters, i, group.written) &&
          (group.glide || closed_as_vietnamese(letters, end))) {
        vietnamese = &group;
        break;
      }
    }
    if (vietnamese != nullptr) {
      word.vowels.push_back({.nucleus = std::string(vietnamese->nucleus), .written = true});
      word.runs.emplace_back();
      break;
    }
    const VowelSpelling* found = nullptr;
    if (i + 2 == end && at_word_end) {
      for (const auto& group : FINAL_VOWEL_GROUPS) {
        if (matches(letters, i, group.written)) {
          found = &group;
          break;
        }
      }
      // After l or z a final oe that is the word's only vowel is two syllables, ô and i (Chloe,
      // Zoe; Joe, Monroe and aloe say one).
      if (found != nullptr && found->written == U"oe" && i > 0 && word.vowels.empty() &&
          (plain(letters, i - 1, U'l') || plain(letters, i - 1, U'z'))) {
        word.vowels.push_back({.nucleus = "ô", .before_r = "ô"});
        word.runs.emplace_back();
        word.vowels.push_back({.nucleus = "i", .before_r = "ơ"});
        word.runs.emplace_back();
        break;
      }
    }
    if (found == nullptr && i + 1 < end) {
      for (const auto& group : VOWEL_GROUPS) {
        if (!matches(letters, i, group.written)) continue;
        const char32_t second = group.written[1];
        if ((second == U'y' || second == U'w') && vowel_at(letters, i + 2)) continue;
        if (group.written == U"ea" && i + 2 == end && at_word_end) continue;  // Korea
        found = &group;
        break;
      }
    }
    std::size_t length = 2;
    if (found == nullptr) {
      for (const auto& single : SINGLE_VOWELS) {
        if (plain(letters, i, single.written[0])) {
          found = &single;
          break;
        }
      }
      length = 1;
    }
    word.vowels.push_back({.nucleus = std::string(found->nucleus),
                           .before_r = found->before_r,
                           .glide = found->glide,
                           .single = length == 1 ? letters[i].base : 0});
    word.runs.emplace_back();
    i += length;
  }
  return end;
}

// The consonant written at `at` and the number of letters it takes.
std::pair<Consonant, std::size_t> scan_consonant(LettersView letters, std::size_t at) {
  const char32_t letter = letters[at].base;
  if (letter == U'q' && plain(letters, at + 1, U'u') && vowel_at(letters, at + 2)) return {QU, 2};
  // gu before e, i and y is a hard g (guitar); before another vowel, a g and a w (Nicaragua).
  if (letter == U'g' && plain(letters, at + 1, U'u') && front_vowel_at(letters, at + 2)) return {HARD_G, 2};
  if (letter == U'c' && front_vowel_at(letters, at + 1)) return {SOFT_C, 1};
  // A doubled letter is one sound; cc before e, i or y is a k and a soft c (vaccine).
  const bool soft_after_k = letter == U'c' && front_vowel_at(letters, at + 2);
  const std::size_t doubled = plain(letters, at + 1, letter) && !is_vowel(letter) && !soft_after_k ? 2 : 1;
  if (letter == U'g' && front_vowel_at(letters, at + doubled)) return {SOFT_G, doubled};
  for (const Consonant& consonant : CONSONANTS) {
    if (!matches(letters, at, consonant.written)) continue;
    if ((consonant.written == U"nh" && !nh_at(letters, at)) || (consonant.written == U"ngh" && !ngh_at(letters, at))) {
      continue;
    }
    if (consonant.written == U"ch" && (plain(letters, at + 2, U'r') || plain(letters, at + 2, U'l'))) {
      return {GREEK_CH, 2};
    }
    return {consonant, consonant.written.size() == 1 ? doubled : consonant.written.size()};
  }
  return {GLIDE_W, 1};  // a letter no row names is not said
}

Word scan_word(LettersView letters) {
  Word word;
  word.runs.emplace_back();
  std::size_t at = 0;
  // Letters silent at the start of a word: knife, gnome, psycho, wrap, Djokovic.
  for (std::u32string_view silent : {U"kn", U"gn", U"pn", U"ps", U"pt", U"wr", U"mn", U"dj"}) {
    if (matches(letters, 0, silent) && letters.size() > 2) at = 1;
  }
  while (at < letters.size()) {
    if (consonant_y(letters, at)) {
      word.runs.back().push_back(CONSONANT_Y);
      ++at;
      continue;
    }
    if (is_vowel(letters[at].base)) {
      at = scan_vowels(letters, at, word);
      continue;
    }
    const auto [consonant, length] = scan_consonant(letters, at);
    word.runs.back().push_back(consonant);
    at += length;
    if (consonant.written == U"g" && plain(letters, at, U'u') && vowel_at(letters, at + 1)) {
      word.runs.back().push_back(GLIDE_W);
      ++at;
    }
    // An i between the gi said for j, zh or a soft g and another vowel is the gi's own (Jiang
    // is giang, Giovanni giô van ni).
    if (consonant.onset == "gi" && plain(letters, at, U'i') && vowel_at(letters, at + 1)) ++at;
  }
  return word;
}

// Whether the consonants open an English syllable: one (by, shy), a stop and an r, or an l
// after a stop other than t, d and th (fly, dry), an s and a c, k, p, t, m, n or l (sky, sly),
// or an s, a c, p or t and an r or l (spry).
bool opens_english_syllable(std::span<const Consonant> run) {
  if (run.size() > 3) return false;
  const auto stop_and_liquid = [](const Consonant& stop, const Consonant& liquid) {
    const bool l_after_t = stop.onset == "t" || stop.onset == "đ" || stop.onset == "th";
    return stop.sound == Sound::stop && (liquid.sound == Sound::r || (liquid.sound == Sound::lateral && !l_after_t));
  };
  const auto after_s = [&](std::u32string_view letters_after_s) {
    return run[0].written == U"s" && run[1].written.size() == 1 && is_one_of(run[1].written[0], letters_after_s);
  };
  if (run.size() <= 1) return true;
  if (run.size() == 3) return after_s(U"cpt") && stop_and_liquid(run[1], run[2]);
  return stop_and_liquid(run[0], run[1]) || after_s(U"ckptmnl");
}

// Whether the consonants open an English word and are all the letters before its y; none is
// silent (dky, ntny and Pty are abbreviations).
bool opens_english_word(const ConsonantRun& run, std::size_t letters) {
  std::size_t written = 0;
  for (const Consonant& consonant : run) written += consonant.written.size();
  return written == letters && opens_english_syllable(run);
}

// ---- consonants that no syllable says --------------------------------------------------------

// How near a consonant may stand to the vowel before it at a syllable's end: an r, then an l,
// then a nasal, then the stops and hissing sounds (world, film, lamp).
int nearness_to_vowel(Sound sound) {
  switch (sound) {
    case Sound::r: return 3;
    case Sound::lateral: return 2;
    case Sound::nasal: return 1;
    default: return 0;
  }
}

// Whether English or Vietnamese ends a syllable in the consonants (world, texts, Schmidt,
// Donetsk, Deutsch), the silent ones and a falling r aside (high, Nassr): each stands no nearer
// the vowel than the one before it, and after a stop or hissing sound come only t, th and
// hissing sounds, a c, k, ch, p or t after a hissing sound (asks, Donetsk), the g of dg
// (judgment) and the f of pf (Kampf). An abbreviation written onto a word ends none (the khdt
// of sokhdt, the pthpt of thitotnghiepthpt).
bool closes_a_syllable(std::span<const Consonant> run) {
  const Consonant* before = nullptr;
  for (const Consonant& consonant : run) {
    if (consonant.sound == Sound::silent || consonant.sound == Sound::r) continue;
    if (before != nullptr) {
      const int nearness = nearness_to_vowel(consonant.sound);
      const int before_nearness = nearness_to_vowel(before->sound);
      if (nearness > before_nearness) return false;
      if (nearness == 0 && before_nearness == 0) {
        const std::u32string_view written = consonant.written;
        const bool coronal = written == U"t" || written == U"th" || consonant.sound == Sound::sibilant;
        const std::string_view stop = consonant.onset;
        const bool stop_after_hiss =
            before->sound == Sound::sibilant && (stop == "c" || stop == "ch" || stop == "p" || stop == "t");
        const bool one_sound =
            (before->written == U"d" && written == U"g") || (before->written == U"p" && written == U"f");
        if (!coronal && !stop_after_hiss && !one_sound) return false;
      }
    }
    before = &consonant;
  }
  return true;
}

// The consonants that close a Vietnamese syllable, as written.
constexpr std::u32string_view VIETNAMESE_CODAS[] = {U"c", U"ch", U"m", U"n", U"ng", U"nh", U"p", U"t"};

// Whether the letter is a vowel of a syllable: a y before a vowel opens one (kayak).
bool syllable_vowel_at(LettersView letters, std::size_t at) {
  return is_vowel(letters[at].base) && !consonant_y(letters, at);
}

// Where the consonants that no syllable says begin and end among the letters: the first run
// after a vowel that no syllable ends in (at the word's end) or that splits into no end of one
// syllable and beginning of the next (between vowels), such as an abbreviation written onto a
// word. A consonant that closes a Vietnamese syllable stays with the syllable before (the p of
// nghiep in thitotnghiepthpt), and the consonants that open an English syllable with the one
// after. None when every run is said.
std::optional<std::pair<std::size_t, std::size_t>> unsaid_consonants(LettersView letters) {
  std::size_t at = 0;
  while (at < letters.size() && !syllable_vowel_at(letters, at)) ++at;  // each said before the vowel (Stockholm)
  ConsonantRun run;
  std::vector<std::size_t> starts;  // where each consonant of the run is written
  while (at < letters.size()) {
    while (at < letters.size() && syllable_vowel_at(letters, at)) ++at;
    std::size_t end = at;
    while (end < letters.size() && !syllable_vowel_at(letters, end)) ++end;
    // One consonant is said, and so are two between vowels, one closing a syllable and the
    // other opening the next: most runs are.
    if (end - at < (end == letters.size() ? 2 : 3)) {
      at = end;
      continue;
    }
    run.clear();
    starts.clear();
    while (at < end) {
      const auto [consonant, length] =
          consonant_y(letters, at) ? std::pair{CONSONANT_Y, std::size_t{1}} : scan_consonant(letters, at);
      // A w or a j glides into the vowel beside it (Dijk, Ljubljana).
      if (consonant.sound != Sound::glide && consonant.written != U"j") {
        run.push_back(consonant);
        starts.push_back(at);
      }
      at += length;
    }
    if (run.size() < 2) continue;
    const std::span<const Consonant> consonants(run);
    const bool word_end = end == letters.size();
    // The consonants that open the next syllable as English ones do; a silent k before an n
    // (jackknife) and the Vietnamese nh (apnhan) count as one.
    std::size_t opening = 0;
    const auto opens = [&](std::size_t count) {
      const std::size_t first = run.size() - count;
      const bool one_of_two = matches(letters, starts[first], U"kn") || matches(letters, starts[first], U"nh");
      return opens_english_syllable(consonants.last(one_of_two ? count - 1 : count));
    };
    if (!word_end) {
      while (opening < run.size() && opens(opening + 1)) ++opening;
    }
    // A nasal or l that ends the word, or its plural, after other consonants is a syllable of
    // its own in the languages that write it so (rhythm, organisms, Haydn, Kreml).
    std::size_t closing = run.size() - opening;
    if (word_end) {
      const std::size_t plural = run.back().written == U"s" ? 1 : 0;
      const Sound last = run[closing - 1 - plural].sound;
      if (last == Sound::nasal || last == Sound::lateral) closing -= 1 + plural;
    }
    // The more consonants open the next syllable, the fewer the one before must end in.
    if (closes_a_syllable(consonants.first(closing))) continue;
    const bool vietnamese_coda = std::ranges::find(VIETNAMESE_CODAS, run[0].written) != std::end(VIETNAMESE_CODAS);
    return std::pair{starts[vietnamese_coda ? 1 : 0], word_end ? letters.size() : starts[run.size() - opening]};
  }
  return std::nullopt;
}

// ---- syllables ------------------------------------------------------------------------------

struct Syllable {
  std::vector<std::string_view> lead;  // consonants before the onset, each said as a syllable of its own
  std::string_view onset;
  std::u32string_view onset_written;  // the letter written for a one-letter onset
  bool glide = false;  // a w before the vowel: the medial o or u
  Vowel vowel;
  std::string_view coda;
  bool r_fell = false;   // an r after the vowel, not said
  bool short_a = false;  // a before the k of ck or x is ă (jacket, taxi)
};

bool is_t_then_r(const ConsonantRun& run, std::size_t at) {
  return at + 1 < run.size() && run[at].onset == "t" && run[at + 1].sound == Sound::r;
}

// Where the consonants before a vowel begin to open its syllable: the last consonant, or
// tr, which Vietnamese has too (metro is mê trô).
std::size_t onset_start(const ConsonantRun& run) {
  if (run.empty()) return 0;
  return run.size() >= 2 && is_t_then_r(run, run.size() - 2) ? run.size() - 2 : run.size() - 1;
}

std::string_view onset_of(const ConsonantRun& run, std::size_t start) {
  if (start >= run.size()) return {};
  return is_t_then_r(run, start) ? "tr" : run[start].onset;
}

// The consonant closes the syllable, said as a Vietnamese coda; the k of ck or x after a
// makes it ă (jacket is giắc két).
void close_syllable(Syllable& syllable, const Consonant* consonant) {
  if (consonant == nullptr) return;
  syllable.coda = consonant->coda;
  syllable.short_a = consonant->split_onset == "c" || consonant->split_onset == "x";
}

// Of the consonants after the last vowel, the one a Vietnamese syllable keeps: a nasal,
// else an l (said n), else a stop, else an s or z (said t): film is phim, golf gôn.
const Consonant* final_consonant(std::span<const Consonant> run) {
  const Consonant* best = nullptr;
  for (const Consonant& consonant : run) {
    if (consonant.coda.empty()) continue;
    if (best == nullptr || consonant.sound < best->sound) best = &consonant;
  }
  return best;
}

std::vector<Syllable> place_consonants(Word& word) {
  const std::size_t count = word.vowels.size();
  std::vector<Syllable> syllables(count);
  for (std::size_t i = 0; i < count; ++i) syllables[i].vowel = std::move(word.vowels[i]);
  for (std::size_t i = 0; i <= count; ++i) {
    ConsonantRun& run = word.runs[i];
    if (i < count && !run.empty() && run.back().sound == Sound::glide) syllables[i].glide = true;
    std::erase_if(run, [](const Consonant& consonant) { return consonant.sound == Sound::glide; });
    Syllable* before = i > 0 ? &syllables[i - 1] : nullptr;
    // An r falls where another consonant follows it or the word ends (Arsenal is a xen nan,
    // smart xờ mát); alone between vowels it opens the next syllable (Ferrari).
    std::size_t first = 0;
    if (before != nullptr && !run.empty() && run.front().sound == Sound::r && (i == count || run.size() >= 2)) {
      before->r_fell = true;
      first = 1;
    }
    if (i == count) {
      close_syllable(*before, final_consonant(std::span<const Consonant>(run).subspan(first)));
      continue;
    }
    Syllable& next = syllables[i];
    if (i > 0 && run.size() == 1 && !run[0].split_onset.empty()) {
      close_syllable(*before, &run[0]);
      next.onset = run[0].split_onset;
      continue;
    }
    const std::size_t start = std::max(first, onset_start(run));
    next.onset = onset_of(run, start);
    if (start < run.size()) next.onset_written = run[start].written;
    if (before == nullptr) {
      // A cluster at the start of a word: each consonant before the onset is a syllable of
      // its own (Stockholm is xờ tốc hôm, Brazil bờ ra din).
      for (std::size_t at = 0; at < start; ++at) {
        if (!run[at].onset.empty()) next.lead.push_back(run[at].onset);
      }
    } else if (first < start) {
      // Between vowels the first consonant closes the syllable before and the last opens the
      // next. Of those between, a stop before an l or r is a syllable of its own (Netflix is
      // nét phờ lích, espresso ét pờ rê xô); the others are dropped (Armstrong is am trông).
      close_syllable(*before, &run[first]);
      const Sound opening = run[start].sound;
      const bool stop_before_l_or_r =
          (opening == Sound::lateral || opening == Sound::r) && run[start - 1].sound == Sound::stop;
      if (start - first >= 2 && stop_before_l_or_r) {
        next.lead.push_back(run[start - 1].onset);
      }
    }
  }
  return syllables;
}

bool is_stop_coda(std::string_view coda) { return coda == "p" || coda == "t" || coda == "c" || coda == "ch"; }

bool ends_in_front_vowel(std::string_view nucleus) {
  return nucleus.ends_with("i") || nucleus.ends_with("y") || nucleus.ends_with("ê");
}

// The syllable in Vietnamese spelling, as the parser accepts it. The vowel takes its sound
// from the syllable (e is ê when nothing closes it, and ơ before a fallen r), the tone is
// sắc after a stop, and the spelling follows Vietnamese rules (k before e, i; gh and ngh;
// ch and nh after i and ê; uy). When the parser refuses it, the glide, then the coda, then
// the vowel give way: the result is always a syllable. `unstressed_or` says an "or" is ơ,
// as at the end of a word of several syllables (doctor is đốc tơ).
std::string spell_syllable(const Syllable& syllable, bool unstressed_or) {
  const Vowel& vowel = syllable.vowel;
  std::string nucleus = vowel.nucleus;
  std::string coda(vowel.glide ? std::string_view() : syllable.coda);
  if (!vowel.written) {
    if (syllable.r_fell) {
      // or is ơ unstressed, and after w (World is uơn, work uớc).
      nucleus = vowel.single == U'o' && (unstressed_or || syllable.glide) ? "ơ" : vowel.before_r;
    } else if (vowel.single == U'e') {
      nucleus = coda.empty() ? "ê" : "e";
    } else if (vowel.single == U'a' && syllable.short_a) {
      nucleus = "ă";
    }
  }
  if (ends_in_front_vowel(nucleus)) {
    if (coda == "c") coda = "ch";
    if (coda == "ng") coda = "nh";
  } else if (coda == "ch" && !nucleus.ends_with("a")) {
    coda = "c";
  }
  std::string onset(syllable.onset);
  // Before Vietnamese letters the word is Vietnamese: d and s are said as written (Sàigòn).
  if (vowel.written && !vowel.added && (syllable.onset_written == U"d" || syllable.onset_written == U"s")) {
    onset = unicode::to_utf8(syllable.onset_written);
  }
  bool glide = syllable.glide;
  if (glide && (onset == "c" || onset == "qu")) {
    onset = "qu";
    glide = false;
  }
  if ((glide || onset == "qu") && nucleus.starts_with("i")) nucleus.replace(0, 1, "y");

  auto spelled = [&]() -> std::optional<std::string> {
    const std::string_view first = glide ? std::string_view("u") : std::string_view(nucleus);
    std::string written_onset = onset;
    const bool front = starts_with_one_of(first, {"e", "ê", "i", "y"});
    if (written_onset == "c" && front) written_onset = "k";
    if (written_onset == "g" && front) written_onset = "gh";
    if (written_onset == "ng" && front) written_onset = "ngh";
    if (written_onset == "gi" && first.starts_with("i")) written_onset = "g";
    const std::string_view medial =
        !glide ? std::string_view() : (starts_with_one_of(nucleus, {"a", "ă", "e"}) ? "o" : "u");
    Tone tone = vowel.tone;
    if (is_stop_coda(coda) && tone != Tone::SAC && tone != Tone::NANG) tone = Tone::SAC;
    return respell_syllable(compose_syllable(written_onset, medial, nucleus, coda, tone));
  };
  if (auto text = spelled()) return std::move(*text);
  glide = false;
  if (auto text = spelled()) return std::move(*text);
  if (coda == "ch" || coda == "nh") {
    coda = coda == "ch" ? "c" : "n";
    if (auto text = spelled()) return std::move(*text);
  }
  coda.clear();
  if (auto text = spelled()) return std::move(*text);
  nucleus = "ơ";
  if (auto text = spelled()) return std::move(*text);
  return "ơ";
}

// ---- Vietnamese syllables written together ---------------------------------------------------

// Vietnamese surnames written without their marks, said with them where they begin a name
// written together (DoManhHung is đỗ manh hung): as a surname, each is that one name.
struct Surname {
  std::u32string_view written;
  std::string_view said;
};

constexpr Surname SURNAMES[] = {
    {U"nguyen", "nguyễn"}, {U"tran", "trần"},  {U"le", "lê"},      {U"pham", "phạm"},      {U"hoang", "hoàng"},
    {U"huynh", "huỳnh"},   {U"vu", "vũ"},      {U"vo", "võ"},      {U"dang", "đặng"},      {U"bui", "bùi"},
    {U"do", "đỗ"},         {U"ho", "hồ"},      {U"ngo", "ngô"},    {U"duong", "dương"},    {U"ly", "lý"},
    {U"dinh", "đinh"},     {U"dao", "đào"},    {U"doan", "đoàn"},  {U"trinh", "trịnh"},    {U"truong", "trương"},
    {U"luong", "lương"},   {U"lam", "lâm"},    {U"ha", "hà"},      {U"ta", "tạ"},          {U"luu", "lưu"},
};

// The longest Vietnamese syllable written (nghiêng, khuếch).
constexpr std::size_t LONGEST_SYLLABLE = 7;

Letters fold_letters(std::u32string_view written) {
  Letters letters;
  letters.reserve(written.size());
  for (char32_t cp : written) {
    if (!fold_letter(cp, letters)) return {};
  }
  return letters;
}

// One Vietnamese syllable written without its marks that the parser does not take as it
// stands: vowels that only Vietnamese writes so (Nguyen, Duong, Tuyet), or a closing stop
// without the tone it needs (Quoc, Duc): the syllable as the transliteration says it.
std::optional<std::string> unmarked_syllable(std::u32string_view lower) {
  Word word = scan_word(fold_letters(lower));
  const bool one_onset = word.runs[0].size() <= 1 || (word.runs[0].size() == 2 && is_t_then_r(word.runs[0], 0));
  if (word.vowels.size() != 1 || !one_onset || word.runs[1].size() > 1) return std::nullopt;
  const bool closing_stop = lower.ends_with(U"c") || lower.ends_with(U"t") || lower.ends_with(U"p");
  if (!word.vowels[0].written && !closing_stop) return std::nullopt;
  std::string syllable = spell_syllable(place_consonants(word)[0], false);
  const auto token = parse_syllable(syllable);
  if (!token || !spelled_as_vietnamese(*token)) return std::nullopt;
  return syllable;
}

// A cut of letters into Vietnamese syllables, from one position to the end: its first piece
// and what its pieces show, as much as the reading of the word asks.
struct SyllableCut {
  enum class Piece : std::uint8_t { syllable, surname, unmarked_syllable };
  std::size_t next = 0;  // where the first piece ends
  Piece piece = Piece::syllable;
  bool shows_nh = false;          // a piece opens or closes with nh or ngh
  bool holds_unmarked = false;    // a piece is a syllable written without marks between capitals
  bool piece_per_part = true;     // each piece reaches the next capital or the end
};

// What is known of the cuts of the letters from a position on: not yet asked, none, or the
// first that reaches the end.
struct CutsFrom {
  enum class State : std::uint8_t { unknown, dead_end, reaches_end };
  SyllableCut cut;
  State state = State::unknown;
};

// A word to read as Vietnamese syllables written together, from its start or from any letter
// on: the reading around consonants no syllable says asks again for each part of the word
// after a run of them. Where the letters from a position on can be cut depends on that
// position alone (and on whether the part read has marks), so every part that ends where the
// word ends shares what the others learnt, and reading them all stays linear in the word.
struct JoinedSyllables {
  std::u32string lower;
  std::vector<std::size_t> starts;  // where an inner capital begins a piece, in `lower`; then its end
  std::size_t marks_end = 0;        // after the last letter with a Vietnamese letter or mark
  std::size_t nh_end = 0;           // after the first letter of the last nh or ngh
  std::array<std::vector<CutsFrom>, 2> cuts;  // by whether the part read has marks
};

JoinedSyllables joined_syllables_of(std::u32string_view written, LettersView letters) {
  JoinedSyllables word;
  for (std::size_t i = 0; i < written.size(); ++i) {
    // A capital after a small letter, or before one after a capital (ỸNo is Ỹ No).
    const bool next_small = i + 1 < written.size() && unicode::is_lowercase(written[i + 1]);
    if (i > 0 && unicode::is_uppercase(written[i]) &&
        (unicode::is_lowercase(written[i - 1]) || (unicode::is_uppercase(written[i - 1]) && next_small))) {
      word.starts.push_back(word.lower.size());
    }
    word.lower += unicode::to_lower(written[i]);
  }
  word.starts.push_back(word.lower.size());
  // Acute and grave accents are French, Spanish and Portuguese too (Pelé is pê lê).
  for (word.marks_end = letters.size(); word.marks_end > 0; --word.marks_end) {
    const Letter& letter = letters[word.marks_end - 1];
    if (vietnamese_letter(letter.base) ||
        (letter.tone != Tone::NGANG && letter.tone != Tone::SAC && letter.tone != Tone::HUYEN)) {
      break;
    }
  }
  for (const std::size_t at : {word.lower.rfind(U"nh"), word.lower.rfind(U"ngh")}) {
    if (at != std::u32string::npos) word.nh_end = std::max(word.nh_end, at + 1);
  }
  return word;
}

// Where a search for a cut stands at one position. The pieces there are tried in this order:
// a surname, the syllables from the longest, then a syllable written without its marks up to
// the next capital; `tried` is the piece whose rest is being searched.
struct CutSearch {
  enum class Stage : std::uint8_t { surname, syllables, unmarked_syllable, done };
  std::size_t at;
  bool first;  // the first letter of the part read
  Stage stage = Stage::surname;
  std::size_t end = 0;  // the end of the next syllable to try
  SyllableCut tried;
};

// Puts in `tried` the next piece at the search's position that could begin a cut; false when
// every one has been tried.
bool try_next_piece(const JoinedSyllables& word, CutSearch& search, bool marked, bool inner_capitals) {
  using Stage = CutSearch::Stage;
  using Piece = SyllableCut::Piece;
  const std::u32string_view lower(word.lower);
  const std::size_t at = search.at;
  const std::size_t limit = *std::ranges::upper_bound(word.starts, at);
  const bool starts_part = search.first || std::ranges::binary_search(word.starts, at);
  if (search.stage == Stage::surname) {
    search.stage = Stage::syllables;
    search.end = std::min(limit, at + LONGEST_SYLLABLE);
    if (search.first && inner_capitals && !marked && surname_with_marks(lower.substr(at, limit - at))) {
      search.tried = {.next = limit, .piece = Piece::surname};
      return true;
    }
  }
  if (search.stage == Stage::syllables) {
    while (search.end > at) {
      const std::size_t end = search.end--;
      const auto token = parse_syllable(unicode::to_utf8(lower.substr(at, end - at)));
      if (!token || token->punctuation || !spelled_as_vietnamese(*token)) continue;
      const bool opens_with_vowel = !token->onset_text || token->onset_text->empty();
      if (opens_with_vowel && !starts_part && !marked) continue;
      search.tried = {.next = end,
                      .shows_nh = token->onset_text == "nh" || token->onset_text == "ngh" || token->coda_text == "nh",
                      .piece_per_part = end == limit};
      return true;
    }
    search.stage = Stage::unmarked_syllable;
  }
  if (search.stage == Stage::unmarked_syllable) {
    search.stage = Stage::done;
    if (inner_capitals && starts_part && unmarked_syllable(lower.substr(at, limit - at))) {
      search.tried = {.next = limit, .piece = Piece::unmarked_syllable, .holds_unmarked = true};
      return true;
    }
  }
  return false;
}

// The piece of the cut at `at`, as said.
std::string piece_of(const JoinedSyllables& word, std::size_t at, const SyllableCut& cut) {
  const std::u32string_view letters = std::u32string_view(word.lower).substr(at, cut.next - at);
  switch (cut.piece) {
    case SyllableCut::Piece::surname: return std::string(*surname_with_marks(letters));
    case SyllableCut::Piece::unmarked_syllable: return *unmarked_syllable(letters);
    default: return unicode::to_utf8(letters);
  }
}

// The word from the letter `from` on (a position of `lower`) as Vietnamese syllables written
// together, when its Vietnamese marks (Việtnam, BìnhDương) or inner capitals (HoChiMinh) show
// them, or, without either, an nh or ngh that opens or closes one of them, which no other
// language here writes so (Thanhhoa, Nhatrang). Every piece must be a syllable written as
// Vietnamese writes it; an inner capital always begins one, and what lies between two capitals
// may be one syllable written without its marks (NguyenThiAnh). Without marks, a piece after
// the first begins with a consonant (Mourinho is no mo u ri nho).
std::optional<std::string> read_joined_from(JoinedSyllables& word, std::size_t from) {
  const bool marked = word.marks_end > from;
  const bool inner_capitals = *std::ranges::upper_bound(word.starts, from) < word.lower.size();
  if (!marked && !inner_capitals && word.nh_end <= from) return std::nullopt;

  // The first cut, trying pieces depth first as they come, from a list rather than by a call
  // per piece: a word of many syllables has as many pieces.
  std::vector<CutsFrom>& known = word.cuts[marked ? 1 : 0];
  if (known.empty()) known.resize(word.lower.size());
  static const CutsFrom AT_END{.state = CutsFrom::State::reaches_end};
  std::vector<CutSearch> searches{{.at = from, .first = true}};
  std::optional<SyllableCut> found;
  while (!searches.empty()) {
    CutSearch& search = searches.back();
    if (!try_next_piece(word, search, marked, inner_capitals)) {
      if (!search.first) known[search.at].state = CutsFrom::State::dead_end;
      searches.pop_back();
      continue;
    }
    const CutsFrom& rest = search.tried.next == word.lower.size() ? AT_END : known[search.tried.next];
    if (rest.state == CutsFrom::State::dead_end) continue;
    if (rest.state == CutsFrom::State::unknown) {
      searches.push_back({.at = search.tried.next, .first = false});
      continue;
    }
    // The piece tried reaches the end, and so does every piece waiting on it.
    for (const SyllableCut* after = &rest.cut; !searches.empty(); searches.pop_back()) {
      SyllableCut& cut = searches.back().tried;
      cut.shows_nh = cut.shows_nh || after->shows_nh;
      cut.holds_unmarked = cut.holds_unmarked || after->holds_unmarked;
      cut.piece_per_part = cut.piece_per_part && after->piece_per_part;
      if (searches.size() == 1) {
        found = cut;
      } else {
        known[searches.back().at] = {.cut = cut, .state = CutsFrom::State::reaches_end};
        after = &known[searches.back().at].cut;
      }
    }
  }
  if (!found || (!marked && !inner_capitals && !found->shows_nh)) return std::nullopt;
  // A name written without marks is one syllable between capitals (NguyenThiAnh); a word
  // whose capitals hold longer parts is a foreign one (TopCare is no tốp ca re).
  if (found->holds_unmarked && !found->piece_per_part) return std::nullopt;
  std::string out = piece_of(word, from, *found);
  for (std::size_t at = found->next; at < word.lower.size(); at = known[at].cut.next) {
    out += ' ';
    out += piece_of(word, at, known[at].cut);
  }
  return out;
}

}  // namespace

std::optional<std::string> read_joined_syllables(std::u32string_view written) {
  const Letters letters = fold_letters(written);
  if (letters.empty()) return std::nullopt;
  JoinedSyllables word = joined_syllables_of(written, letters);
  return read_joined_from(word, 0);
}

std::optional<std::string_view> surname_with_marks(std::u32string_view lower) {
  const auto* surname = std::ranges::find(SURNAMES, lower, &Surname::written);
  if (surname == std::end(SURNAMES)) return std::nullopt;
  return surname->said;
}

bool spelled_as_vietnamese(const SyllableToken& token) {
  const std::string_view onset = token.onset_text ? std::string_view(*token.onset_text) : std::string_view();
  const std::string_view next = token.medial_text ? *token.medial_text : token.nucleus_text;
  if (next == "y" && !writes_lone_y_after(onset)) return false;
  const bool front = starts_with_one_of(next, {"e", "ê", "i", "y"});
  if (onset == "c" || onset == "ng" || (onset == "g" && token.onset == "G")) return !front;
  if (onset == "k" || onset == "gh" || onset == "ngh") return front;
  return true;
}

bool writes_lone_y_after(std::string_view onset) {
  constexpr std::array<std::string_view, 12> BEFORE_LONE_Y = {"", "h", "k", "l", "m", "n", "qu", "s", "t", "th", "v", "x"};
  return std::ranges::any_of(BEFORE_LONE_Y, [&](std::string_view written) {
    return written.size() == onset.size() && std::ranges::equal(written, onset, {}, {}, [](char c) { return c | 0x20; });
  });
}

bool carries_tone_mark(std::u32string_view letters) {
  return std::ranges::any_of(fold_letters(letters), [](const Letter& letter) { return letter.tone != Tone::NGANG; });
}

std::optional<std::string_view> hissing_plural_syllable(std::u32string_view word) {
  const std::size_t n = word.size();
  if (n < 4 || !word.ends_with(U"es")) return std::nullopt;
  switch (word[n - 3]) {
    case U'x':
    case U'c': return "xét";
    case U's': return word[n - 4] == U's' ? std::nullopt : std::optional<std::string_view>("xét");
    case U'z': return "dét";
    case U'g': return "giét";
    default: return std::nullopt;
  }
}

namespace {

// The word said as Vietnamese syllables, one for each group of vowels, with the consonants
// around them; none for a word without a vowel, or too short to say, which is spelled.
std::optional<std::string> said_as_syllables(std::u32string_view letters_in, Letters letters) {
  const std::size_t written_letters = letters.size();
  // A word of one syllable and -es after a hissing sound. Written small, it is a plural: after
  // a vowel and the hissing consonant, the singular said as it is alone, then the -es (taxes
  // is tếch xét, cases kết xét). Written with a capital, it is a name, its -es as silent as
  // the e alone would be (Bruges is bờ rút, Hodges hốt, Moses mốt).
  if (const std::size_t n = letters.size(); n >= 5 && vowel_groups(letters) == 2) {
    std::u32string ending;
    for (std::size_t at = n - 4; at < n; ++at) ending += letters[at].tone == Tone::NGANG ? letters[at].base : U'\0';
    if (const auto plural = hissing_plural_syllable(ending)) {
      if (unicode::is_uppercase(letters_in[0])) {
        letters.pop_back();
      } else if (vowel_at(letters, n - 4)) {
        if (auto singular = transliterate(letters_in.substr(0, letters_in.size() - 1))) {
          return *singular + ' ' + std::string(*plural);
        }
      }
    }
  }
  // The plural of a word in -o or -y says its singular's last vowel, the -es silent (heroes
  // is hê rô, cities xi ti).
  if (const std::size_t n = letters.size();
      n >= 4 && (matches(letters, n - 3, U"oes") || matches(letters, n - 3, U"ies")) && !vowel_at(letters, n - 4)) {
    letters.pop_back();
  }
  // Spanish, shown by its ñ: an acute accent marks the stress, no tone, and j is said h
  // (Núñez is nu nhét, jalapeño ha la pê nhô).
  if (std::ranges::any_of(letters, [](const Letter& letter) { return letter.base == U'ñ'; })) {
    for (Letter& letter : letters) {
      if (letter.tone == Tone::SAC) letter.tone = Tone::NGANG;
      if (letter.base == U'j') letter.base = U'h';
    }
  }
  // Greek names write an i as oe after ph, and say their final e as i (Phoebe is phi bi,
  // Phoenix phi ních).
  if (letters.size() > 4 && matches(letters, 0, U"phoe")) {
    letters.erase(letters.begin() + 2);
    letters[2].base = U'i';
    if (plain(letters, letters.size() - 1, U'e') && !vowel_at(letters, letters.size() - 2)) letters.back().base = U'i';
  }
  const bool silent_e = rewrite_ending(letters);
  Word word = scan_word(letters);
  if (word.vowels.empty()) return std::nullopt;
  // A y that is the word's only vowel, at its end, after consonants that open English words,
  // is said ai (dry, fly, Sky).
  const bool final_y = word.vowels.size() == 1 && word.vowels[0].single == U'y' && word.runs[1].empty() &&
                       opens_english_word(word.runs[0], letters.size() - 1);
  if (final_y) word.vowels[0] = {.nucleus = "ai", .before_r = "ai", .glide = true};
  // Before one consonant and a silent e a lone vowel is long (Kate is kết, Mike mai, Steve
  // xờ típ), unless an r colours it (care, fire). A long u is iu after the consonants English
  // says a y before it after (mute, cube, huge), and stays u after others (tune, June, rule).
  const bool one_consonant = letters.size() >= 2 && vowel_at(letters, letters.size() - 2);
  if (Vowel& vowel = word.vowels[0]; silent_e && one_consonant && word.vowels.size() == 1 &&
                                     (word.runs[1].empty() || word.runs[1][0].sound != Sound::r)) {
    // x, two sounds, keeps e, i and u short (mixes is mích xét); English a before it is said ê,
    // as before one consonant (taxes is tếch xét).
    const bool short_before_x = letters.back().base == U'x';
    if (vowel.single == U'a') vowel.nucleus = "ê";
    if (vowel.single == U'e' && !short_before_x) vowel.nucleus = "i";
    const ConsonantRun& onset = word.runs[0];
    const bool u_after_y_sound = vowel.single == U'u' && !short_before_x && onset.size() == 1 &&
                                 onset[0].written.size() == 1 && is_one_of(onset[0].written[0], U"ckfhmpv");
    if (((vowel.single == U'i' || vowel.single == U'y') && !short_before_x) || u_after_y_sound) {
      vowel.nucleus = u_after_y_sound ? "iu" : "ai";
      vowel.glide = true;
    }
    vowel.single = 0;
  }
  // Before -ight a first syllable of one consonant and e or o is unstressed, said i or u
  // (delight is đi lai, tonight tu nai).
  if (Vowel& vowel = word.vowels[0]; word.vowels.size() == 2 && word.runs[0].size() == 1 && word.runs[1].size() == 1 &&
                                     (vowel.single == U'e' || vowel.single == U'o') && letters.size() > 4 &&
                                     matches(letters, letters.size() - 4, U"ight")) {
    vowel.nucleus = vowel.single == U'e' ? "i" : "u";
    vowel.single = 0;
  }
  // Three letters or fewer: one vowel among a e i o u, or Vietnamese letters, between single
  // consonants (bus, jam), or a final y (by, dry), else an abbreviation to spell; a name of
  // three letters, written with a capital, is said (Ali, Eva, Lee).
  const bool name = written_letters == 3 && unicode::is_uppercase(letters_in[0]);
  if (written_letters < 4 && !name && !final_y) {
    const Vowel& vowel = word.vowels[0];
    const bool one_vowel = word.vowels.size() == 1 && (vowel.written || (vowel.single != 0 && vowel.single != U'y'));
    if (!one_vowel || word.runs[0].size() > 1 || word.runs[1].size() > 1) return std::nullopt;
  }
  const std::vector<Syllable> syllables = place_consonants(word);
  std::string out;
  auto append = [&](std::string_view piece) {
    if (!out.empty()) out += ' ';
    out += piece;
  };
  for (std::size_t i = 0; i < syllables.size(); ++i) {
    for (std::string_view onset : syllables[i].lead) {
      append(spell_syllable({.onset = onset, .vowel = {.nucleus = "ơ", .written = true, .tone = Tone::HUYEN}}, false));
    }
    append(spell_syllable(syllables[i], syllables.size() > 1 && i + 1 == syllables.size() && !silent_e));
  }
  return out;
}

// The word read around the first run of consonants that no syllable says: that run is said by
// its letters' names where it stands, the letters on either side as words of their own, which
// may hold such runs again, spelled where they are too short to say (sokhdt is xô ca hát dê
// tê). None when every run is said. The parts are read one after the other from a list, not
// each by a call of its own: a long word holds as many runs as its length allows.
std::optional<std::string> read_around_unsaid_consonants(std::u32string_view written, LettersView letters,
                                                         JoinedSyllables whole) {
  const auto unsaid = unsaid_consonants(letters);
  if (!unsaid) return std::nullopt;
  // Parts that end at the same letter share what is known of the cuts into syllables before
  // it: the parts after a run of the word, and those after a run of a part before one.
  struct Ending {
    std::size_t begin;
    JoinedSyllables joined;
  };
  std::vector<Ending> endings;
  endings.push_back({0, std::move(whole)});
  struct Part {
    std::size_t begin;
    std::size_t end;
    bool spelled = false;
    std::optional<std::size_t> ending;  // none for a part that ends where no other does
  };
  std::vector<Part> parts;  // read from the back
  const auto split = [&](const Part& part, std::pair<std::size_t, std::size_t> run) {
    const auto [begin, end] = run;
    if (part.begin + end < part.end) parts.push_back({part.begin + end, part.end, false, part.ending});
    parts.push_back({part.begin + begin, part.begin + end, true});
    parts.push_back({part.begin, part.begin + begin});
  };
  split({0, letters.size(), false, 0}, *unsaid);

  std::string out;
  bool first = true;
  const auto append = [&](std::string_view reading) {
    if (!first) out += ' ';
    out += reading;
    first = false;
  };
  while (!parts.empty()) {
    Part part = parts.back();
    parts.pop_back();
    const std::u32string_view part_written = written.substr(part.begin, part.end - part.begin);
    const LettersView part_letters = letters.subspan(part.begin, part.end - part.begin);
    if (part.spelled) {
      append(spell_letters(unicode::to_utf8(part_written)));
      continue;
    }
    if (!part.ending) {
      endings.push_back({part.begin, joined_syllables_of(part_written, part_letters)});
      part.ending = endings.size() - 1;
    }
    Ending& ending = endings[*part.ending];
    if (auto joined = read_joined_from(ending.joined, part.begin - ending.begin)) {
      append(*joined);
    } else if (const auto run = unsaid_consonants(part_letters)) {
      split(part, *run);
    } else if (auto said = said_as_syllables(part_written, Letters(part_letters.begin(), part_letters.end()))) {
      append(*said);
    } else {
      append(spell_letters(unicode::to_utf8(part_written)));
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> transliterate(std::u32string_view letters_in) {
  Letters letters = fold_letters(letters_in);
  if (letters.empty()) return std::nullopt;
  JoinedSyllables joined = joined_syllables_of(letters_in, letters);
  if (auto syllables = read_joined_from(joined, 0)) return syllables;
  if (letters.size() == letters_in.size()) {
    if (auto said = read_around_unsaid_consonants(letters_in, letters, std::move(joined))) return said;
  }
  return said_as_syllables(letters_in, std::move(letters));
}

}  // namespace orvane::text
