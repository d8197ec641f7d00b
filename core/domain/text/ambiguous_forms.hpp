#pragma once
// What a mark between two numbers means, decided once per mark: from the form's own evidence
// first (what its numbers can be, their padding, a unit glued on), the words around it second.
// A rule that reads such a form asks here; it keeps no list of the words before the form.

#include <cstddef>
#include <string_view>

namespace orvane::text {

// ---- a slash between numbers ----------------------------------------------------------------

// What a slash between two numbers is, as the rules read it.
enum class SlashMeaning {
  open,             // nothing settles it: the words that name a day decide, else it is a share
  date,             // a day and its month: «hạn chót 28/11», «Giảm 30/4», «1/5 năm nay»
  share,            // a fraction: «2/3 thìa», «1/3 khán giả», «tỷ lệ 1/3», «9/4 lít»
  out_of,           // read "trên": a house, a class, a level, a rank, a mark out of a scale
  round_the_clock,  // «24/7», «24/24»: "trên", unless the words that name a day make it a date
  expiry,           // a card's month and two-digit year: «hết hạn 09/27»
  seasons,          // two years of a season or a period: «2023/24», «2023/2024», «2021/2025»
};

// The meaning of the numbers joined by slashes at text[begin, end): «28/11», a span of days
// in one month «2-14/9», a month and its year «9/2024», or a house's numbers «123/45/6».
SlashMeaning slash_meaning(std::string_view text, std::size_t begin, std::size_t end);

// Whether a noun of quantity follows byte `at` of the text (blanks between): a unit, a
// counted noun, a measure of the kitchen, số, phần or a percent sign after any pair of
// numbers; after a pair whose first number is not above its second (`share_shaped`), also
// what a share is taken of (khán giả, học sinh, diện tích…).
bool quantity_follows(std::string_view text, std::size_t at, bool share_shaped);

// ---- a dash between numbers ----------------------------------------------------------------

// What a dash between two numbers is, as the rules read it.
enum class DashMeaning {
  open,   // a range, unless the date words make it a date
  score,  // read number by number: «thắng 3-1», «vượt qua Malaysia 2-1», «Arsenal 2-1 Chelsea»
  code,   // part of a model's code, no range: «i5-12400F»
};

// The meaning of the two numbers and the dash (or a score's colon) at text[begin, end):
// «2-1», «5 - 10», «2:1».
DashMeaning dash_meaning(std::string_view text, std::size_t begin, std::size_t end);

}  // namespace orvane::text
