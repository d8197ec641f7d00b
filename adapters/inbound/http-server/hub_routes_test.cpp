/*
 * Checks the hub routes' query readers and JSON list writers against fixed inputs. Each reader
 * case feeds a raw query string and compares either the decoded record or the exact refusal text,
 * so both sides of the returned std::expected are pinned. The writer test compares the exact bytes
 * appended to a string that already holds text.
 */
#include "adapters/inbound/http-server/hub_routes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvane::http {
namespace {

TEST(HubRoutes, SearchQueryIsReadAsFormData) {
  struct Case {
    std::string query;
    std::string q;
    std::uint64_t limit;
  };
  // Each case pairs a raw query with the record it must give; 20 is the limit whenever no limit
  // pair is sent.
  const Case cases[] = {
      {"q=orvane", "orvane", 20},
      {"q=xin+ch%C3%A0o&limit=7", "xin chào", 7},
      {"limit=0&q=", "", 0},
      {"q=a%2Bb%20c+", "a+b c ", 20},           // "%2B" is a plus, "+" a blank; nothing trimmed
      {"%71=by+escaped+key&&x=1&x=2&", "by escaped key", 20},  // unknown keys, even repeated, are ignored
      {"q", "", 20},                           // a key without "=" has an empty value
      {"q=a=b&limit=18446744073709551615", "a=b", 18446744073709551615u},
      {"q=%ZZ%4", "%ZZ%4", 20},                // a "%" without two hex digits stays
      {"q=%FF%C3", "\xEF\xBF\xBD\xEF\xBF\xBD", 20},  // bytes that are not UTF-8 become U+FFFD
  };
  for (const auto& c : cases) {
    auto read = read_model_search_query(c.query);
    // ASSERT stops a case on a refusal, so the fields are never read from an error; the message
    // carries the refusal text.
    ASSERT_TRUE(read) << c.query << ": " << read.error();
    EXPECT_EQ(read->q, c.q) << c.query;
    EXPECT_EQ(read->limit, c.limit) << c.query;
  }
}

// Refusals are compared as whole strings, so any change in wording, in the field named or in which
// fault is reported first breaks these cases.
TEST(HubRoutes, QueryRefusalsNameTheirField) {
  // The integer cases bracket the bounds: 18446744073709551615 is the largest uint64 and reads in
  // the test above, while 18446744073709551616 overflows; a sign, a decimal point or an empty
  // value is refused as a digit or empty-string error.
  const std::pair<std::string, std::string> search_cases[] = {
      {"", "missing field `q`"},
      {"limit=5", "missing field `q`"},
      {"q=a&q=b", "duplicate field `q`"},
      {"q=a&%6Cimit=1&limit=2", "duplicate field `limit`"},
      {"q=a&limit=", "limit: cannot parse integer from empty string"},
      {"q=a&limit", "limit: cannot parse integer from empty string"},
      {"q=a&limit=ten", "limit: invalid digit found in string"},
      {"q=a&limit=-1", "limit: invalid digit found in string"},
      {"q=a&limit=+5", "limit: invalid digit found in string"},
      {"q=a&limit=1.5", "limit: invalid digit found in string"},
      {"q=a&limit=18446744073709551616", "limit: number too large to fit in target type"},
      // Pairs are read in order: the first fault met answers, missing fields come last.
      {"limit=x&q=a&q=b", "limit: invalid digit found in string"},
      {"q=a&q=b&limit=x", "duplicate field `q`"},
  };
  for (const auto& [query, reason] : search_cases) {
    auto read = read_model_search_query(query);
    ASSERT_FALSE(read) << query;
    EXPECT_EQ(read.error(), reason) << query;
  }
  EXPECT_EQ(read_model_files_query("q=x").error(), "missing field `repo`");
  EXPECT_EQ(read_model_files_query("repo=a/b&repo=a/b").error(), "duplicate field `repo`");
  // With both fields absent the download reader names `repo`, not `path`.
  EXPECT_EQ(read_model_download_query("").error(), "missing field `repo`");
  EXPECT_EQ(read_model_download_query("path=x.oac").error(), "missing field `repo`");
  EXPECT_EQ(read_model_download_query("repo=a/b").error(), "missing field `path`");

  // The pairs may come in any order; "%2F" decodes to a slash in both fields and "+" to a blank.
  auto download = read_model_download_query("path=dir%2Fv+1.obnd&repo=%2Fowner/name%2F");
  ASSERT_TRUE(download);
  // Leading and trailing slashes survive decoding here.
  EXPECT_EQ(download->repo, "/owner/name/");  // passed on as decoded: the hub client trims and checks it
  EXPECT_EQ(download->path, "dir/v 1.obnd");
}

TEST(HubRoutes, ListsAreWrittenAsCompactJsonInFieldOrder) {
  // Starting from "prefix:" shows that the writer appends to `out` rather than replacing it.
  std::string models = "prefix:";
  write_hf_model_list_json({{"owner/voice", 5, 2, {"tts", "vi"}, {{"a/m.oac"}, {"v.obnd"}}, "text-to-speech"},
                            {"o/\"q\\\x01\t\n\b\f\r\x7F/ê", 0, 0, {}, {}, std::nullopt}},
                           models);
  EXPECT_EQ(models,
            "prefix:"
            R"([{"id":"owner/voice","downloads":5,"likes":2,"tags":["tts","vi"],)"
            R"("siblings":[{"rfilename":"a/m.oac"},{"rfilename":"v.obnd"}],"pipeline_tag":"text-to-speech"},)"
            "{\"id\":\"o/\\\"q\\\\\\u0001\\t\\n\\b\\f\\r\x7F/ê\",\"downloads\":0,\"likes\":0,\"tags\":[],"
            R"("siblings":[],"pipeline_tag":null}])");

  std::string files;
  // The largest uint64 size is written in full digits, and an absent type becomes null.
  write_hf_file_list_json({{"v.obnd", 18446744073709551615u, "file"}, {"a/m.oac", 0, std::nullopt}}, files);
  EXPECT_EQ(files, R"([{"path":"v.obnd","size":18446744073709551615,"type":"file"},)"
                   R"({"path":"a/m.oac","size":0,"type":null}])");

  // Both empty lists go into one string, so "[][]" also shows that each call appends its own
  // brackets.
  std::string empty;
  write_hf_model_list_json({}, empty);
  write_hf_file_list_json({}, empty);
  EXPECT_EQ(empty, "[][]");
}

}  // namespace
}  // namespace orvane::http
