#include "core/domain/text/syllable.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/common/unicode.hpp"
#include "core/domain/text/clean.hpp"

namespace orvane::text {

namespace {

using LabelRow = std::pair<std::string_view, std::string_view>;  // written form, label

constexpr LabelRow kOnsetLabels[] = {
    {"", "NONE"}, {"b", "B"},   {"c", "K"},   {"ch", "CH"}, {"d", "D"},   {"đ", "Đ"},
    {"g", "G"},   {"gh", "G"},  {"gi", "GI"}, {"h", "H"},   {"k", "K"},   {"kh", "KH"},
    {"l", "L"},   {"m", "M"},   {"n", "N"},   {"ng", "NG"}, {"ngh", "NG"}, {"nh", "NH"},
    {"p", "P"},   {"ph", "PH"}, {"qu", "Q"},  {"r", "R"},   {"s", "S"},   {"t", "T"},
    {"th", "TH"}, {"tr", "TR"}, {"v", "V"},   {"x", "X"},
};

constexpr LabelRow kCodaLabels[] = {
    {"", "NONE"}, {"c", "C"},   {"ch", "CH"}, {"i", "J"}, {"m", "M"}, {"n", "N"}, {"ng", "NG"},
    {"nh", "NH"}, {"o", "W"},   {"p", "P"},   {"t", "T"}, {"u", "W"}, {"y", "J"},
};

constexpr LabelRow kNucleusLabels[] = {
    {"a", "A"},   {"ă", "Ă"},   {"â", "Â"},   {"e", "E"},   {"ê", "Ê"},   {"i", "I"},
    {"y", "I"},   {"o", "O"},   {"ô", "Ô"},   {"ơ", "Ơ"},   {"u", "U"},   {"ư", "Ư"},
    {"oo", "OO"}, {"ia", "IÊ"}, {"ya", "IÊ"}, {"iê", "IÊ"}, {"yê", "IÊ"}, {"ua", "UÔ"},
    {"uô", "UÔ"}, {"ưa", "ƯƠ"}, {"ươ", "ƯƠ"},
};

struct GlideRow {
  std::string_view cluster;
  std::string_view glide;
  std::string_view rest;
};

constexpr GlideRow kGlideClusters[] = {
    {"uya", "u", "ya"}, {"uyê", "u", "yê"}, {"oa", "o", "a"}, {"oă", "o", "ă"}, {"oe", "o", "e"},
    {"uâ", "u", "â"},   {"uê", "u", "ê"},   {"uy", "u", "y"}, {"uơ", "u", "ơ"},
};

constexpr std::string_view kNucleusLabelSet[] = {"A", "E", "I", "O", "U", "Ă", "Â", "Ê",
                                                "Ô", "Ơ", "Ư", "OO", "IÊ", "UÔ", "ƯƠ"};
// Nucleus labels that follow the glide W.
constexpr std::string_view kNucleiAfterGlide[] = {"A", "E", "I", "Ă", "Â", "Ê", "Ơ", "IÊ"};

struct ToneRow {
  Tone tone;
  std::string_view label;
  char32_t mark;  // combining mark in decomposed text; 0 for NGANG
};

constexpr ToneRow kTones[] = {
    {Tone::NGANG, "NGANG", 0},     {Tone::HUYEN, "HUYEN", U'\u0300'},
    {Tone::SAC, "SAC", U'\u0301'}, {Tone::HOI, "HOI", U'\u0309'},
    {Tone::NGA, "NGA", U'\u0303'}, {Tone::NANG, "NANG", U'\u0323'},
};

// Two-letter onsets, in the order they are tried.
constexpr std::string_view kTwoLetterOnsets[] = {"ng", "gh", "gi", "kh", "nh", "ph", "th", "tr", "ch"};
constexpr std::string_view kOneLetterOnsets = "bcdghklmnprstvx";
constexpr std::u32string_view kVowelLetters = U"aăâeêioôơuưy";
constexpr std::string_view kStopCodaLabels[] = {"CH", "C", "P", "T"};

// Where the tone mark goes when the nucleus is none of the fixed cases: the first of these
// that occurs, else the first plain vowel that occurs.
constexpr std::u32string_view kMarkedVowels = U"êôơưăâÊÔƠƯĂÂ";
constexpr std::u32string_view kPlainVowels = U"aAeEoOiIuUyY";

// ---- Vietnamese letters without the normalisation library --------------------------------
//
// Nearly every word the front end meets is written in precomposed Vietnamese letters and
// ASCII letters only. Such a text is already NFC, lower-cases letter by letter, and takes
// its tone mark off by a table; anything else goes the general way through unicode.hpp.

// Each vowel in lower case with its toned forms, in the order of `Tone`, and the letter
// left when every mark is taken off (its canonical decomposition's first character).
struct VowelRow {
  char32_t base;
  std::u32string_view forms;
};

constexpr VowelRow kVowelRows[] = {
    {U'a', U"aàáảãạ"}, {U'a', U"ăằắẳẵặ"}, {U'a', U"âầấẩẫậ"}, {U'e', U"eèéẻẽẹ"},
    {U'e', U"êềếểễệ"}, {U'i', U"iìíỉĩị"}, {U'o', U"oòóỏõọ"}, {U'o', U"ôồốổỗộ"},
    {U'o', U"ơờớởỡợ"}, {U'u', U"uùúủũụ"}, {U'u', U"ưừứửữự"}, {U'y', U"yỳýỷỹỵ"},
};
constexpr std::size_t kToneCount = std::size(kTones);
constexpr std::u32string_view kConsonantLetters = U"bcdfghjklmnpqrstvwxzđ";

constexpr std::uint8_t kNoRow = 0xFF;

// One character's UTF-8 bytes, encoded once when the letter table is built.
struct Utf8Char {
  std::array<char, 4> bytes{};
  std::uint8_t size = 0;

