#pragma once
// Readers of chemical formulas, measurement units and measurements for the STEM pass.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/regex.hpp"
#include "core/domain/text/numbers.hpp"

namespace orvane::text {

// Every reading here is made of syllables the syllable parser accepts, so that the acoustic
// model hears words, never fallback tokens.

struct ElementName {
  std::string_view symbol;
  std::string_view name;
};

inline constexpr std::array<ElementName, 34> ELEMENTS = {{
    {"H", "hi đờ rô"},  {"He", "hê li"},      {"Li", "li ti"},     {"Be", "be ri"},   {"B", "bo"},
    {"C", "các bon"},   {"N", "ni tơ"},       {"O", "ô xi"},       {"F", "phờ lo"},   {"Ne", "nê ông"},
    {"Na", "na tri"},   {"Mg", "ma giê"},     {"Al", "nhôm"},      {"Si", "si líc"},  {"P", "phốt pho"},
    {"S", "lưu huỳnh"}, {"Cl", "cờ lo"},      {"K", "ca li"},      {"Ca", "can xi"},  {"Cr", "cờ rôm"},
    {"Mn", "man gan"},  {"Fe", "sắt"},        {"Co", "cô ban"},    {"Ni", "ni ken"},  {"Cu", "đồng"},
    {"Zn", "kẽm"},      {"Br", "bờ rôm"},     {"Ag", "bạc"},       {"Sn", "thiếc"},   {"I", "i ốt"},
    {"Ba", "ba ri"},    {"Au", "vàng"},       {"Hg", "thủy ngân"}, {"Pb", "chì"},
}};

struct UnitReading {
  std::string_view symbol;
  std::string_view reading;
};

// In this order: the unit alternation keeps it among symbols of equal length.
inline constexpr std::array<UnitReading, 53> UNITS = {{
    {"m", "mét"},          {"km", "ki lô mét"},   {"cm", "xen ti mét"},   {"mm", "mi li mét"},
    {"s", "giây"},         {"ms", "mi li giây"},  {"h", "giờ"},           {"Hz", "héc"},
    {"kHz", "ki lô héc"},  {"MHz", "mê ga héc"},  {"GHz", "gi ga héc"},   {"kg", "ki lô gam"},
    {"g", "gam"},          {"N", "niu tơn"},      {"Pa", "pát can"},      {"kPa", "ki lô pát can"},
    {"J", "giun"},         {"W", "oát"},          {"kW", "ki lô oát"},    {"V", "vôn"},
    {"A", "am pe"},        {"C", "cu lông"},      {"Ω", "ôm"},            {"K", "ken vin"},
    {"°C", "độ xê"},       {"mol", "mon"},        {"L", "lít"},           {"mL", "mi li lít"},
    {"ml", "mi li lít"},   {"mg", "mi li gam"},   {"ha", "héc ta"},       {"MW", "mê ga oát"},
    {"GW", "gi ga oát"},   {"kWh", "ki lô oát giờ"}, {"mAh", "mi li am pe giờ"},
    {"Mbps", "mê ga bít trên giây"},               {"bar", "ba"},
    {"mmHg", "mi li mét thuỷ ngân"},               {"inch", "inh"},
    {"nm", "na nô mét"},   {"mmol", "mi li mon"},
    // The kitchen's: grams written short, calories, and the spoons of recipes.
    {"gr", "gam"},         {"kcal", "ki lô ca lo"}, {"cal", "ca lo"},
    {"tbsp", "muỗng canh"}, {"tsp", "muỗng cà phê"},
    // Written with the Greek μ, which the clean-up makes of the micro sign µ.
    {"μm", "mi cờ rô mét"}, {"μg", "mi cờ rô gam"}, {"μs", "mi cờ rô giây"},
    {"μl", "mi cờ rô lít"}, {"μL", "mi cờ rô lít"},
    {"°F", "độ ép"},  // ℉ folds to it
    {"°", "độ"},      // an angle, or a temperature without its scale
}};

// Exact, case-sensitive lookups of the whole text.
std::optional<std::string_view> lookup_element_name(std::string_view symbol);
std::optional<std::string_view> lookup_unit_reading(std::string_view symbol);

// The words of a unit's power: "2" or "²" is " bình phương", "3" or "³" " lập phương", any
// other none.
std::string_view unit_power_words(std::string_view power);

// The unit's reading (the symbol itself when it has none) with the words of its power.
std::string unit_phrase(std::string_view symbol, std::string_view power);

// The unit symbols longest first (by UTF-8 bytes, ties in table order), joined by "|".
const std::string& unit_alternation();

// A unit symbol and its power as a measurement ends, for patterns: group 1 the symbol, group 2
// its power (2 or 3, plain, as a superscript or after "^").
const std::string& unit_with_power();

// A formula or ion read symbol by symbol; `standalone` is true for a formula found in
// running text, which is read only when every symbol is an element and it is no flu strain
// (H5N1). A formula that is not read comes back trimmed, without "_{" and "}".
std::string read_chemistry(std::string_view formula, const NumberReader& reader, bool standalone);

// Whether a formula found in running text is read as one even where the text does not speak
// of chemistry: a formula in capitals whose only count ends it («CO2», «PS3», «KC135») only
// when usual oxidation states of its elements balance (CO2, NH3, HNO3; not PS3) and its count
// is small; every other formula always.
bool reads_as_compound(std::string_view formula);

// Whether a formula found in running text with a charge after it is read as an ion even where
// the text does not speak of chemistry: always, unless it is in capitals and ends in a count
// too large for a formula, a code's («SPF50+» is a sunscreen's).
bool reads_as_ion(std::string_view formula);

// Whether the text speaks of chemistry: axit, oxit, ion, mol, hoá học, dung dịch and the like.
bool speaks_of_chemistry(std::string_view text);

// The words that are chemical formulas with a charge written in superscripts («Fe³⁺»,
// «SO₄²⁻», «Na⁺», «OH⁻»; the clean-up has made digits of the subscripts), read as
// `read_chemistry` reads a standalone formula; a word it does not read as one stays as written.
std::string read_charged_formulas(std::string_view text, const NumberReader& reader);

// A number followed by a unit (and an optional "/unit"): 1 number, 2 unit, 3 its power,
// 4 the second unit, 5 its power. The number may carry a minus; a unit directly followed
// by a letter or digit is no unit.
const regex::Regex& measure_pattern();
// A unit over a unit without a number: 1 unit, 2 power, 3 unit, 4 power.
const regex::Regex& composite_pattern();

// A digit glued to a unit that takes no power («11A3») makes the match no measure: it comes
// back as written.
std::string read_measure(const regex::Match& match, const NumberReader& reader);
std::string read_unit_ratio(const regex::Match& match);

// A number as the STEM pass writes it (optional minus, digits, optional "," or "." and
// digits): the integer part by the reader, "phẩy" and the fraction digit by digit.
std::string read_stem_number(std::string_view number, const NumberReader& reader);

// Every whole number written in thousands groups split by single blanks («1 234 567»: a
// first group of 1-3 digits without a leading 0, then groups of exactly 3 digits) written
// without them. Blanks join no other digit groups («3719 246» is two numbers, «091 234
// 5678» a phone number).
std::string join_blank_thousands(std::string_view text);

// The number joins that the normaliser makes after the STEM pass, made before the measures
// are read so a measured number is read whole: thousands separators ("." or one blank
// before exactly three digits, but not after a lone leading 0), "x" between numbers before
// a measurement, a vulgar fraction before a unit written with digits («2½ kg» is "2 và 1/2
// kg"), and the first number of a range or fraction before a measurement.
std::string join_measured_numbers(std::string_view text, const NumberReader& reader);

}  // namespace orvane::text
