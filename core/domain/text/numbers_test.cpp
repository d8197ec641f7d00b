/*
 * Tests the Vietnamese number readers against worked examples in the north, central and south
 * dialects. The readers cover integers of any length with signs and leading zeros, digit strings,
 * decimals, fractions, clock times, and a reader bound to one dialect. The integer cases show the
 * dialect rules: where the tens are zero, north says "linh" and the others "lẻ"; for thousands,
 * north says "nghìn" and the others "ngàn"; after a tens word, south keeps "bốn" where the others
 * say "tư". Text that is no integer comes back unchanged, and a final check bounds how the time
 * grows on inputs near a million digits.
 */
#include "core/domain/text/numbers.hpp"

#include <string>

#include <gtest/gtest.h>

#include "core/common/test_support.hpp"

namespace orvane::text {
namespace {

// One number as text with the reading expected in each dialect, so that a single table drives all
// three checks.
struct Reading {
  const char* number;
  const char* north;
  const char* central;
  const char* south;
};

TEST(ReadInteger, WorkedReadingsInEveryDialect) {
  // Groups of three digits take "không trăm" once a higher group precedes them (1005, 5000005). An
  // all-zero group is skipped entirely (2000500). After a tens word, one reads "mốt" and five
  // reads "lăm". Past a billion the group names repeat, so 10^18 is "một tỷ tỷ".
  const Reading cases[] = {
      {"0", "không", "không", "không"},
      {"5", "năm", "năm", "năm"},
      {"10", "mười", "mười", "mười"},
      {"11", "mười một", "mười một", "mười một"},
      {"14", "mười bốn", "mười bốn", "mười bốn"},
      {"15", "mười lăm", "mười lăm", "mười lăm"},
      {"20", "hai mươi", "hai mươi", "hai mươi"},
      {"21", "hai mươi mốt", "hai mươi mốt", "hai mươi mốt"},
      {"24", "hai mươi tư", "hai mươi tư", "hai mươi bốn"},
      {"25", "hai mươi lăm", "hai mươi lăm", "hai mươi lăm"},
      {"55", "năm mươi lăm", "năm mươi lăm", "năm mươi lăm"},
      {"101", "một trăm linh một", "một trăm lẻ một", "một trăm lẻ một"},
      {"104", "một trăm linh bốn", "một trăm lẻ bốn", "một trăm lẻ bốn"},
      {"105", "một trăm linh năm", "một trăm lẻ năm", "một trăm lẻ năm"},
      {"110", "một trăm mười", "một trăm mười", "một trăm mười"},
      {"115", "một trăm mười lăm", "một trăm mười lăm", "một trăm mười lăm"},
      {"1000", "một nghìn", "một ngàn", "một ngàn"},
      {"1005", "một nghìn không trăm linh năm", "một ngàn không trăm lẻ năm",
       "một ngàn không trăm lẻ năm"},
      {"1015", "một nghìn không trăm mười lăm", "một ngàn không trăm mười lăm",
       "một ngàn không trăm mười lăm"},
      {"1024", "một nghìn không trăm hai mươi tư", "một ngàn không trăm hai mươi tư",
       "một ngàn không trăm hai mươi bốn"},
      {"21000", "hai mươi mốt nghìn", "hai mươi mốt ngàn", "hai mươi mốt ngàn"},
      {"100000", "một trăm nghìn", "một trăm ngàn", "một trăm ngàn"},
      {"1000000", "một triệu", "một triệu", "một triệu"},
      {"2000500", "hai triệu năm trăm", "hai triệu năm trăm", "hai triệu năm trăm"},
      {"5000005", "năm triệu không trăm linh năm", "năm triệu không trăm lẻ năm",
       "năm triệu không trăm lẻ năm"},
      {"1000000000", "một tỷ", "một tỷ", "một tỷ"},
      {"1000000005", "một tỷ không trăm linh năm", "một tỷ không trăm lẻ năm", "một tỷ không trăm lẻ năm"},
      {"1000005000", "một tỷ không trăm linh năm nghìn", "một tỷ không trăm lẻ năm ngàn",
       "một tỷ không trăm lẻ năm ngàn"},
      {"2500000000", "hai tỷ năm trăm triệu", "hai tỷ năm trăm triệu", "hai tỷ năm trăm triệu"},
      {"123456789012",
       "một trăm hai mươi ba tỷ bốn trăm năm mươi sáu triệu bảy trăm tám mươi chín nghìn không trăm mười hai",
       "một trăm hai mươi ba tỷ bốn trăm năm mươi sáu triệu bảy trăm tám mươi chín ngàn không trăm mười hai",
       "một trăm hai mươi ba tỷ bốn trăm năm mươi sáu triệu bảy trăm tám mươi chín ngàn không trăm mười hai"},
      {"1000000000000000000", "một tỷ tỷ", "một tỷ tỷ", "một tỷ tỷ"},
      {"1000000001000000000", "một tỷ không trăm linh một tỷ", "một tỷ không trăm lẻ một tỷ",
       "một tỷ không trăm lẻ một tỷ"},
      {"-7", "âm bảy", "âm bảy", "âm bảy"},
      {"-0", "không", "không", "không"},
      {"+12", "mười hai", "mười hai", "mười hai"},
      {"007", "bảy", "bảy", "bảy"},
  };
  // The number is streamed into each failure message, so a failing row names itself.
  for (const auto& c : cases) {
    EXPECT_EQ(read_integer(c.number, Dialect::north), c.north) << c.number;
    EXPECT_EQ(read_integer(c.number, Dialect::central), c.central) << c.number;
    EXPECT_EQ(read_integer(c.number, Dialect::south), c.south) << c.number;
  }
}

TEST(ReadInteger, TextThatIsNoIntegerComesBackUnchanged) {
  // A sign alone, a doubled sign, a leading blank, a decimal point, a trailing letter and a
  // non-ASCII digit each make the text no integer.
  for (const char* text : {"", "-", "+", "12a", "1.5", " 3", "٣", "--1"}) {
    EXPECT_EQ(read_integer(text, Dialect::north), text);
  }
}

TEST(ReadSignedInteger, TakesMachineIntegersAtBothEnds) {
  // The lowest int64 value has no positive counterpart in int64, so it is reached through the
  // sign-taking overload rather than by negating it.
  EXPECT_EQ(read_signed_integer(std::int64_t{-9223372036854775807 - 1}, Dialect::north),
            "âm chín tỷ hai trăm hai mươi ba triệu ba trăm bảy mươi hai nghìn không trăm ba mươi sáu "
            "tỷ tám trăm năm mươi tư triệu bảy trăm bảy mươi lăm nghìn tám trăm linh tám");
  EXPECT_EQ(read_signed_integer(std::int64_t{0}, Dialect::south), "không");
}

TEST(ReadBelowBillion, ZeroGivesNothingAndTheFlagReadsALeadingGroupWithHundreds) {
  const auto words = dialect_words(Dialect::north);
  // With the flag off, zero gives an empty string, so a zero group adds no words to the groups
  // around it.
  EXPECT_EQ(read_below_billion(0, words, false), "");
  // With the flag on, the group is read as if a higher group preceded it: zero hundreds are said
  // and a lone unit takes "linh".
  EXPECT_EQ(read_below_billion(5, words, true), "không trăm linh năm");
  EXPECT_EQ(read_below_billion(45, words, true), "không trăm bốn mươi lăm");
  EXPECT_EQ(read_below_billion(5, words, false), "năm");
}

TEST(ReadDigits, ReadsAsciiDigitsOnly) {
  EXPECT_EQ(read_digits("0a9-٣1"), (std::vector<std::string_view>{"không", "chín", "một"}));
  EXPECT_TRUE(read_digits("abc").empty());
  // A digit string with a leading zero and more than one digit is read digit by digit. Otherwise
  // it is read as an integer, as "912" shows.
  EXPECT_EQ(read_integer_or_digits("0912", Dialect::north), "không chín một hai");
  EXPECT_EQ(read_integer_or_digits("007", Dialect::north), "không không bảy");
  EXPECT_EQ(read_integer_or_digits("0", Dialect::north), "không");
  EXPECT_EQ(read_integer_or_digits("912", Dialect::north), "chín trăm mười hai");
}

TEST(ReadDecimal, SplitsAtTheFirstMark) {
  EXPECT_EQ(read_decimal("3,14", Dialect::north), "ba phẩy một bốn");
  EXPECT_EQ(read_decimal("12.05", Dialect::north), "mười hai phẩy không năm");
  // Only the first mark splits the number. The part after it is read digit by digit and the later
  // marks are dropped, so "2.3" gives "hai ba".
  EXPECT_EQ(read_decimal("1.2.3", Dialect::north), "một phẩy hai ba");
  // Without a mark, the result is the plain integer reading.
  EXPECT_EQ(read_decimal("24", Dialect::south), "hai mươi bốn");
}

TEST(ReadFraction, MissingPartsReadAsZero) {
  EXPECT_EQ(read_fraction("3", "5", Dialect::north), "ba phần năm");
  // An absent numerator or denominator reads as "không".
  EXPECT_EQ(read_fraction(std::nullopt, "5", Dialect::north), "không phần năm");
  EXPECT_EQ(read_fraction("1", std::nullopt, Dialect::north), "một phần không");
}

// A quarter is "tư" in every dialect, also with a leading zero; 14 and 24 keep their words.
TEST(ReadFraction, AQuarterIsTu) {
  for (const Dialect dialect : {Dialect::north, Dialect::central, Dialect::south}) {
    EXPECT_EQ(read_fraction("3", "4", dialect), "ba phần tư");
    // Leading zeros are dropped before the quarter test, so "04" still gives "tư".
    EXPECT_EQ(read_fraction("1", "04", dialect), "một phần tư");
  }
  // Only a denominator of exactly four is "tư"; a four after tens keeps each dialect's own word.
  EXPECT_EQ(read_fraction("1", "14", Dialect::north), "một phần mười bốn");
  EXPECT_EQ(read_fraction("1", "24", Dialect::south), "một phần hai mươi bốn");
}

// Minutes 1-9 read their value in every dialect, without "linh" or "lẻ".
TEST(ReadClockTime, MinutesInEveryDialect) {
  EXPECT_EQ(read_clock_time(8, 5, Dialect::north), "tám giờ năm phút");
  EXPECT_EQ(read_clock_time(7, 5, Dialect::north), "bảy giờ năm phút");
  EXPECT_EQ(read_clock_time(7, 5, Dialect::central), "bảy giờ năm phút");
  EXPECT_EQ(read_clock_time(21, 7, Dialect::south), "hai mươi mốt giờ bảy phút");
  EXPECT_EQ(read_clock_time(8, 30, Dialect::north), "tám giờ ba mươi phút");
  // A zero minute drops the minutes entirely, and a zero hour still reads "không giờ".
  EXPECT_EQ(read_clock_time(8, 0, Dialect::north), "tám giờ");
  EXPECT_EQ(read_clock_time(0, 0, Dialect::north), "không giờ");
  EXPECT_EQ(read_clock_time(21, 24, Dialect::south), "hai mươi mốt giờ hai mươi bốn phút");
  EXPECT_EQ(read_clock_time(21, 24, Dialect::north), "hai mươi mốt giờ hai mươi tư phút");
}

TEST(StemNumberReader, HoldsTheDialect) {
  const auto south = stem_number_reader(Dialect::south);
  EXPECT_EQ(south("24"), "hai mươi bốn");
  EXPECT_EQ(stem_number_reader(Dialect::north)("24"), "hai mươi tư");
  // Non-digits are skipped and each digit is read on its own through the given reader.
  EXPECT_EQ(collect_digit_words("1,4x", south), (std::vector<std::string>{"một", "bốn"}));
}

// A million digits read in time linear in their number: a quadratic reader would take minutes.
TEST(ReadInteger, AMillionDigitsReadInLinearTime) {
  // 27'778 slices of nine digits make 250,002 digits, and four times that is 1,000,008.
  const auto powers = testing::growth_from_n_to_4n(
      [](std::size_t slices) {
        // A one and slices of nine zeros: "một", then only "tỷ" for each slice.
        std::string expected = "một";
        // Every slice of nine zeros adds one "tỷ" and nothing else, because the all-zero groups
        // below it say nothing.
        for (std::size_t slice = 0; slice < slices; ++slice) expected += " tỷ";
        EXPECT_EQ(read_integer("1" + std::string(9 * slices, '0'), Dialect::north), expected);
      },
      27'778);
  EXPECT_TRUE(powers.linear()) << powers;

  const auto nines = testing::growth_from_n_to_4n(
      [](std::size_t slices) {
        // All nines exercise every group, so each slice contributes its full reading rather than
        // an empty one.
        const std::string words = read_integer(std::string(9 * slices, '9'), Dialect::south);
        EXPECT_TRUE(words.starts_with("chín trăm chín mươi chín triệu chín trăm chín mươi chín ngàn"));
        EXPECT_TRUE(words.ends_with("chín trăm chín mươi chín ngàn chín trăm chín mươi chín"));
      },
      27'778);
  EXPECT_TRUE(nines.linear()) << nines;
}

}  // namespace
}  // namespace orvane::text
