/*
 * Tests of the STEM pass readers: the order of the unit alternation, the exact element and unit
 * lookups, formula reading, the compound, ion and chemistry-context decisions, the reading of STEM
 * numbers, and whole texts read through `read_stem`. Most cases go through one north-dialect
 * reader built at file scope, and a few check that the south reader gives the same words. Case
 * tables pair an input with its expected reading and stream the input on failure, so a failing
 * case names itself.
 */
#include "core/domain/text/stem_chemistry.hpp"

#include <gtest/gtest.h>

#include "core/domain/text/stem_math.hpp"

namespace orvane::text {
namespace {

// Built once and shared by every test; `expect_readings` falls back to it when no reader is given.
const NumberReader north = stem_number_reader(Dialect::north);

TEST(UnitAlternation, LongestSymbolsFirstInTableOrder) {
  // Symbols are ordered by UTF-8 bytes, not by characters: "°C" is 3 bytes and so sits among the
  // three-letter symbols, and "Ω" is 2 bytes and sits among the two-letter ones. Ties keep table
  // order, so "kHz" comes before "MHz".
  EXPECT_EQ(unit_alternation(),
            "Mbps|mmHg|inch|mmol|kcal|tbsp|kHz|MHz|GHz|kPa|°C|mol|kWh|mAh|bar|cal|tsp|μm|μg|μs|μl|μL|°F|km|cm|mm|ms|Hz|"
            "kg|Pa|kW|Ω|mL|ml|mg|ha|MW|GW|nm|gr|°|m|s|h|g|N|J|W|V|A|C|K|L");
}

TEST(Lookups, AreExactAndCaseSensitive) {
  EXPECT_EQ(lookup_element_name("Cl"), "cờ lo");
  EXPECT_EQ(lookup_element_name("Hg"), "thủy ngân");
  // A lowercase symbol and one with a leading blank both miss, because the match is on the whole
  // text, byte for byte.
  EXPECT_EQ(lookup_element_name("cl"), std::nullopt);
  EXPECT_EQ(lookup_element_name(" H"), std::nullopt);
  EXPECT_EQ(lookup_unit_reading("Ω"), "ôm");
  EXPECT_EQ(lookup_unit_reading("°C"), "độ xê");
  EXPECT_EQ(lookup_unit_reading("KM"), std::nullopt);
}

TEST(ReadChemistry, FormulasAndIons) {
  struct Case {
    const char* formula;
    bool standalone;
    const char* reading;
  };
  // Standalone cases such as "C2", "B2", "F1" and "MP3" are expected back as written. A
  // non-standalone unknown symbol ("Xy2") stays as written, but its count is still read. A count
  // too long to read in words stays in digits.
  const Case cases[] = {
      {"H2O", true, "hi đờ rô hai ô xi"},
      {"H2SO4", true, "hi đờ rô hai lưu huỳnh ô xi bốn"},
      {"Ca(OH)2", true, "can xi mở ngoặc ô xi hi đờ rô đóng ngoặc hai"},
      {"Fe3+", true, "sắt ba dương"},
      {"O2-", true, "ô xi hai âm"},
      {"O2", true, "ô xi hai"},
      {"O3", true, "ô xi ba"},
      {"Cl2", true, "cờ lo hai"},
      {"PCB2", true, "phốt pho các bon bo hai"},
      {"C2", true, "C2"},
      {"B2", true, "B2"},
      {"F1", true, "F1"},
      {"A4", true, "A4"},
      {"G7", true, "G7"},
      {"MP3", true, "MP3"},
      {"NaCl", false, "na tri cờ lo"},
      {"Xy2", false, "Xy hai"},
      {" H_{2}O ", false, "hi đờ rô hai ô xi"},
      {"H2O + CO2", false, "H2O + CO2"},
      {"H2o", false, "H2o"},
      {"", false, ""},
      {"H99999999999999999999", false, "hi đờ rô 99999999999999999999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_chemistry(c.formula, north, c.standalone), c.reading) << c.formula;
  }
}

// A formula in capitals with its count at the end is a compound only where usual oxidation
// states balance; every other written formula counts as one.
TEST(ReadChemistry, CompoundsWrittenInCapitalsAreToldFromCodes) {
  for (const char* compound : {"CO2", "NO2", "SO3", "NH3", "CH4", "HNO3", "KNO3", "CS2", "H2O", "Ca(OH)2", "NaCl"}) {
    EXPECT_TRUE(reads_as_compound(compound)) << compound;
  }
  // These codes are refused. "KC135" has a count that is too large. "SO4" has no charge, and its
  // states do not balance: S at +6 against four O at -2.
  for (const char* code : {"PS3", "PS4", "PS5", "PC1", "KC135", "PCB2", "SO4", "CO99"}) {
    EXPECT_FALSE(reads_as_compound(code)) << code;
  }
  // With a charge: an ion, but for a count too large for a formula in capitals.
  for (const char* ion : {"NH4", "Fe3", "SO4", "Na", "Cu2"}) EXPECT_TRUE(reads_as_ion(ion)) << ion;
  // Both are in capitals and end in a count too large for a formula, so even with a charge they
  // are not ions.
  for (const char* code : {"SPF50", "PA25"}) EXPECT_FALSE(reads_as_ion(code)) << code;
  EXPECT_TRUE(speaks_of_chemistry("Gốc SO4 trong dung dịch"));
  EXPECT_TRUE(speaks_of_chemistry("AXIT mạnh"));
  // "phản ứng" alone does not make this text speak of chemistry, so the capitalised code stays a
  // code.
  EXPECT_FALSE(speaks_of_chemistry("Máy PS4 và phản ứng của khán giả"));
}

TEST(ReadStemNumber, DecimalMarkAndSign) {
  EXPECT_EQ(read_stem_number("3,5", north), "ba phẩy năm");
  // The fraction is read digit by digit, so its trailing zero is spoken as "không".
  EXPECT_EQ(read_stem_number("-1.50", north), "âm một phẩy năm không");
  EXPECT_EQ(read_stem_number("24", stem_number_reader(Dialect::south)), "hai mươi bốn");
}

struct StemCase {
  const char* text;
  const char* reading;
};

// Runs the whole STEM pass, so each case also covers the joins made before the measures are read.
void expect_readings(std::initializer_list<StemCase> cases, const NumberReader& reader = north) {
  for (const auto& c : cases) EXPECT_EQ(read_stem(c.text, reader), c.reading) << c.text;
}

TEST(Measures, NumbersWithUnits) {
  // "lớp 12A" reads A as amperes. "mét" is no unit symbol. In "5 kmh" the unit runs into a letter,
  // and in "x5 km" the number is glued to a letter; all three of these stay as written.
  expect_readings({
      {"5 km", "năm ki lô mét"},
      {"5km", "năm ki lô mét"},
      {"3,5 kg", "ba phẩy năm ki lô gam"},
      {"60 km/h", "sáu mươi ki lô mét trên giờ"},
      {"20 m2", "hai mươi mét bình phương"},
      {"20 m^2", "hai mươi mét bình phương"},
      {"9,8 m/s2", "chín phẩy tám mét trên giây bình phương"},
      {"25°C", "hai mươi lăm độ xê"},
      {"1.50 kg", "một phẩy năm không ki lô gam"},
      {"3 A và 2 C", "ba am pe và hai cu lông"},
      {"lớp 12A", "lớp mười hai am pe"},
      {"5 mét", "5 mét"},
      {"5 kmh", "5 kmh"},
      {"x5 km", "x5 km"},
      {"2 mL nước, 4 Ω", "hai mi li lít nước, bốn ôm"},
  });
}

TEST(Measures, UnitRatiosWithoutANumber) {
  expect_readings({
      {"tốc độ km/h", "tốc độ ki lô mét trên giờ"},
      {"đơn vị m/s", "đơn vị mét trên giây"},
      {"m/s2", "mét trên giây bình phương"},
  });
}

// Readings that follow the normaliser's number joins, made before the measures are read.
TEST(Measures, NumbersJoinedBeforeTheUnitIsRead) {
  // "1.000 đồng" shows the thousands join without a measure. In "5x20m" only the number next to
  // the unit is read.
  expect_readings({
      {"1.000 km", "một nghìn ki lô mét"},
      {"1.000.000 m", "một triệu mét"},
      {"10 000 km", "mười nghìn ki lô mét"},
      {"0.125 kg", "không phẩy một hai năm ki lô gam"},
      {"20-25°C", "hai mươi đến hai mươi lăm độ xê"},
      {"1,5 – 2,5 kg", "một phẩy năm đến hai phẩy năm ki lô gam"},
      {"5x20m", "5 nhân hai mươi mét"},
      {"20x30x40 cm", "20 nhân 30 nhân bốn mươi xen ti mét"},
      {"1/2 kg", "một phần hai ki lô gam"},
      {"1.000 đồng", "1000 đồng"},
  });
}

TEST(Measures, MendedReadings) {
  expect_readings({
      // A unit glued to a following digit is no unit: clock times and the like stay.
      {"15h45p", "15h45p"},
      {"7h30p", "7h30p"},
      // A minus before the number, but not after a digit.
      {"-5°C", "âm năm độ xê"},
      {"nhiệt độ -3,5 °C", "nhiệt độ âm ba phẩy năm độ xê"},
      // Superscript powers.
      {"70m²", "bảy mươi mét bình phương"},
      {"8 cm³", "tám xen ti mét lập phương"},
      {"9,8 m/s²", "chín phẩy tám mét trên giây bình phương"},
      // Numbers of any length.
      {"99999999999999999999 km",
       "chín mươi chín tỷ chín trăm chín mươi chín triệu chín trăm chín mươi chín nghìn chín trăm chín mươi chín tỷ "
       "chín trăm chín mươi chín triệu chín trăm chín mươi chín nghìn chín trăm chín mươi chín ki lô mét"},
  });
  // The south reader gives the same words for this number.
  expect_readings({{"24 kg", "hai mươi bốn ki lô gam"}}, stem_number_reader(Dialect::south));
}

}  // namespace
}  // namespace orvane::text
