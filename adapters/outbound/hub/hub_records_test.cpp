/*
 * Tests reading hub records from JSON, with the exact error text and position for lists that are
 * malformed, mistyped or incomplete, then the suffix and file-name rules of bundle selection.
 */
#include "adapters/outbound/hub/hub_records.hpp"

#include <gtest/gtest.h>

namespace orvane::hub {
namespace {

template <class T>
std::string outcome(std::string_view text) {
  // Reducing each parse to "ok" or the error's full text makes every case a single string
  // comparison.
  auto list = json::parse<std::vector<T>>(text);
  return list ? "ok" : list.error().text();
}

TEST(HubRecords, ReadsHitsAndTreeEntriesStrictly) {
  // The unknown key "z" holds 500 levels of nested arrays, and the hit must still read, so
  // skipping a value tolerates that depth.
  const std::string deep(500, '[');
  const std::pair<std::string, std::string> models[] = {
      {"[]", "ok"},
      {"[] \n\r\t", "ok"},
      {"[] x", "trailing characters at line 1 column 4"},
      {R"([{"id":"a/b","downloads":3,"cardData":{"x":[1,{"y":null}]}}])", "ok"},
      {R"([{"id":"a/b","z":)" + deep + std::string(500, ']') + "}]", "ok"},
      {R"([{"downloads":3}])", "missing field `id` at line 1 column 16"},
      {R"([{"ID":"a/b"}])", "missing field `id` at line 1 column 13"},
      {R"([{"id":"a/b","id":"c/d"}])", "duplicate field `id` at line 1 column 17"},
      {R"([{"id":"a/b","pipeline_tag":null}])", "ok"},
      {R"([{"id":"a/b","downloads":null}])", "invalid type: null, expected u64 at line 1 column 29"},
      {R"([{"id":"a/b","likes":-1}])", "invalid value: integer `-1`, expected u64 at line 1 column 23"},
      {R"([{"id":"a/b","likes":1.5}])", "invalid type: floating point `1.5`, expected u64 at line 1 column 24"},
      {R"([{"id":"a/b","siblings":[["a/m.oac"]]}])", "ok"},
      {R"([{"id":"a/b","siblings":[[]]}])",
       "invalid length 0, expected struct HfSibling with 1 element at line 1 column 27"},
      {R"([{"id":"a/b","siblings":[{}]}])", "missing field `rfilename` at line 1 column 27"},
      {R"([[]])", "invalid length 0, expected struct HfModel with 6 elements at line 1 column 3"},
      {R"(["a/b"])", "invalid type: string \"a/b\", expected struct HfModel at line 1 column 6"},
      {R"({"id":"a/b"})", "invalid type: map, expected a sequence at line 1 column 0"},
  };
  for (const auto& [text, expected] : models) EXPECT_EQ(outcome<HfModel>(text), expected) << text;
  const std::pair<std::string, std::string> files[] = {
      {R"([{"path":"m.oac"},{"type":"file","size":7,"path":"m.obnd","oid":"x"}])", "ok"},
      {R"([{"Path":"m.oac"}])", "missing field `path` at line 1 column 17"},
      {R"([{"path":"m.oac","type":null}])", "ok"},
      {R"([[]])", "invalid length 0, expected struct HfFile with 3 elements at line 1 column 3"},
  };
  for (const auto& [text, expected] : files) EXPECT_EQ(outcome<HfFile>(text), expected) << text;

  // Absent defaulted fields read as zero or empty, and an absent optional reads as nullopt.
  auto hit = json::parse<std::vector<HfModel>>(R"([{"id":"a/b"}])").value();
  EXPECT_EQ(hit[0], (HfModel{"a/b", 0, 0, {}, {}, std::nullopt}));
  auto entry = json::parse<std::vector<HfFile>>(R"([{"path":"m.oac"}])").value();
  EXPECT_EQ(entry[0], (HfFile{"m.oac", 0, std::nullopt}));
  // A record may also come as a JSON array of its fields in declaration order, with each sibling
  // nested as a one-element array.
  auto sibling = json::parse<std::vector<HfModel>>(R"([["a/b",1,2,["t"],[["a/m.oac"]],"text-to-speech"]])").value();
  EXPECT_EQ(sibling[0], (HfModel{"a/b", 1, 2, {"t"}, {{"a/m.oac"}}, "text-to-speech"}));
}

TEST(HubRecords, BundleFilesKeepTheFirstOfEachFileName) {
  // "M.OAC" fails the byte-exact suffix test, "x.obnd.zip" ends in ".zip", and "b/m.oac" repeats
  // the file name "m.oac", so two paths remain.
  HfModel model{.id = "a/b",
                .siblings = {{"a/m.oac"}, {"b/m.oac"}, {"README.md"}, {"M.OAC"}, {"x.obnd.zip"}, {"c/v.obnd"}}};
  EXPECT_EQ(model.bundle_files(), (std::vector<std::string>{"a/m.oac", "c/v.obnd"}));
  EXPECT_TRUE(HfModel{}.bundle_files().empty());
}

}  // namespace
}  // namespace orvane::hub