  Utf8Char() = default;
  explicit Utf8Char(char32_t cp) {
    std::string text;
    unicode::append_utf8(text, cp);
    size = static_cast<std::uint8_t>(text.size());
    std::ranges::copy(text, bytes.begin());
  }
  std::string_view view() const { return {bytes.data(), size}; }
};

struct VietnameseLetter {
  char32_t lower = 0;     // the letter in lower case, tone kept
  char32_t upper = 0;     // the letter in upper case, tone kept
  char32_t toneless = 0;  // in its own case, tone mark taken off
  char32_t base = 0;      // in its own case, every mark taken off
  char32_t toneless_lower = 0;
  char32_t base_lower = 0;
  Tone tone = Tone::NGANG;
  std::uint8_t row = kNoRow;  // its vowel row, for a vowel
  bool is_upper = false;
  // The UTF-8 forms of `lower`, `toneless`, `base`, `toneless_lower` and `base_lower`.
  Utf8Char lower_text, toneless_text, base_text, toneless_lower_text, base_lower_text;
};

// Every character below this bound is looked up directly; none above is a Vietnamese letter.
constexpr char32_t kLetterBound = 0x1F00;

struct VietnameseLetters {
  std::array<std::uint8_t, kLetterBound> index{};  // 0: none, else position in `letters` + 1
  std::vector<VietnameseLetter> letters;
  std::array<std::array<char32_t, kToneCount>, std::size(kVowelRows)> upper_forms{};

  const VietnameseLetter* find(char32_t cp) const {
    if (cp >= kLetterBound || index[cp] == 0) return nullptr;
    return &letters[index[cp] - 1];
  }

