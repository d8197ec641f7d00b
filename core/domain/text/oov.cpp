#include "core/domain/text/oov.hpp"

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <functional>
#include <ranges>
#include <utility>
#include <vector>

#include "core/common/unicode.hpp"
#include "core/domain/text/abbreviations.hpp"
#include "core/domain/text/clean.hpp"
#include "core/domain/text/normalizer.hpp"
#include "core/domain/text/numbers.hpp"
#include "core/domain/text/reading_tables.hpp"
#include "core/domain/text/stem_chemistry.hpp"
#include "core/domain/text/syllable.hpp"
#include "core/domain/text/transliteration.hpp"

namespace orvane::text {
namespace {

struct RomanStep {
  std::string_view symbol;
  std::uint32_t value;
};

constexpr std::array<RomanStep, 13> ROMAN_NUMERALS{{{"M", 1000},
                                                    {"CM", 900},
                                                    {"D", 500},
                                                    {"CD", 400},
                                                    {"C", 100},
                                                    {"XC", 90},
                                                    {"L", 50},
                                                    {"XL", 40},
                                                    {"X", 10},
                                                    {"IX", 9},
                                                    {"V", 5},
                                                    {"IV", 4},
                                                    {"I", 1}}};

std::uint32_t roman_letter_value(char letter) {
  switch (letter) {
    case 'I': return 1;
    case 'V': return 5;
    case 'X': return 10;
    case 'L': return 50;
    case 'C': return 100;
    case 'D': return 500;
    case 'M': return 1000;
    default: return 0;
  }
}

std::string write_roman(std::uint32_t value) {
  std::string out;
  for (const auto& step : ROMAN_NUMERALS) {
    while (value >= step.value) {
      out += step.symbol;
      value -= step.value;
    }
  }
  return out;
}

bool is_letter_char(char32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
  return cp >= 0xAA && unicode::is_alphabetic(cp);
}

bool is_numeral_char(char32_t cp) {
  if (cp < 0x80) return cp >= '0' && cp <= '9';
  return cp >= 0xB2 && (unicode::is_decimal_digit(cp) || unicode::is_letter_number(cp) || unicode::is_other_number(cp));
}

bool is_ascii_digit(char32_t cp) { return cp >= '0' && cp <= '9'; }

// Latin letters that no decomposition takes apart, written as the letters they are said
// like: «Ødegaard», «Straße», «Łukasz», «İstanbul» are read as Odegaard, Strasse, Lukasz,
// Istanbul.
struct FoldedLetter {
  char32_t letter;
  std::u32string_view folded;
};

constexpr FoldedLetter FOLDED_LETTERS[] = {
    {U'ø', U"o"}, {U'Ø', U"O"}, {U'æ', U"e"},  {U'Æ', U"E"},  {U'œ', U"e"},  {U'Œ', U"E"}, {U'ł', U"l"},
    {U'Ł', U"L"}, {U'ß', U"ss"}, {U'ẞ', U"SS"}, {U'ı', U"i"},  {U'İ', U"I"},  {U'ð', U"d"}, {U'Ð', U"D"},
    {U'þ', U"th"}, {U'Þ', U"Th"}, {U'ŧ', U"t"}, {U'Ŧ', U"T"},  {U'ħ', U"h"},  {U'Ħ', U"H"}, {U'ŋ', U"ng"},
    {U'Ŋ', U"Ng"}, {U'ƀ', U"b"},  {U'ɨ', U"i"},  {U'ʉ', U"u"},
};

std::u32string fold_latin_letters(std::u32string_view chars) {
  std::u32string out;
  out.reserve(chars.size());
  for (char32_t cp : chars) {
    const auto* found = std::ranges::find(FOLDED_LETTERS, cp, &FoldedLetter::letter);
    if (found != std::end(FOLDED_LETTERS)) {
      out += found->folded;
    } else {
      out += cp;
    }
  }
  return out;
}

// The letters lower-cased and without their marks, when that leaves ASCII letters only:
// «François» is francois, «José» jose.
std::optional<std::string> unmarked_ascii(std::u32string_view letters) {
  std::string out;
  for (char32_t cp : letters) {
    for (char32_t lower : unicode::to_lower(cp)) {
      const char32_t base = lower < 0x80 ? lower : unicode::to_u32(unicode::nfd(unicode::to_utf8(std::u32string_view(&lower, 1))))[0];
      if (base >= 0x80) return std::nullopt;
      out += static_cast<char>(base);
    }
  }
  return out;
}

// A loanword table's reading of a word written with foreign marks, or of a plural whose
// singular the table holds («Games» is read as game, «sizes» as size and the syllable of its
// -es, «fixes» as fix and that syllable).
std::optional<std::string> loanword_reading(std::u32string_view letters, bool written_in_ascii) {
  const auto ascii = unmarked_ascii(letters);
  if (!ascii) return std::nullopt;
  if (!written_in_ascii) {
    if (auto reading = lookup_english_reading(*ascii)) return reading;
  }
  if (ascii->size() < 4 || !ascii->ends_with('s') || ascii->ends_with("ss")) return std::nullopt;
  const std::string_view word(*ascii);
  const auto syllable = ascii->size() >= 5 ? hissing_plural_syllable(unicode::to_u32(word)) : std::nullopt;
  if (!syllable) {
    // -ies is the plural of -y (cities), -oes of -o (heroes).
    if (word.ends_with("ies")) {
      if (auto reading = lookup_english_reading(std::string(word.substr(0, word.size() - 3)) + 'y')) return reading;
    }
    return lookup_english_reading(word.substr(0, word.size() - (word.ends_with("oes") ? 2 : 1)));
  }
  for (const std::size_t ending : {1, 2}) {
    if (auto reading = lookup_english_reading(word.substr(0, word.size() - ending))) {
      return *reading + ' ' + std::string(*syllable);
    }
  }
  return std::nullopt;
}

// The plain letter of a Vietnamese vowel written with a mark, in either case (ề is e, Ợ is o),
// which a writer draws it out with («vềeee» is về); 0 for another character, and for ư: ưu is
// a vowel pair of its own (lưu, cứu).
char plain_letter_of_marked_vowel(char32_t cp) {
  if (cp >= U'Ạ' && cp <= U'ỹ') {  // the block of Vietnamese letters, by vowel: ạ … ặ, ẹ … ệ, …
    constexpr std::pair<char32_t, char> BLOCK[] = {
        {U'ặ', 'a'}, {U'ệ', 'e'}, {U'ị', 'i'}, {U'ợ', 'o'}, {U'ủ', 'u'}, {U'ự', 0}, {U'ỹ', 'y'}};
    return std::ranges::find_if(BLOCK, [cp](const auto& last) { return cp <= last.first; })->second;
  }
  constexpr std::u32string_view OTHERS = U"àáâãèéêìíòóôõùúýăĩũơÀÁÂÃÈÉÊÌÍÒÓÔÕÙÚÝĂĨŨƠ";
  constexpr std::string_view LETTERS = "aaaaeeeiioooouuyaiuoaaaaeeeiioooouuyaiuo";
  const std::size_t at = OTHERS.find(cp);
  return at == std::u32string_view::npos ? 0 : LETTERS[at];
}

// A Vietnamese syllable whose last vowel, written with a mark, a writer drew out with its
// plain letter («vềeee», «béeee», «khóoo», «cảaa»): the word without them. No Vietnamese word
// ends so, though the parser takes some of these shapes (khóoo). None for another word.
std::optional<std::string_view> without_drawn_out_marked_vowel(std::string_view word) {
  if (word.empty()) return std::nullopt;
  const char plain = static_cast<char>(word.back() | 0x20);
  if (plain != 'a' && plain != 'e' && plain != 'i' && plain != 'o' && plain != 'u' && plain != 'y') return std::nullopt;
  std::size_t end = word.size();
  while (end > 0 && (word[end - 1] | 0x20) == plain) --end;
  if (end == 0 || static_cast<unsigned char>(word[end - 1]) < 0x80) return std::nullopt;
  // The letter before them, decoded here for the two lengths Vietnamese vowels are written in.
  const auto byte = [&](std::size_t back) { return end >= back ? static_cast<unsigned char>(word[end - back]) : 0u; };
  char32_t before = 0;
  if (byte(2) >= 0xC3 && byte(2) <= 0xC6) before = ((byte(2) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
  if (byte(3) == 0xE1) before = ((byte(3) & 0x0Fu) << 12) | ((byte(2) & 0x3Fu) << 6) | (byte(1) & 0x3Fu);
  if (plain_letter_of_marked_vowel(before) != plain) return std::nullopt;
  const std::string_view syllable = word.substr(0, end);
  const auto token = parse_syllable(syllable);
  if (!token || token->punctuation || !spelled_as_vietnamese(*token)) return std::nullopt;
  return syllable;
}

// The word without the repeats of its last letter when a writer drew it out: three or more
// («rồiii», «khônggg»), or two after a Vietnamese tone mark («quáá»). Capitals without a
// tone mark are an acronym (AAA), one letter that is no syllable, repeated, is that letter
// each time (www), and a capital after a small letter begins a syllable (DỡHuyY).
std::optional<std::u32string> without_drawn_out_ending(std::u32string_view letters, bool in_capitals) {
  std::size_t run = 1;
  while (run < letters.size() && letters[letters.size() - 1 - run] == letters.back()) ++run;
  const bool tone_mark = carries_tone_mark(letters);
  if (run < 2 || (run == 2 && !tone_mark) || (in_capitals && !tone_mark)) return std::nullopt;
  if (run == letters.size() && !parse_syllable(unicode::to_utf8(letters.substr(0, 1)))) return std::nullopt;
  return std::u32string(letters.substr(0, letters.size() - run + 1));
}

// The name of a letter; a letter with marks that has no name of its own is named by its
// letter without the tone mark (ế is ê), else by its base letter (é is e, ñ is n).
std::optional<std::string> letter_name(char32_t letter) {
  const std::string lower = unicode::to_utf8(unicode::to_lower(letter));
  if (auto name = lookup_letter_reading(lower)) return name;
  if (letter < 0xC0) return std::nullopt;
  if (auto toneless = extract_tone(lower); toneless && toneless->base != lower) {
    if (auto name = lookup_letter_reading(toneless->base)) return name;
  }
  const std::u32string decomposed = unicode::to_u32(unicode::nfd(lower));
  if (decomposed.size() < 2) return std::nullopt;
  return lookup_letter_reading(unicode::to_utf8(decomposed.substr(0, 1)));
}

void append_piece(std::string& out, std::string_view piece) {
  if (piece.empty()) return;
  if (!out.empty()) out += ' ';
  out += piece;
}

// Letter names for the letters, and each run of numerals read where it stands: the
// reading of a word keeps the order in which it is written ("A1B2" -> a, 1, bê, 2).
std::string spell_in_place(std::u32string_view chars, const std::function<bool(char32_t)>& is_numeral,
                           const std::function<std::string(std::u32string_view)>& read_numerals) {
  std::string out;
  std::u32string run;
  auto flush_run = [&] {
    if (run.empty()) return;
    append_piece(out, read_numerals(run));
    run.clear();
  };
  for (char32_t cp : chars) {
    if (is_numeral(cp)) {
      run += cp;
      continue;
    }
    flush_run();
    if (!is_letter_char(cp)) continue;
    if (auto name = letter_name(cp)) append_piece(out, *name);
  }
  flush_run();
  return out;
}

// Element symbols written together (NaOH, MgO): a formula, spelled as an acronym is.
bool is_element_symbols(std::string_view word) {
  std::size_t symbols = 0;
  for (std::size_t at = 0; at < word.size(); ++symbols) {
    const std::size_t length = at + 1 < word.size() && word[at + 1] >= 'a' && word[at + 1] <= 'z' ? 2 : 1;
    if (!lookup_element_name(word.substr(at, length))) return false;
    at += length;
  }
  return symbols >= 2;
}

}  // namespace

void append_letters(std::u32string_view chars, std::u32string& out) {
  for (char32_t cp : chars) {
    if (is_letter_char(cp)) out += cp;
  }
}

void append_numerals(std::u32string_view chars, std::u32string& out) {
  for (char32_t cp : chars) {
    if (is_numeral_char(cp)) out += cp;
  }
}

std::string spell_letters(std::string_view text) {
  std::string out;
  for (char32_t cp : unicode::to_u32(text)) {
    if (auto name = letter_name(cp)) append_piece(out, *name);
  }
  return out;
}

std::string spell_letters_and_digits(std::string_view text) {
  return spell_in_place(unicode::to_u32(text), is_ascii_digit, [](std::u32string_view digits) {
    std::string words;
    for (const auto& word : read_digits(unicode::to_utf8(digits))) append_piece(words, word);
    return words;
  });
}

namespace {

// The value of a Roman numeral in capitals, when it is written in its canonical form.
std::optional<std::uint32_t> canonical_roman_value(std::string_view word) {
  if (word.empty() || word.size() > 15) return std::nullopt;
  // Signed: a run of small letters before a large one (IIIIIIV) can take the sum below zero.
  std::int64_t sum = 0;
  std::uint32_t largest = 0;
  for (auto it = word.rbegin(); it != word.rend(); ++it) {
    std::uint32_t value = roman_letter_value(*it);
    if (value == 0) return std::nullopt;
    if (value < largest) {
      sum -= value;
    } else {
      sum += value;
      largest = value;
    }
  }
  if (sum < 1 || sum > 3999) return std::nullopt;
  const auto value = static_cast<std::uint32_t>(sum);
  if (write_roman(value) != word) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint32_t> read_roman_numeral(std::string_view word) {
  if (word.size() < 2) return std::nullopt;
  // Two capitals are far more often an abbreviation (CV, MC, CD, XL) than a number.
  if (word.size() == 2 && word.find_first_not_of("IVX") != std::string_view::npos) return std::nullopt;
  return canonical_roman_value(word);
}

std::optional<std::uint32_t> read_roman_numeral_characters(std::string_view characters) {
  const std::u32string chars = unicode::to_u32(characters);
  if (chars.size() == 1) {
    const std::optional<double> value = unicode::numeric_value(chars[0]);
    // Whole numbers only, and no larger than a Roman numeral character's (ↈ is 100000).
    if (!value || *value < 1 || *value > 100000 || *value != std::trunc(*value)) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
  }
  // Several make a number as the letters they stand for do: ⅩⅡ is XII. Written in these
  // characters, two are never an abbreviation.
  return canonical_roman_value(unicode::ascii_upper(unicode::nfkc(characters)));
}

namespace {

bool in_ascii_capitals(std::string_view word) {
  return std::ranges::all_of(word, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The English table's reading of the word, or of a brand written in capitals (MICROSOFT is
// Microsoft). Three capitals are an abbreviation (dự án BOT), never the one syllable their
// small letters make (BOT is no bot, MAC no Mac), and are spelled; a reading of more
// syllables says their letters or a word of theirs (UDP diu đi pi, ALO a lô). Capitals said as
// a word of one syllable stand in the acronym table (VIP víp, HOT hót).
std::optional<std::string> english_reading(std::string_view word) {
  auto reading = lookup_english_reading(word);
  if (!reading && in_ascii_capitals(word)) reading = lookup_brand_in_capitals(word);
  if (reading && word.size() == 3 && in_ascii_capitals(word) && reading->find(' ') == std::string::npos) {
    return std::nullopt;
  }
  return reading;
}

// A reading of the front end's maps as the text gets it. The user's readings may hold numbers
// («Nam» read «123 Nam»): those are read as in any text, the words beside them as the reading
// has them; the user's maps are not asked again, so a reading never reads itself.
std::string map_reading(const std::string& reading, const TextFrontend& frontend) {
  std::size_t pos = 0;
  while (pos < reading.size()) {
    const auto byte = static_cast<unsigned char>(reading[pos]);
    const char32_t cp = byte < 0x80 ? (++pos, char32_t{byte}) : unicode::next_code_point(reading, pos);
    if (cp < 0x80 ? (cp >= '0' && cp <= '9') : !is_letter(cp) && unicode::is_numeric(cp)) {
      return normalize_text(reading, frontend.dialect);
    }
  }
  return reading;
}

// The readings keyed by the word exactly as written: the user's, acronyms, brands.
std::optional<std::string> exact_case_reading(std::string_view word, const TextFrontend& frontend) {
  if (!frontend.readings.empty()) {
    auto found = frontend.readings.find(std::string(word));
    if (found != frontend.readings.end()) return map_reading(found->second, frontend);
  }
  if (auto reading = lookup_acronym_reading(word)) return reading;
  return lookup_brand_reading(word);
}

// Whether the word's second letter is a capital: a word in capitals, not one that only begins
// with a capital.
bool second_letter_capital(std::string_view word) {
  std::size_t at = 0;
  if (word.empty()) return false;
  unicode::next_code_point(word, at);
  return at < word.size() && unicode::is_uppercase(unicode::next_code_point(word, at));
}

// The readings keyed by the lower-cased word, when the front end reads English words: the
// phrase table and the user's, then the English table. A chat form written in capitals is an
// abbreviation of something else («BN» a patient, «DC» a direct current, «KO» a knockout):
// the phrase table does not read it.
std::optional<std::string> lower_case_reading(std::string_view word, const TextFrontend& frontend) {
  if (!frontend.read_english_words) return std::nullopt;
  const std::string lower = unicode::to_lower(word);
  auto found = frontend.readings_lower.find(lower);
  if (found != frontend.readings_lower.end() && !(second_letter_capital(word) && is_chat_form(lower))) {
    return map_reading(found->second, frontend);
  }
  return english_reading(word);
}

// Whether the word writes k before a, ă, â, o, ô, ơ, u or ư, with a tone mark or without,
// which Vietnamese spelling never does (it writes c there): the parser takes «ko» for a
// syllable, but it is chat's "không".
bool k_before_back_vowel(std::string_view word) {
  if (word.size() < 2 || (word[0] | 0x20) != 'k') return false;
  const auto byte = [&word](std::size_t at) { return at < word.size() ? static_cast<unsigned char>(word[at]) : 0u; };
  const unsigned lead = byte(1);
  if (lead < 0x80) {
    const char vowel = static_cast<char>(lead | 0x20);
    return vowel == 'a' || vowel == 'o' || vowel == 'u';
  }
  // Decoded here for the two lengths Vietnamese vowels are written in.
  char32_t vowel = 0;
  if (lead >= 0xC3 && lead <= 0xC6) vowel = ((lead & 0x1Fu) << 6) | (byte(2) & 0x3Fu);
  if (lead == 0xE1) vowel = ((lead & 0x0Fu) << 12) | ((byte(2) & 0x3Fu) << 6) | (byte(3) & 0x3Fu);
  const char32_t small = vowel < 0x100 ? vowel | 0x20 : vowel;
  return (small >= U'à' && small <= U'ã') || (small >= U'ò' && small <= U'õ') || small == U'ù' || small == U'ú' ||
         vowel == U'ă' || vowel == U'Ă' || vowel == U'ũ' || vowel == U'Ũ' || vowel == U'ơ' || vowel == U'Ơ' ||
         vowel == U'ư' || vowel == U'Ư' || (vowel >= U'Ạ' && vowel <= U'ặ') || (vowel >= U'Ọ' && vowel <= U'ự');
}

// The reading without its first words where the text right before the word says them
// already: «Tổ chức WHO» is Tổ chức y tế thế giới, «đồng VND» đồng.
std::string without_words_said_before(std::string reading, std::string_view before) {
  if (reading.empty()) return reading;
  // Where each of the words right before begins, nearest first, only blanks between them and
  // the word; as many as the reading has words.
  const std::size_t words = 1 + std::ranges::count(reading, ' ');
  std::vector<std::size_t> starts;
  std::size_t end = before.size();
  while (end > 0 && before[end - 1] == ' ') --end;
  const std::size_t said_end = end;
  while (starts.size() < words && end > 0 && end < before.size()) {
    const std::size_t blank = before.rfind(' ', end - 1);
    const std::size_t start = blank == std::string_view::npos ? 0 : blank + 1;
    // A mark or digit ends the phrase before («tổ chức. WHO» says both).
    if (std::ranges::any_of(before.substr(start, end - start), [](char c) {
          return static_cast<unsigned char>(c) < 0x80 && !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        })) {
      break;
    }
    starts.push_back(start);
    end = blank == std::string_view::npos ? 0 : blank;
    while (end > 0 && before[end - 1] == ' ') --end;
  }
  // The longest run of them that begins the reading is said once; words are alike when their
  // syllables are (uỷ and ủy).
  auto alike = [](std::string_view text) {
    std::string out;
    for (const auto part : std::views::split(text, ' ')) {
      const std::string_view word(part.begin(), part.end());
      if (!out.empty()) out += ' ';
      out += unicode::to_lower(respell_syllable(word).value_or(std::string(word)));
    }
    return out;
  };
  // Bytes first: the word a phrase begins with has as many characters as the reading's first
  // word, and the same ASCII letters where both have one.
  const std::string_view opening(reading.data(), std::min(reading.find(' '), reading.size()));
  std::erase_if(starts, [&](std::size_t start) {
    const std::string_view word = before.substr(start, std::min(before.find(' ', start), said_end) - start);
    std::size_t at = 0;
    std::size_t other = 0;
    while (at < word.size() && other < opening.size()) {
      const auto mine = static_cast<unsigned char>(word[at]);
      const auto theirs = static_cast<unsigned char>(opening[other]);
      if (mine < 0x80 && theirs < 0x80 && (mine | 0x20) != (theirs | 0x20)) return true;
      unicode::next_code_point(word, at);
      unicode::next_code_point(opening, other);
    }
    return at < word.size() || other < opening.size();
  });
  if (starts.empty()) return reading;
  const std::string spoken = alike(reading);
  for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
    const std::string said = alike(before.substr(*start, said_end - *start));
    if (spoken.starts_with(said) && (spoken.size() == said.size() || spoken[said.size()] == ' ')) {
      std::size_t at = 0;
      for (std::size_t word = 0; word <= static_cast<std::size_t>(std::ranges::count(said, ' ')); ++word) {
        at = reading.find(' ', at);
        if (at == std::string::npos) return {};
        ++at;
      }
      return reading.substr(at);
    }
  }
  return reading;
}

// Whether the rhyme is one the parser takes and Vietnamese never writes: e or o before a final
// u, e before a final i or y (EU, KEY).
bool foreign_rhyme(const SyllableToken& token) {
  const std::string rhyme = unicode::ascii_lower(token.nucleus_text + token.coda_text.value_or(""));
  return rhyme == "eu" || rhyme == "ou" || rhyme == "ei" || rhyme == "ey";
}

// Capitals that parse as a syllable Vietnamese would write otherwise (CEO, CIA, EU): an
// abbreviation, never a Vietnamese word.
bool is_capital_abbreviation(std::string_view word) {
  if (word.size() < 2 || word.size() > 5 || !in_ascii_capitals(word)) return false;
  const auto token = parse_syllable(word);
  return token && (!spelled_as_vietnamese(*token) || foreign_rhyme(*token));
}

// A word that ends in a small y after a consonant (try, By), or of three letters with a y
// between consonants that the English table holds (gym; chat's «tym» stays a syllable), and
// parses as a syllable Vietnamese would not write so: English. Longer words of a lone y before
// consonants parse as no syllable (myth, lynx). Tested for every word: the first checks are cheap.
bool is_english_y_word(std::string_view word) {
  const auto consonant = [](char c) {
    const char letter = static_cast<char>(c | 0x20);
    return letter >= 'a' && letter <= 'z' && !std::string_view("aeiouy").contains(letter);
  };
  const bool final_y = word.size() >= 2 && word.back() == 'y' && consonant(word[word.size() - 2]);
  const bool middle_y = !final_y && word.size() == 3 && word[1] == 'y' && consonant(word[0]) && consonant(word[2]);
  if (!final_y && !(middle_y && lookup_english_reading(word))) return false;
  // «công ty», «Thy»: no parse needed for an onset Vietnamese writes before a lone y.
  if (final_y && writes_lone_y_after(word.substr(0, word.size() - 1))) return false;
  const auto token = parse_syllable(word);
  return token && !spelled_as_vietnamese(*token);
}

// Whether a capital follows a small letter in the word (NghiÁn, HíAi).
bool has_inner_capital(std::string_view word) {
  bool small_before = false;
  for (std::size_t pos = 0; pos < word.size();) {
    const auto byte = static_cast<unsigned char>(word[pos]);
    const char32_t cp = byte < 0x80 ? (++pos, char32_t{byte}) : unicode::next_code_point(word, pos);
    const bool capital = cp < 0x80 ? cp >= 'A' && cp <= 'Z' : unicode::is_uppercase(cp);
    if (capital && small_before) return true;
    small_before = !capital;
  }
  return false;
}

}  // namespace

std::string read_word(std::string_view word, const TextFrontend& frontend, std::string_view before) {
  if (auto reading = exact_case_reading(word, frontend)) {
    return before.empty() ? std::move(*reading) : without_words_said_before(std::move(*reading), before);
  }
  // Looked for only after a capital: the test costs every word of the text.
  if (word.size() >= 5 && word.back() >= 'A' && word.back() <= 'Z') {
    if (auto reading = read_acronym_with_suffix(word)) return std::move(*reading);
  }
  if (frontend.read_roman_numerals) {
    if (auto value = read_roman_numeral(word)) {
      return read_signed_integer(static_cast<std::int64_t>(*value), frontend.dialect);
    }
  }
  if (is_capital_abbreviation(word)) {
    if (auto reading = lower_case_reading(word, frontend)) return std::move(*reading);
    return spell_letters(word);
  }
  if (frontend.read_english_words && is_english_y_word(word)) {
    if (auto reading = lower_case_reading(word, frontend)) return std::move(*reading);
    if (auto said = read_oov_word(word)) return std::move(*said);
  }
  if (const auto syllable = without_drawn_out_marked_vowel(word)) {
    return frontend.respell_syllables ? *respell_syllable(*syllable) : std::string(*syllable);
  }
  // A word Vietnamese would spell otherwise is asked of the tables before it is taken as a
  // syllable.
  if (k_before_back_vowel(word)) {
    if (auto reading = lower_case_reading(word, frontend)) return std::move(*reading);
  }
  if (auto respelled = respell_syllable(word)) {
    // A capital after a small letter begins another syllable: NghiÁn is nghi án. (A respelling
    // keeps no such capital, so a word spelled as its respelling has none.)
    if (*respelled != word && has_inner_capital(word)) {
      if (auto joined = read_joined_syllables(unicode::to_u32(word))) return std::move(*joined);
    }
    return frontend.respell_syllables ? std::move(*respelled) : std::string(word);
  }
  if (auto reading = lower_case_reading(word, frontend)) return std::move(*reading);
  return std::string(word);
}

void read_place_names(std::string& text) {
  auto is_capital = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto is_small = [](char c) { return c >= 'a' && c <= 'z'; };
  // Whether the byte is an ASCII word character, or the first byte of a Latin letter with
  // marks (U+00C0-U+01BF, U+1E00-U+1FFF), which Vietnamese words are full of: the Unicode
  // tables are asked only about other characters.
  auto word_byte = [](char c) -> std::optional<bool> {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) return std::isalnum(byte) || byte == '_';
    if ((byte >= 0xC3 && byte <= 0xC6) || byte == 0xE1) return true;
    return std::nullopt;
  };
  auto word_before = [&](std::size_t at) {
    if (at == 0) return false;
    return word_byte(text[at - 1]).value_or(is_word_character(code_point_before(text, at)));
  };
  // Whether a word ends at `at`: no letter, digit or low line follows.
  auto word_ends = [&](std::size_t at) {
    if (at == text.size()) return true;
    if (const auto known = word_byte(text[at])) return !*known;
    std::size_t next = at;
    return !is_word_character(unicode::next_code_point(text, next));
  };
  std::string out;
  std::size_t copied = 0;  // the text before this is in `out`
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!is_capital(text[at]) || word_before(at)) continue;
    std::size_t end = at + 1;
    while (end < text.size() && is_small(text[end])) ++end;
    if (!word_ends(end) || !begins_place_name(std::string_view(text).substr(at, end - at))) continue;
    // The longest name of up to four words, one blank between them.
    std::optional<std::string> name;
    std::size_t name_end = end;
    for (int words = 1; words <= 4; ++words) {
      if (auto found = lookup_place_name(std::string_view(text).substr(at, end - at))) {
        name = std::move(found);
        name_end = end;
      }
      if (end + 2 >= text.size() || text[end] != ' ' || !is_capital(text[end + 1])) break;
      std::size_t next = end + 2;
      while (next < text.size() && is_small(text[next])) ++next;
      if (!word_ends(next)) break;
      end = next;
    }
    if (!name) continue;
    out.append(text, copied, at - copied);
    out += *name;
    copied = name_end;
    at = name_end - 1;
  }
  if (copied == 0) return;
  out.append(text, copied);
  text = std::move(out);
}

bool has_table_reading(std::string_view word, const TextFrontend& frontend) {
  return exact_case_reading(word, frontend) || lower_case_reading(word, frontend);
}

std::optional<std::string> read_oov_word(std::string_view word) {
  if (auto reading = lookup_acronym_reading(word)) return reading;
  if (auto reading = lookup_brand_reading(word)) return reading;
  if (auto reading = english_reading(word)) return reading;
  if (const auto syllable = without_drawn_out_marked_vowel(word)) return std::string(*syllable);

  const std::u32string chars = fold_latin_letters(unicode::to_u32(word));
  std::u32string letters;
  append_letters(chars, letters);
  if (letters.empty()) return std::nullopt;

  bool has_upper = false;
  bool has_lower = false;
  for (char32_t letter : letters) {
    if (!letter_name(letter)) return std::nullopt;
    has_upper = has_upper || unicode::is_uppercase(letter);
    has_lower = has_lower || unicode::is_lowercase(letter);
  }
  const bool has_non_letter = letters.size() != chars.size();
  const bool written_in_ascii = std::ranges::all_of(word, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!has_non_letter) {
    if (auto reading = loanword_reading(letters, written_in_ascii)) return reading;
    if (auto shorter = without_drawn_out_ending(letters, has_upper && !has_lower)) {
      const std::string said = unicode::to_utf8(*shorter);
      if (parse_syllable(said)) return said;
      return read_oov_word(said);
    }
  }
  // Capitals are an acronym unless Vietnamese tone marks show syllables («ĐẮK LẮK»).
  const bool in_capitals = has_upper && !has_lower && !carries_tone_mark(letters);
  // A foreign word or name is said as Vietnamese syllables (Juventus is giu ven tút); an
  // acronym, a formula, a code with digits or signs, and a word without a vowel are spelled.
  if (!has_non_letter && !in_capitals && !is_element_symbols(word)) {
    // A place written together with its capitals is that place (HaLong as Halong is).
    if (has_upper && written_in_ascii) {
      if (auto place = lookup_place_name(std::string(word.substr(0, 1)) + unicode::ascii_lower(word.substr(1)))) {
        return place;
      }
    }
    if (auto syllables = transliterate(chars)) return syllables;
  }

  // Numerals stay as written where they stand; the tokeniser reads the result again.
  return spell_in_place(chars, is_numeral_char, [](std::u32string_view numerals) { return unicode::to_utf8(numerals); });
}

}  // namespace orvane::text
