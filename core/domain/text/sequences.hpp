#pragma once
// Numbers joined by marks that are no dates, times or fractions: versions and addresses
// with their dots, ranges, scores, ratios, and the signs of equations and comparisons.

#include <string>
#include <string_view>

#include "core/domain/text/frontend.hpp"

namespace orvane::text {

// Numbers joined by dots that are neither thousands groups nor a date: «2.0.4», «10.0.0.1»,
// «phiên bản 2.1», «Chương 2.3».
void read_dotted_groups(std::string& text, const TextFrontend& frontend);
// Readings that depend on a word or sign in the same clause: operators in equations,
// ratios and scores.
void read_clause_signs(std::string& text, Dialect dialect);
// Arithmetic and comparison signs: «2 + 3», «1920x1080», «a = b», «x & y», «a < b», «T+2», «OPEC+».
void read_operators(std::string& text);
// A time zone's offset keeps its sign: «GMT+7» is "GMT cộng 7", «UTC-5» "UTC trừ 5", «GMT+5:30»
// too, so it runs before the clock times.
void read_time_zone_offsets(std::string& text);
// «4-3-3», «12-34-56»: three or more numbers joined by dashes, read one by one.
void read_number_sequences(std::string& text, Dialect dialect);
// «5-10», «5-10%», «5% - 7%»: "đến" between the bounds.
void read_ranges(std::string& text, Dialect dialect);

}  // namespace orvane::text