  // The vowel of `letter`'s row and case with the tone's mark.
  char32_t with_tone(const VietnameseLetter& letter, Tone tone) const {
    const auto tone_index = static_cast<std::size_t>(tone);
    return letter.is_upper ? upper_forms[letter.row][tone_index] : kVowelRows[letter.row].forms[tone_index];
  }
};

// The single character that `cp` upper-cases to; 0 when it becomes several.
char32_t upper_of(char32_t cp) {
  const std::u32string upper = unicode::to_upper(cp);
  return upper.size() == 1 ? upper.front() : 0;
}

const VietnameseLetters& vietnamese_letters() {
  static const VietnameseLetters table = [] {
    VietnameseLetters built;
    auto add = [&](char32_t cp, VietnameseLetter letter) {
      built.letters.push_back(letter);
      built.index[cp] = static_cast<std::uint8_t>(built.letters.size());
    };
    // Both cases of a letter given in lower case (its fields `lower`, `toneless`, `base`).
    auto add_both_cases = [&](VietnameseLetter letter) {
      letter.upper = upper_of(letter.lower);
      letter.toneless_lower = letter.toneless;
      letter.base_lower = letter.base;
      add(letter.lower, letter);
      letter.toneless = upper_of(letter.toneless);
      letter.base = upper_of(letter.base);
      letter.is_upper = true;
      add(letter.upper, letter);
    };
    for (std::size_t row = 0; row < std::size(kVowelRows); ++row) {
      const VowelRow& vowels = kVowelRows[row];
      for (std::size_t tone = 0; tone < kToneCount; ++tone) {
        built.upper_forms[row][tone] = upper_of(vowels.forms[tone]);
        add_both_cases(VietnameseLetter{.lower = vowels.forms[tone],
                                        .toneless = vowels.forms[0],
                                        .base = vowels.base,
                                        .tone = static_cast<Tone>(tone),
                                        .row = static_cast<std::uint8_t>(row)});
      }
    }
    for (char32_t consonant : kConsonantLetters) {
      add_both_cases(VietnameseLetter{.lower = consonant, .toneless = consonant, .base = consonant});
    }
    for (VietnameseLetter& letter : built.letters) {
      letter.lower_text = Utf8Char(letter.lower);
      letter.toneless_text = Utf8Char(letter.toneless);
      letter.base_text = Utf8Char(letter.base);
      letter.toneless_lower_text = Utf8Char(letter.toneless_lower);
      letter.base_lower_text = Utf8Char(letter.base_lower);
    }
    return built;
  }();
  return table;
}

// Calls `visit` with each letter of the text; false, having stopped, at the first character
// that is no Vietnamese letter.
template <class Visit>
bool for_each_vietnamese_letter(std::string_view text, Visit&& visit) {
  const VietnameseLetters& table = vietnamese_letters();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    const char32_t cp = byte < 0x80 ? (++pos, char32_t{byte}) : unicode::next_code_point(text, pos);
    const VietnameseLetter* letter = table.find(cp);
    if (letter == nullptr) return false;
    visit(*letter);
  }
  return true;
}

// The text upper-cased, when it is made of Vietnamese letters only.
std::optional<std::string> upper_vietnamese_letters(std::string_view text) {
  std::string upper;
  upper.reserve(text.size());
  const auto append = [&](const VietnameseLetter& letter) { unicode::append_utf8(upper, letter.upper); };
  if (!for_each_vietnamese_letter(text, append)) {
    return std::nullopt;
  }
  return upper;
}

// `extract_tone` of a text made of Vietnamese letters only, in one pass; none for any other
// text. Given `lowered`, the text is lower-cased into it first and split in lower case.
std::optional<Result<ToneSplit>> extract_tone_of_letters(std::string_view syllable, std::string* lowered = nullptr) {
  ToneSplit split;
  std::optional<Tone> tone;
  bool several = false;
  split.base.reserve(syllable.size());
  if (lowered != nullptr) lowered->reserve(syllable.size());
  const bool letters_only = for_each_vietnamese_letter(syllable, [&](const VietnameseLetter& letter) {
    if (lowered != nullptr) lowered->append(letter.lower_text.view());
    split.base.append(lowered != nullptr ? letter.toneless_lower_text.view() : letter.toneless_text.view());
    if (letter.tone == Tone::NGANG) return;
    if (tone && *tone != letter.tone) several = true;
    tone = letter.tone;
    split.tone_letter = lowered != nullptr ? letter.base_lower_text.view() : letter.base_text.view();
  });
  if (!letters_only || syllable.empty()) return std::nullopt;
  if (several) {
    return fail(fmt::format("Âm tiết có nhiều dấu thanh: {}", lowered != nullptr ? std::string_view(*lowered) : syllable));
  }
  split.tone = tone.value_or(Tone::NGANG);
  return split;
}

// The written forms and labels of the tables are a few bytes long: compared byte by byte,
// which costs less than a call to the library's comparison per row.
bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

std::optional<std::string_view> lookup(std::span<const LabelRow> table, std::string_view written) {
  for (const auto& [form, label] : table) {
    if (same_text(form, written)) return label;
  }
  return std::nullopt;
}

bool contains(std::span<const std::string_view> items, std::string_view item) {
  return std::ranges::any_of(items, [&](std::string_view listed) { return same_text(listed, item); });
}

std::optional<Tone> tone_of_mark(char32_t cp) {
  for (const auto& row : kTones) {
    if (row.mark != 0 && row.mark == cp) return row.tone;
  }
  return std::nullopt;
}

char32_t mark_of(Tone tone) {
  for (const auto& row : kTones) {
    if (row.tone == tone) return row.mark;
  }
  return 0;
}

VowelGroup plain_nucleus(std::string_view text, std::string_view label, std::string medial,
                         std::optional<std::string> medial_text) {
  return VowelGroup{std::string(text), std::move(medial), std::move(medial_text), std::string(label)};
}


struct OnsetSplit {
  std::string_view onset;
  bool after_qu = false;
  bool gi_as_g = false;  // "g" cut from a syllable that begins with "gi"
};

OnsetSplit split_onset(std::string_view base, std::u32string_view chars) {
  if (base.starts_with("gi") &&
      (chars.size() == 2 || chars[2] == U'ê' || kVowelLetters.find(chars[2]) == std::u32string_view::npos)) {
    return {"g", false, true};
  }
  if (base.starts_with("qu")) {
    if (chars.size() > 2 && chars[2] == U'ô') return {"q"};
    return {"qu", true};
  }
  if (base.size() > 2 && base.starts_with("ngh")) return {"ngh"};
  for (std::string_view onset : kTwoLetterOnsets) {
    if (same_text(base.substr(0, onset.size()), onset)) return {onset};
  }
  if (!base.empty() && kOneLetterOnsets.find(base.front()) != std::string_view::npos) {
    return {base.substr(0, 1)};
  }
  if (base.starts_with("đ")) return {"đ"};
  return {""};
}

bool ends_with_semivowel_coda(std::u32string_view chars) {
  return !chars.empty() && std::u32string_view(U"iyuo").find(chars.back()) != std::u32string_view::npos;
}

bool is_nucleus_or_glide_cluster(std::string_view text) {
  return nucleus_label(text).has_value() || split_medial_glide(text).has_value();
}

struct CodaSplit {
  std::string_view vowels;
  std::string_view coda;
};

// `chars` holds the characters of `rest`.
CodaSplit split_coda(std::string_view rest, std::u32string_view chars, bool after_qu) {
  if (rest.size() >= 2) {
    for (std::string_view coda : {std::string_view("nh"), std::string_view("ng"), std::string_view("ch")}) {
      if (same_text(rest.substr(rest.size() - 2), coda) && chars.size() > 2) {
        return {rest.substr(0, rest.size() - 2), coda};
      }
    }
    for (char coda : std::string_view("mnptc")) {
      if (rest.back() == coda && chars.size() > 1) return {rest.substr(0, rest.size() - 1), rest.substr(rest.size() - 1)};
    }
  }
  // The whole rest is a vowel group that `parse_vowel_group` takes.
  if (after_qu ? nucleus_label(rest).has_value() : is_nucleus_or_glide_cluster(rest)) return {rest, ""};
  if (chars.size() >= 2 && ends_with_semivowel_coda(chars)) {
    // The semivowels are ASCII, so the last byte is the last character.
    const std::string_view vowels = rest.substr(0, rest.size() - 1);
    if (is_nucleus_or_glide_cluster(vowels)) return {vowels, rest.substr(rest.size() - 1)};
  }
  return {rest, ""};
}

std::optional<std::string> optional_text(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

std::string upper_first(std::string_view text) {
  if (text.empty()) return {};
  std::size_t pos = 0;
  const char32_t first = unicode::next_code_point(text, pos);
  const VietnameseLetter* letter = vietnamese_letters().find(first);
  std::string out;
  if (letter != nullptr) {
    unicode::append_utf8(out, letter->upper);
  } else {
    out = unicode::to_utf8(unicode::to_upper(first));
  }
  out += text.substr(pos);
  return out;
}

}  // namespace

std::pair<std::size_t, std::size_t> word_core_bounds(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = text.size();
  std::size_t pos = 0;
  bool seen = false;
  while (pos < text.size()) {
    const std::size_t at = pos;
    if (is_word_character(unicode::next_code_point(text, pos))) {
      if (!seen) begin = at;
      seen = true;
      end = pos;
    }
  }
  if (!seen) return {text.size(), text.size()};
  return {begin, end};
}

std::string_view tone_label(Tone tone) {
  for (const auto& row : kTones) {
    if (row.tone == tone) return row.label;
  }
  return "NGANG";
}

bool is_word_character(char32_t cp) {
  return cp == U'_' || unicode::is_alphabetic(cp) || unicode::is_decimal_digit(cp) ||
         unicode::is_letter_number(cp) || unicode::is_other_number(cp);
}

std::optional<std::string_view> onset_label(std::string_view written) { return lookup(kOnsetLabels, written); }
std::optional<std::string_view> coda_label(std::string_view written) { return lookup(kCodaLabels, written); }
std::optional<std::string_view> nucleus_label(std::string_view written) { return lookup(kNucleusLabels, written); }

std::string nucleus_text_of(std::string_view written) {
  return nucleus_label(written) ? std::string(written) : std::string();
}

std::optional<GlideSplit> split_medial_glide(std::string_view cluster) {
  for (const auto& row : kGlideClusters) {
    if (same_text(row.cluster, cluster)) return GlideSplit{row.glide, row.rest};
  }
  return std::nullopt;
}

bool medial_accepts_nucleus(std::string_view medial, std::string_view nucleus) {
  if (medial == "NONE") return contains(std::span<const std::string_view>(kNucleusLabelSet), nucleus);
  if (medial == "W") return contains(std::span<const std::string_view>(kNucleiAfterGlide), nucleus);
  return false;
}

Result<ToneSplit> extract_tone(std::string_view syllable) {
  if (auto split = extract_tone_of_letters(syllable)) return std::move(*split);
  const std::u32string decomposed = unicode::to_u32(unicode::nfd(syllable));
  std::u32string kept;
  std::optional<char32_t> last_base;
  std::optional<char32_t> tone_letter;
  std::optional<Tone> tone;
  bool several = false;
  for (char32_t cp : decomposed) {
    const unsigned ccc = unicode::combining_class(cp);
    const std::optional<Tone> mark = ccc != 0 ? tone_of_mark(cp) : std::nullopt;
    if (mark) {
      if (tone && *tone != *mark) several = true;
      tone = mark;
      tone_letter = last_base;
      continue;
    }
    if (ccc == 0) last_base = cp;
    kept.push_back(cp);
  }
  if (several) return fail(fmt::format("Âm tiết có nhiều dấu thanh: {}", syllable));
  ToneSplit split;
  split.base = unicode::nfc(unicode::to_utf8(kept));
  split.tone = tone.value_or(Tone::NGANG);
  if (tone_letter) split.tone_letter = unicode::to_utf8(std::u32string(1, *tone_letter));
  return split;
}

Result<VowelGroup> parse_vowel_group(std::string_view vowels, bool after_qu) {
  if (after_qu) {
    if (auto label = nucleus_label(vowels)) return plain_nucleus(vowels, *label, "W", "u");
    return fail(fmt::format("Phần nguyên âm sau qu không hợp lệ: {}", vowels));
  }
  if (auto split = split_medial_glide(vowels)) {
    return plain_nucleus(split->rest, *nucleus_label(split->rest), "W", std::string(split->glide));
  }
  if (auto label = nucleus_label(vowels)) return plain_nucleus(vowels, *label, "NONE", std::nullopt);
  return fail(fmt::format("Cụm nguyên âm không hợp lệ hoặc chưa có quy tắc: {}", vowels));
}

namespace {

Result<SyllableToken> parse_written_word(std::string_view word) {
  // A word of Vietnamese letters only is clean already and all core: one pass lower-cases
  // it and takes its tone off.
  std::string normalized;
  std::string punctuation;
  std::optional<Result<ToneSplit>> letters_split = extract_tone_of_letters(word, &normalized);
  if (!letters_split) {
    normalized = unicode::to_lower(clean_text(word));
    const auto [core_begin, core_end] = word_core_bounds(normalized);
    if (core_begin == core_end) return fail("Không có âm tiết để phân tích");
    punctuation = normalized.substr(0, core_begin) + normalized.substr(core_end);
    letters_split = extract_tone(std::string_view(normalized).substr(core_begin, core_end - core_begin));
  }
  Result<ToneSplit>& split_tone = *letters_split;
  if (!split_tone) return std::unexpected(std::move(split_tone.error()));
  const std::string& base = split_tone->base;
  const std::u32string base_chars = unicode::to_u32(base);

  const OnsetSplit onset = split_onset(base, base_chars);
  const std::string_view rest = std::string_view(base).substr(onset.onset.size());
  const CodaSplit coda =
      split_coda(rest, std::u32string_view(base_chars).substr(unicode::char_count(onset.onset)), onset.after_qu);
  auto group = parse_vowel_group(coda.vowels, onset.after_qu);
  if (!group) return std::unexpected(std::move(group.error()));

  std::string nucleus = group->nucleus;
  if ((coda.coda == "y" || coda.coda == "u") && group->nucleus_text == "a") nucleus = "Ă";

  std::optional<std::string_view> onset_name;
  if (onset.gi_as_g) {
    onset_name = "GI";
  } else if (onset.onset == "q") {
    onset_name = "Q";
  } else {
    onset_name = onset_label(onset.onset);
  }
  if (!onset_name) return fail(fmt::format("Không nhận diện được âm đầu: {}", onset.onset));
  const std::optional<std::string_view> coda_name = coda_label(coda.coda);
  if (!coda_name) return fail(fmt::format("Không nhận diện được âm cuối: {}", coda.coda));

  if (nucleus.empty() || nucleus == "NONE") return fail("Âm tiết phải có nucleus");
  if (!medial_accepts_nucleus(group->medial, nucleus)) {
    return fail(fmt::format("Âm đệm {} không kết hợp với nguyên âm {}", group->medial, nucleus));
  }
  const Tone tone = split_tone->tone;
  if (contains(std::span<const std::string_view>(kStopCodaLabels), *coda_name) && tone != Tone::SAC &&
      tone != Tone::NANG) {
    return fail("Coda tắc P/T/C/CH chỉ kết hợp với thanh sắc hoặc nặng");
  }

  SyllableToken token;
  token.text = std::string(word);
  token.normalized = std::move(normalized);
  token.onset_text = optional_text(onset.onset);
  token.medial_text = std::move(group->medial_text);
  token.nucleus_text = std::move(group->nucleus_text);
  token.coda_text = optional_text(coda.coda);
  token.tone_letter = std::move(split_tone->tone_letter);
  token.onset = std::string(*onset_name);
  token.medial = std::move(group->medial);
  token.nucleus = std::move(nucleus);
  token.coda = std::string(*coda_name);
  token.tone = tone;
  token.punctuation = optional_text(punctuation);
  return token;
}

}  // namespace

// Parsing is pure, and a few thousand syllables make up nearly all text, each read twice (by
// the normaliser and by the tokeniser): every thread keeps its latest parses in a small table,
// one slot per hash, a newer word taking its slot. Longer words, which no syllable is, are
// parsed each time, so the table stays small whatever the text.
Result<SyllableToken> parse_syllable(std::string_view word) {
  constexpr std::size_t slots = 1024;
  constexpr std::size_t longest_kept = 32;  // bytes
  if (word.size() > longest_kept) return parse_written_word(word);
  struct Slot {
    std::string word;
    std::optional<Result<SyllableToken>> parsed;
  };
  thread_local std::vector<Slot> kept(slots);
  Slot& slot = kept[std::hash<std::string_view>{}(word) % slots];
  if (!slot.parsed || slot.word != word) {
    slot.word.assign(word);
    slot.parsed = parse_written_word(word);
  }
  return *slot.parsed;
}

std::string lower_case(std::string_view text) {
  const VietnameseLetters& table = vietnamese_letters();
  std::string lower;
  lower.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      lower += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
      ++pos;
      continue;
    }
    const VietnameseLetter* letter = table.find(unicode::next_code_point(text, pos));
    if (letter == nullptr) return unicode::to_lower(text);
    lower.append(letter->lower_text.view());
  }
  return lower;
}

