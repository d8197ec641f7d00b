#pragma once
// The built-in reading tables of words that are not Vietnamese syllables: letter names,
// English words, foreign names and loanwords, acronyms and brands. Each is a JSON resource
// parsed once per process on first use and then only read; every reading is Vietnamese
// syllables joined by blanks.

#include <optional>
#include <string>
#include <string_view>

namespace orvane::text {

// The reading whose key equals the word exactly, case included.
std::optional<std::string> lookup_brand_reading(std::string_view word);
// The brand whose key in ASCII capitals is the word: MICROSOFT is Microsoft.
std::optional<std::string> lookup_brand_in_capitals(std::string_view word);
std::optional<std::string> lookup_acronym_reading(std::string_view word);
// English words, foreign names and loanwords; the word is fully lower-cased before the
// exact lookup.
std::optional<std::string> lookup_english_reading(std::string_view word);
// A Vietnamese place name written without its marks, as English-language text writes it,
// exactly as written ("Da Nang", "Hue") or run together ("Danang"): the name with its marks
// ("Đà Nẵng").
std::optional<std::string> lookup_place_name(std::string_view written);
// Whether a place name of the table, or the first word of one, is the word.
bool begins_place_name(std::string_view word);
// The spoken name of one lower-case letter ("đ" -> "đê").
std::optional<std::string> lookup_letter_reading(std::string_view letter);

}  // namespace orvane::text
