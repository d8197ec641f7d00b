/*
 * Tests of the phrase overrides: the built-in table is parsed once with fixed row counts, the
 * phrase step replaces only keys holding a non-letter, bounded by ASCII letters and digits, and
 * custom readings match whole words case-insensitively on the raw text. Keys in both paths are
 * escaped, so they match literally.
 */
#include "core/domain/text/overrides.hpp"

#include <gtest/gtest.h>

namespace orvane::text {
namespace {

// The phrase keys of the built-in table, as a new front end holds them in `readings`.
TextMap builtin_phrase_readings() {
  TextMap readings;
  for (const auto& [key, reading] : builtin_overrides()) {
    // Only keys holding a non-letter are kept, as a front end holds them in `readings`;
    // letter-only keys such as "ok" are left to the word reader.
    if (holds_non_letter(key)) readings.emplace(key, reading);
  }
  return readings;
}

TEST(BuiltinOverrides, TableRows) {
  const TextMap& table = builtin_overrides();
  EXPECT_EQ(table.size(), 252u);
  EXPECT_EQ(table.at("tp.hcm"), "thành phố hồ chí minh");
  EXPECT_EQ(table.at("CO2"), "xê ô hai");
  EXPECT_EQ(table.at("ok"), "ô kê");
  // The same address on a second call shows the table is built once, in a function-local static.
  EXPECT_EQ(&table, &builtin_overrides());
  // Of the 252 rows, 20 keys hold a non-letter and are phrases.
  EXPECT_EQ(builtin_phrase_readings().size(), 20u);
}

TEST(PhraseStep, BuiltInPhrases) {
  const TextMap readings = builtin_phrase_readings();
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"tp.hcm", "thành phố hồ chí minh"},
      {"TP.HCM", "thành phố hồ chí minh"},
      {"tp. hcm", "thành phố hồ chí minh"},
      {"về tp hcm nhé", "về thành phố hồ chí minh nhé"},
      {"H2 + O2 -> H2O", "hát hai cộng ô hai tạo ra nước"},
      {"H2 + O2 là gì", "hát hai cộng ô hai là gì"},
      {"khí co2", "khí xê ô hai"},
      {"10m/s", "10m/s"},  // the ASCII digit blocks the match
      {"10 m/s", "10 mét trên giây"},
      {"bk8s", "bk8s"},
      // Only ASCII letters and digits bound a key; a reading never fuses with a letter beside it.
      {"ák8s", "á ca tám ét"},
      {"v.v.ạ", "vân vân ạ"},
      {"tp.hcm, ok", "thành phố hồ chí minh, ok"},
      {"ok tp", "ok tp"},      // letter-only keys are left to the word reader
      {"v.v.", "vân vân"},
      {"", ""},
  };
  // All cases share one readings map; "ák8s" is replaced because only ASCII letters bound a key,
  // and set_apart adds the blank after "á".
  for (const auto& [text, read] : cases) EXPECT_EQ(apply_phrase_overrides(text, readings), read) << text;
}

TEST(PhraseStep, KeysMatchLiterally) {
  const TextMap readings = {
      {"a.b", "a chấm bê"}, {"(x)", "mở ích đóng"}, {"c++", "xi cộng cộng"},
      {"\\n", "xuống dòng"}, {"   ", "trống"},     {"", "rỗng"},
      {".*", "sao"},
  };
  // "axb" stays because the escaped key's dot matches only a dot.
  EXPECT_EQ(apply_phrase_overrides("axb a.b", readings), "axb a chấm bê");
  EXPECT_EQ(apply_phrase_overrides("(x) c++ \\n", readings), "mở ích đóng xi cộng cộng xuống dòng");
  EXPECT_EQ(apply_phrase_overrides("một hai", readings), "một hai");
  EXPECT_EQ(apply_phrase_overrides("x .* y", readings), "x sao y");
  // Blank and empty keys clean to nothing, and "ok" holds only letters, so none is collected.
  EXPECT_TRUE(collect_phrase_overrides({{"  ", "trống"}, {"", "rỗng"}, {"ok", "ô kê"}}).empty());
}

TEST(PhraseStep, RetainsOnlyKeysInText) {
  std::vector<PhrasePair> pairs = {{"CO2", "xê ô hai"}, {"m/s", "mét trên giây"}, {"tp.hcm", "x"}};
  // Keys are compared lower-cased, so "CO2" is found as "co2"; erase_if keeps the survivors in
  // their first order.
  retain_overrides_in_text(pairs, "khí co2 ở tp.hcm");
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].key, "CO2");
  EXPECT_EQ(pairs[1].key, "tp.hcm");
  EXPECT_FALSE(override_key_in_text({"m/s", "mét trên giây"}, "khí co2"));
}

TEST(CustomReadings, WholeWordsCaseInsensitive) {
  const std::optional<TextMap> hanoi = TextMap{{"Hà Nội", "thủ đô"}};
  EXPECT_EQ(apply_custom_readings("về hà nội, HÀ NỘI!", hanoi), "về thủ đô, thủ đô!");
  EXPECT_EQ(apply_custom_readings("Hà Nộii", hanoi), "Hà Nộii");
  // A decomposed "a" plus combining grave is not the precomposed "à" of the key, since this path
  // does not clean the text first.
  EXPECT_EQ(apply_custom_readings("Ha\u0300 Nội", hanoi), "Ha\u0300 Nội");  // not cleaned first
  EXPECT_EQ(apply_custom_readings("Hà  Nội", hanoi), "Hà  Nội");

  const std::optional<TextMap> api = TextMap{{"API", "ây pi ai"}, {"AP", "ây pi"}};
  // Keys are sorted longest first, so "API" is tried before "AP" at the same position.
  EXPECT_EQ(apply_custom_readings("API AP", api), "ây pi ai ây pi");

  EXPECT_EQ(apply_custom_readings("  x\u2026 y ", std::nullopt), "  x\u2026 y ");
  EXPECT_EQ(apply_custom_readings("  x\u2026 y ", TextMap{}), "  x\u2026 y ");
}

TEST(CustomReadings, KeysMatchLiterally) {
  const std::optional<TextMap> readings = TextMap{
      {"", "rỗng"},       {"a.b", "a chấm bê"}, {"(", "mở ngoặc"}, {"c++", "xi cộng cộng"},
      {"[x]", "ích"},     {"$", "đô"},          {"\\", "gạch"},    {"a|b", "a hoặc b"},
      {"(?=", "nhìn"},
  };
  EXPECT_EQ(apply_custom_readings("axb a.b", readings), "axb a chấm bê");
  EXPECT_EQ(apply_custom_readings("c++ ( [x] $ \\ a|b ab (?=", readings),
            "xi cộng cộng mở ngoặc ích đô gạch a hoặc b ab nhìn");
  EXPECT_EQ(apply_custom_readings("không có gì", readings), "không có gì");
  EXPECT_EQ(apply_custom_readings("", readings), "");
  // With only an empty key, no key remains and the text comes back unchanged.
  EXPECT_EQ(apply_custom_readings("x", TextMap{{"", "rỗng"}}), "x");
}

}  // namespace
}  // namespace orvane::text