std::string apply_tone_mark(std::string_view nucleus, Tone tone) {
  if (tone == Tone::NGANG) return std::string(nucleus);
  std::u32string chars = unicode::to_u32(nucleus);
  const std::string lower = lower_case(nucleus);
  std::size_t index = 0;
  if (lower == "oo") {
    index = 1;
  } else if (lower == "ưa" || lower == "ia" || lower == "ya" || lower == "ua") {
    index = 0;
  } else {
    auto first_of = [&](std::u32string_view candidates) -> std::optional<std::size_t> {
      for (char32_t candidate : candidates) {
        if (auto at = chars.find(candidate); at != std::u32string::npos) return at;
      }
      return std::nullopt;
    };
    index = first_of(kMarkedVowels).or_else([&] { return first_of(kPlainVowels); }).value_or(0);
  }
  if (index >= chars.size()) return std::string(nucleus);
  const VietnameseLetters& letters = vietnamese_letters();
  const VietnameseLetter* vowel = letters.find(chars[index]);
  if (vowel != nullptr && vowel->row != kNoRow && vowel->tone == Tone::NGANG) {
    chars[index] = letters.with_tone(*vowel, tone);
    return unicode::to_utf8(chars);
  }
  std::u32string marked = unicode::to_u32(unicode::nfd(unicode::to_utf8(std::u32string(1, chars[index]))));
  marked.push_back(mark_of(tone));
  const std::u32string composed = unicode::to_u32(unicode::nfc(unicode::to_utf8(marked)));
  chars.replace(index, 1, composed);
  return unicode::to_utf8(chars);
}

