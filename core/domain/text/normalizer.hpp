#pragma once
// The normaliser: a fixed, ordered chain of pattern rules that rewrites raw Vietnamese text
// (clock times, dates, phone numbers, e-mail addresses, signs, money, fractions, ranges,
// percentages, decimals and integers, STEM notation) into words the tokeniser can read, and
// the final token pass that reads every remaining word. The chain's order is written in
// normalizer.cpp; each family of rules lives in a file of its own beside it (clock_times,
// dates, digit_strings, money_units, sequences, plain_numbers; rule_support holds what they
// share).

#include <string>
#include <string_view>

#include "core/domain/text/frontend.hpp"

namespace orvane::text {

// The normalised text: words joined by single blanks. Without a front end the rules read
// with two empty reading maps, the given dialect and every switch on. Never fails: a rule
// whose search gives up leaves the text as it stood before that rule.
std::string normalize_text(std::string_view text, Dialect dialect, const TextFrontend* frontend = nullptr);

// Every maximal run of letters (`is_letter`, clean.hpp) replaced by its `read_word` reading;
// everything else copied as it stands.
std::string read_word_runs(std::string_view text, const TextFrontend& frontend);

// The characters 0-9 of the text, in order.
std::string keep_ascii_digits(std::string_view text);

}  // namespace orvane::text
