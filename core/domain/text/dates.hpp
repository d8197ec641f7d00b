#pragma once
// Dates: day, month and year, days and months without the year where the words around
// make them dates, months with their year, quarters, and the month and ordinal words.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/domain/text/frontend.hpp"

namespace orvane::text {

// The month after "tháng": its number, but April is "tư" in every dialect.
std::string read_month(std::uint32_t month, Dialect dialect);
// A year written with its last two digits, as it is said: «25» is "hai lăm", «30» "ba mươi",
// «07» "không bảy".
std::string read_short_year(std::string_view digits, Dialect dialect);
// Whole dates («12/05/2024», «5-6-2024», «12.05.2024»), days and months without the year
// after their words, and a month with its year after "tháng".
void read_dates(std::string& text, Dialect dialect);
// «quý 3/2024», «quý IV/2023»: the quarter and its year; read before the dates, which would
// take «3/2024» for a month.
void read_quarters(std::string& text, Dialect dialect);
// «Q4/2027», «Q3.2026», «Q1-2025»: a quarter written short, with a year of this era so that
// «Q4» of an address stays a district; read before the codes, which would spell «Q1-2025».
void read_short_quarters(std::string& text, Dialect dialect);
// «tháng 4» and «tháng 04» are "tháng tư", «tháng 01» "tháng một", «thứ 1» "thứ nhất",
// «thứ 4» "thứ tư".
void read_ordinal_words(std::string& text, Dialect dialect);

}  // namespace orvane::text