std::string compose_syllable(std::optional<std::string_view> onset, std::optional<std::string_view> medial,
                             std::string_view nucleus, std::optional<std::string_view> coda, Tone tone) {
  std::string out(onset.value_or(""));
  // "qu" already writes the glide.
  if (onset != std::optional<std::string_view>("qu")) out += medial.value_or("");
  out += apply_tone_mark(nucleus, tone);
  out += coda.value_or("");
  return out;
}

std::optional<std::string> respell_syllable(std::string_view word) {
  const auto token = parse_syllable(word);
  if (!token) return std::nullopt;
  auto view = [](const std::optional<std::string>& text) -> std::optional<std::string_view> {
    if (!text) return std::nullopt;
    return std::string_view(*text);
  };
  const std::string composed = compose_syllable(view(token->onset_text), view(token->medial_text),
                                                token->nucleus_text, view(token->coda_text), token->tone);
  bool has_upper = false;
  bool has_lower = false;
  const bool letters_only = for_each_vietnamese_letter(word, [&](const VietnameseLetter& letter) {
    has_upper = has_upper || letter.is_upper;
    has_lower = has_lower || !letter.is_upper;
  });
  if (!letters_only) {
    has_upper = false;
    has_lower = false;
    for (char32_t cp : unicode::to_u32(word)) {
      has_upper = has_upper || unicode::is_uppercase(cp);
      has_lower = has_lower || unicode::is_lowercase(cp);
    }
  }
  if (has_upper && !has_lower) {
    auto upper = upper_vietnamese_letters(composed);
    return upper ? std::move(*upper) : unicode::to_upper(composed);
  }
  std::size_t pos = 0;
  if (!word.empty() && unicode::is_uppercase(unicode::next_code_point(word, pos))) return upper_first(composed);
  return composed;
}

}  // namespace orvane::text
