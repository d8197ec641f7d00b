/*
 * Compares exact output text for float layouts at the plain and exponent boundaries of both
 * widths, string escapes, pretty indentation with empty and nested containers, compact records in
 * call order, and generic values with sorted keys in the writer's own number forms.
 */
#include "core/common/json_writer.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvane::json {
namespace {

// The cases sit on both sides of each switch: for f32, 1e12 stays plain while 1e13 turns to
// exponent form, and 1e-6 stays plain while 1.5e-7 does not.
TEST(JsonWriter, FloatForms) {
  const std::pair<float, const char*> f32_cases[] = {
      {0.8f, "0.8"},         {1.0f, "1.0"},        {-2.0f, "-2.0"},       {0.0f, "0.0"},
      {-0.0f, "-0.0"},       {1e20f, "1e20"},      {1.5e-7f, "1.5e-7"},   {1e-6f, "0.000001"},
      {123.25f, "123.25"},   {1e12f, "1000000000000.0"}, {1e13f, "1e13"}, {1.25e13f, "1.25e13"},
      {0.1f, "0.1"},         {16000.5f, "16000.5"}, {std::numeric_limits<float>::infinity(), "null"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const auto& [number, text] : f32_cases) EXPECT_EQ(format_f32(number), text) << text;
  const std::pair<double, const char*> f64_cases[] = {
      {0.1, "0.1"},      {1.0, "1.0"},      {1e15, "1000000000000000.0"}, {1e16, "1e16"},
      {1e-5, "0.00001"}, {1e-6, "1e-6"},    {1.5e-7, "1.5e-7"},           {0.800000011920929, "0.800000011920929"},
      {1e300, "1e300"},  {-1.5e20, "-1.5e20"},
  };
  for (const auto& [number, text] : f64_cases) EXPECT_EQ(format_f64(number), text) << text;
}

TEST(JsonWriter, StringEscapes) {
  EXPECT_EQ(quote("a\"b\\c\nd\re\tf\bg\fh"), R"("a\"b\\c\nd\re\tf\bg\fh")");
  EXPECT_EQ(quote(std::string_view("\x00\x01\x1f\x7f", 4)), "\"\\u0000\\u0001\\u001f\x7f\"");
  EXPECT_EQ(quote("tiếng Việt / ok"), "\"tiếng Việt / ok\"");
}

TEST(JsonWriter, PrettyLayout) {
  Writer out(Style::pretty);
  out.begin_object()
      .member("a", 1)
      .key("empty_object")
      .begin_object()
      .end_object()
      .key("empty_array")
      .begin_array()
      .end_array()
      .key("list")
      .begin_array()
      .value(1u)
      .begin_object()
      .member("x", 0.5f)
      .end_object()
      .end_array()
      .member("s", "v")
      .key("n")
      .null()
      .end_object();
  // Empty containers stay on one line. Inside the list, the nested object's braces are indented
  // four spaces and its member six.
  EXPECT_EQ(out.text(),
            "{\n"
            "  \"a\": 1,\n"
            "  \"empty_object\": {},\n"
            "  \"empty_array\": [],\n"
            "  \"list\": [\n"
            "    1,\n"
            "    {\n"
            "      \"x\": 0.5\n"
            "    }\n"
            "  ],\n"
            "  \"s\": \"v\",\n"
            "  \"n\": null\n"
            "}");
}

TEST(JsonWriter, CompactRecordKeepsOrder) {
  Writer out;
  out.begin_object().member("z", true).member("a", std::int64_t{-3}).key("l").begin_array().value("x").value(2.5).end_array();
  // An empty optional goes through the optional overload and becomes null.
  out.member("o", std::optional<std::string>{}).end_object();
  EXPECT_EQ(out.text(), R"({"z":true,"a":-3,"l":["x",2.5],"o":null})");
}

TEST(JsonWriter, GenericValueSortedKeysAndOwnForms) {
  Value v = Value::object();
  v["b"] = 1;
  v["a"] = Value::array({1.0, 1e20, "t\u0001\"é", nullptr, false});
  v["Z"] = Value::object();
  v["ä"] = std::uint64_t{18446744073709551615u};
  v["c"] = -5;
  // Keys come out in byte order, so "Z" (0x5A) precedes "a" and the UTF-8 "ä" comes last. 1.0
  // keeps ".0", 1e20 has no '+', and the largest uint64 is written exactly.
  EXPECT_EQ(dump_compact(v), "{\"Z\":{},\"a\":[1.0,1e20,\"t\\u0001\\\"é\",null,false],\"b\":1,\"c\":-5,\"ä\":18446744073709551615}");
  Writer pretty(Style::pretty);
  // "j" comes before "k" in the output, although "k" was given first.
  pretty.value(Value{{"k", Value::array()}, {"j", {1, 2}}});
  EXPECT_EQ(pretty.text(), "{\n  \"j\": [\n    1,\n    2\n  ],\n  \"k\": []\n}");
}

}  // namespace
}  // namespace orvane::json
