#pragma once
// Plain numbers: thousands separators, fractions, percentages, decimals and integers.

#include <string>
#include <string_view>

#include "core/domain/text/frontend.hpp"

namespace orvane::text {

// Thousands written the English way, with commas, as `commas_group_thousands` tells them from
// a decimal comma (two groups or more, or one beside a currency): «4,250,000» is written
// «4.250.000», «1,234,567.89» «1.234.567,89», «$2,500» «$2.500»; «1,500 kg» keeps its comma.
void mark_english_thousands(std::string& text);
// «1.000.000» and «10 000» written without their separators.
void join_thousands(std::string& text);
// «3/4», «1/2%».
void read_fractions(std::string& text, Dialect dialect);
// «12,5%», «100%».
void read_percentages(std::string& text, Dialect dialect);
// Decimals, integers, numbers before a slash or a final full stop, «4G».
void read_plain_numbers(std::string& text, Dialect dialect);
// The last step: every ASCII digit that no rule read is read here (`read_digit_run`), set
// apart from the marks around it. Digits glued to letters are left to the token pass, which
// reads such a word piece by piece.
void read_leftover_digits(std::string& text, Dialect dialect);

}  // namespace orvane::text
