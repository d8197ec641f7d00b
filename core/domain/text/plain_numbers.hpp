#pragma once
// Plain numbers: thousands separators, fractions, percentages, decimals and integers.

#include <string>
#include <string_view>

#include "core/domain/text/frontend.hpp"

namespace orvane::text {

// «1.000.000» and «10 000» written without their separators.
void join_thousands(std::string& text);
// «3/4», «1/2%».
void read_fractions(std::string& text, Dialect dialect);
// «12,5%», «100%».
void read_percentages(std::string& text, Dialect dialect);
// Decimals, integers, numbers before a slash or a final full stop, «4G».
void read_plain_numbers(std::string& text, Dialect dialect);

}  // namespace orvane::text
