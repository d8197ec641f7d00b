/*
 * Exercises the hub client against a FakeHttpServer that answers only the exact request targets a
 * test registers, so every expected URL is spelled out in full and any other target gets a 404.
 * The pure helpers (percent encoding, declared_length, the tree filter) are checked by table. The
 * network operations are checked through their error texts, which failure() turns into one
 * comparable string, and through the requests the server recorded. HF_TOKEN is set per case with
 * ScopedEnv, to show when the Authorization header goes out and when validation stops a request
 * before anything is sent; the download cap is lowered through HubSite to test the byte limit with
 * small bodies.
 */
#include "adapters/outbound/hub/hub_client.hpp"

#include <gtest/gtest.h>

#include <map>

#include "adapters/outbound/hub/test_support.hpp"
#include "core/common/test_support.hpp"

namespace orvane::hub {
namespace {

using namespace testing;

// A fake hub answering its known targets, 404 for the rest.
struct FakeHub {
  // The map is moved into the handler and looked up by the full target, query string included, so
  // a target whose parameters differ in order or encoding misses and gets 404.
  explicit FakeHub(std::map<std::string, FakeReply> replies)
      : server([replies = std::move(replies)](const FakeRequest& request) {
          auto found = replies.find(request.target);
          return found == replies.end() ? reply_with(404) : found->second;
        }) {}
  // Builds the site from the fake server's base URL and the given cap; the stop token stays
  // default, so no request here is cancelled.
  HubSite site(std::uint64_t download_cap = DOWNLOAD_CAP) const { return {server.base(), download_cap}; }
  FakeHttpServer server;
};

template <class T>
std::string failure(const Result<T>& result) {
  // Gives "ok" for success and the error's text otherwise, so one EXPECT_EQ covers both outcomes
  // and an unexpected success shows up plainly in the failed expectation.
  return result ? "ok" : result.error().text();
}

TEST(HubClient, PercentEncodesQueriesAndPathSegments) {
  // Each byte outside the unreserved set becomes its own %XX: "à" is the two UTF-8 bytes C3 A0,
  // giving %C3%A0, and a "/" inside a query is encoded as %2F.
  const std::pair<std::string, std::string> texts[] = {
      {"orvane", "orvane"}, {"xin chào", "xin%20ch%C3%A0o"}, {"a&b=c", "a%26b%3Dc"},
      {"ơ/x", "%C6%A1%2Fx"}, {"A-z_0.9~", "A-z_0.9~"},     {"", ""},
  };
  for (const auto& [text, encoded] : texts) EXPECT_EQ(percent_encode(text), encoded);
  // Unlike percent_encode, slashes stay and empty segments survive, so "/m.oac" and "a//b/" come
  // back unchanged; it is check_file_path, not the encoder, that refuses such paths for a
  // download.
  const std::pair<std::string, std::string> paths[] = {
      {"models/a b.oac", "models/a%20b.oac"}, {"/m.oac", "/m.oac"}, {"a//b/", "a//b/"}, {"x?.obnd", "x%3F.obnd"}};
  for (const auto& [path, encoded] : paths) EXPECT_EQ(encode_path_segments(path), encoded);
}

TEST(HubClient, ReadsADeclaredLengthStrictly) {
  // Only an optional "+" followed by decimal digits is a length, up to UINT64_MAX; one more than
  // that overflows and is refused, as are spaces, a lone sign, a minus, empty text and trailing
  // non-digit bytes.
  const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
      {"536870912", 536870912},       {"+100", 100},   {"0", 0},         {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", {}},    {"abc", {}},     {" 100", {}},     {"-1", {}},
      {"", {}},                        {"+", {}},       {"1 0", {}},      {"1\xc3\xa9", {}},
  };
  for (const auto& [value, length] : cases) EXPECT_EQ(declared_length(value), length) << value;
}

// Traced through filter_tree_bundles: "dir.obnd" is a directory, "g.oac" and "h.oac" have a type
// that is not exactly "file", "README.md" and "x.OBND" fail the suffix test, and "b/m.oac" repeats
// the pair ("m.oac", 10) already seen, while "c/m.oac" differs in size.
TEST(HubClient, KeepsTheFirstFileOfEachNameAndSize) {
  const std::vector<HfFile> entries = {
      {"dir.obnd", 0, "directory"}, {"u.oac", 1, std::nullopt}, {"f.oac", 2, "file"}, {"g.oac", 3, "File"},
      {"h.oac", 4, ""},             {"README.md", 5, "file"},   {"a/m.oac", 10, "file"},
      {"b/m.oac", 10, "file"},      {"c/m.oac", 11, "file"},    {"x.OBND", 12, "file"},
  };
  std::vector<std::string> kept;
  for (const auto& file : filter_tree_bundles(entries)) kept.push_back(file.path);
  EXPECT_EQ(kept, (std::vector<std::string>{"u.oac", "f.oac", "a/m.oac", "c/m.oac"}));
}

// Limit 0 clamps up to 1, and 51 and 1000 clamp down to 50; each clamped URL must match a
// registered target exactly, or the fake answers 404 and the call fails.
TEST(HubClient, SearchesWithinFiftyHitsAndNeverSendsTheToken) {
  const std::string answer = R"([{"id":"a/b","downloads":7,"siblings":[{"rfilename":"v.obnd"}]},{"id":"c/d"}])";
  FakeHub hub({{"/api/models?search=xin%20ch%C3%A0o&limit=1&full=true", reply_with(200, answer)},
               {"/api/models?search=a%26b%3Dc&limit=50&full=true", reply_with(200, "[]")},
               {"/api/models?search=orvane&limit=50&full=true", reply_with(200, "[]")}});
  // The token is set only to show that search ignores it: the loop below checks that no request
  // carried Authorization.
  ScopedEnv token("HF_TOKEN", "secret");
  auto hits = hf_search_models("xin chào", 0, hub.site());
  ASSERT_TRUE(hits) << hits.error().text();
  ASSERT_EQ(hits->size(), 2u);
  EXPECT_EQ((*hits)[0].id, "a/b");
  EXPECT_EQ((*hits)[0].downloads, 7u);
  EXPECT_EQ((*hits)[1].id, "c/d");
  EXPECT_EQ(failure(hf_search_models("a&b=c", 51, hub.site())), "ok");
  EXPECT_EQ(failure(hf_search_models("orvane", 50, hub.site())), "ok");
  EXPECT_EQ(failure(hf_search_models("orvane", 1000, hub.site())), "ok");
  for (const auto& request : hub.server.requests()) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
  }
}

TEST(HubClient, SearchAndListingFailuresCarryTheirPrefixes) {
  FakeHub hub({{"/api/models?search=down&limit=10&full=true", reply_with(503)},
               {"/api/models?search=bad&limit=10&full=true", reply_with(200, R"([{"id":"a/b"},{"likes":1}])")},
               {"/api/models/o/n/tree/main?recursive=true", reply_with(200, R"([{"path":"m.oac","size":"1"}])")}});
  // A 503 fails in http_send and gets the GET prefix; a 200 whose body the reader rejects gets the
  // parse prefix instead.
  EXPECT_EQ(failure(hf_search_models("down", 10, hub.site())), "GET HuggingFace search: http status: 503");
  EXPECT_EQ(failure(hf_search_models("bad", 10, hub.site())),
            "parse HuggingFace search: json: missing field `id` at line 1 column 25");
  EXPECT_EQ(failure(hf_list_repo_bundles("o/n", hub.site())),
            "parse HuggingFace tree: json: invalid type: string \"1\", expected u64 at line 1 column 27");
  // The slashes around the repository are trimmed before it goes into both the URL and the
  // message, so the message names "o/missing".
  EXPECT_EQ(failure(hf_list_repo_bundles("/o/missing/", hub.site())),
            "GET HuggingFace tree o/missing: http status: 404");
}

TEST(HubClient, ListsARepositorysBundlesWithTheTokenWhereGiven) {
  const std::string tree =
      R"([{"type":"directory","path":"w.obnd"},{"path":"a/m.oac","size":10},{"type":"file","path":"b/m.oac","size":10},)"
      R"({"type":"file","path":"README.md"},{"type":"file","path":"v.obnd","size":3}])";
  FakeHub hub({{"/api/models/owner/name/tree/main?recursive=true", reply_with(200, tree)}});
  // Pairs of an HF_TOKEN value and the header expected from it: unset, empty and white-space-only
  // tokens send no header, while a token with spaces around it is sent untrimmed after "Bearer ".
  const std::pair<std::optional<std::string>, std::optional<std::string>> tokens[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {" \t\u3000", std::nullopt},
      {"hf_abc", "Bearer hf_abc"},
      {" hf_abc ", "Bearer  hf_abc "},
  };
  for (const auto& [token, header] : tokens) {
    ScopedEnv env("HF_TOKEN", token);
    auto files = hf_list_repo_bundles("/owner/name/", hub.site());
    ASSERT_TRUE(files) << files.error().text();
    EXPECT_EQ(*files, (std::vector<HfFile>{{"a/m.oac", 10, std::nullopt}, {"v.obnd", 3, "file"}}));
    // Only the last request is checked, the one made for this case's token.
    EXPECT_EQ(hub.server.requests().back().header("Authorization"), header);
  }
}

// A repository name or a token that could change the request is refused, and nothing is sent.
TEST(HubClient, RefusesUnsafeNamesAndTokensBeforeAnyRequest) {
  FakeHub hub({});
  // Each of these fails checked_repo: extra or empty or dot segments, "?", "#", "%", white space,
  // control or format characters, backslashes, or bytes that are not UTF-8.
  const std::string bad_repos[] = {"owner/name/x", "/",        "o//n",    "o/n?x=1", "o/n#f",   "o/../n", "o/n%2F",
                                   "o /n",         "o/n\u3000", "o/\x01n", "./n",     "owner/..", "o/.",    ".",
                                   "..",           "gpt2?",    "gpt\x1b" "2", "o\\n",  "o/n\\", "o\\..\\n",
                                   "o/n\u0085",   "o/\u202en", "o/n\xff"};
  for (const auto& repo : bad_repos) {
    const std::string listed = failure(hf_list_repo_bundles(repo, hub.site()));
    EXPECT_TRUE(listed.starts_with("repo không hợp lệ: \"")) << repo << ": " << listed;
    EXPECT_TRUE(listed.ends_with("\" (cần dạng owner/name hoặc name)")) << listed;
    // The download checks the repository before its path, and "m.obnd" is an acceptable path, so
    // it must fail with the very message the listing gave.
    EXPECT_EQ(failure(hf_download_bundle(repo, "m.obnd", hub.site())), listed);
  }
  // debug_quote escapes the newline, so the message shows it as \n rather than breaking the line.
  EXPECT_EQ(failure(hf_list_repo_bundles("o/\nn", hub.site())),
            "repo không hợp lệ: \"o/\\nn\" (cần dạng owner/name hoặc name)");
  // Each token holds a control character other than tab; request_token refuses it before any
  // request, for the listing and the download alike.
  for (const std::string token : {"hf_abc\n", "hf\r\nX-Injected: 1", "hf\x1b[2J", "hf\x7f"}) {
    ScopedEnv env("HF_TOKEN", token);
    EXPECT_EQ(failure(hf_list_repo_bundles("o/n", hub.site())), "HF_TOKEN chứa ký tự điều khiển nên không được gửi");
    EXPECT_EQ(failure(hf_download_bundle("o/n", "m.obnd", hub.site())),
              "HF_TOKEN chứa ký tự điều khiển nên không được gửi");
  }
  // The suffix test runs before the repository and path checks, so these fail on it: an upper-case
  // suffix, a further extension, a trailing slash, or an empty path.
  for (const std::string path : {"dir/x.OBND", "x.obnd.zip", "m.oac/", ""})
    EXPECT_EQ(failure(hf_download_bundle("o/n", path, hub.site())), "chỉ tải .oac/.obnd");
  // A file path that could leave the repository's files, or the URL's path, is refused.
  const std::string hint = " (cần dạng dir/name.obnd, không có phần rỗng, \".\", \"..\", \"\\\" hay ký tự điều khiển)";
  // Every path here ends in .obnd or .oac, so it gets past the suffix test to check_file_path; the
  // second element is the path as debug_quote shows it.
  const std::pair<std::string, std::string> bad_paths[] = {
      {"../../../../x/y.obnd", R"("../../../../x/y.obnd")"},
      {"a/../m.obnd", R"("a/../m.obnd")"},
      {"./m.obnd", R"("./m.obnd")"},
      {"/m.oac", R"("/m.oac")"},
      {"a//m.oac", R"("a//m.oac")"},
      {"a\\..\\m.obnd", R"("a\\..\\m.obnd")"},
      {"v\x1b[31m.obnd", R"("v\u{1b}[31m.obnd")"},
      {"a\nb.obnd", R"("a\nb.obnd")"},
      {std::string("a\0b.obnd", 8), R"("a\0b.obnd")"},
      // C1 controls and the other characters that do not show as themselves are refused like
      // C0 controls: a name is what it shows.
      {"v\u0085.obnd", R"("v\u{85}.obnd")"},
      {"v\u009b31m.obnd", R"("v\u{9b}31m.obnd")"},
      {"v\u200b.obnd", R"("v\u{200b}.obnd")"},
      {"dnbo.\u202ev.obnd", R"("dnbo.\u{202e}v.obnd")"},
      {"v\ue000.obnd", R"("v\u{e000}.obnd")"},
      {"a\u2028b.obnd", R"("a\u{2028}b.obnd")"},
      {"a\u00a0b.obnd", R"("a\u{a0}b.obnd")"},
      {"a\xff" "b.obnd", R"("a\xFFb.obnd")"},
  };
  for (const auto& [path, shown] : bad_paths)
    EXPECT_EQ(failure(hf_download_bundle("o/n", path, hub.site())), "tên file không hợp lệ: " + shown + hint) << shown;
  // Every refusal above happens before http_send, so the fake recorded no request at all.
  EXPECT_TRUE(hub.server.requests().empty());
}

// A repository of one name, as the hub keeps its oldest ones, and a token with a tab in it
// (a header value may hold one) go out as they are.
TEST(HubClient, TakesASingleNameRepositoryAndATabInTheToken) {
  // Both URLs carry the bare name "gpt2" with no owner segment.
  FakeHub hub({{"/api/models/gpt2/tree/main?recursive=true", reply_with(200, R"([{"path":"v.obnd","size":3}])")},
               {"/gpt2/resolve/main/v.obnd", reply_with(200, "bundle")}});
  ScopedEnv env("HF_TOKEN", "hf\tabc");
  auto files = hf_list_repo_bundles("/gpt2/", hub.site());
  ASSERT_TRUE(files) << files.error().text();
  EXPECT_EQ(*files, (std::vector<HfFile>{{"v.obnd", 3, std::nullopt}}));
  auto bytes = hf_download_bundle("gpt2", "v.obnd", hub.site());
  ASSERT_TRUE(bytes) << bytes.error().text();
  EXPECT_EQ(bytes->text(), "bundle");
  const auto requests = hub.server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // A tab passes is_header_value_safe, so the token goes out as it is on both the listing and the
  // download.
  for (const auto& request : requests) EXPECT_EQ(request.header("Authorization"), "Bearer hf\tabc") << request.target;
}

TEST(HubClient, DownloadsABundleWholeWithTheToken) {
  const std::string bundle = "bundle bytes";
  // The targets are as encode_path_segments builds them: the space becomes %20 and each UTF-8 byte
  // of the accented name its own %XX; "x/.oac" is registered because its segments are neither
  // empty, "." nor "..".
  FakeHub hub({{"/owner/name/resolve/main/a%20b/c.obnd", reply_with(200, bundle)},
               {"/owner/name/resolve/main/x/.oac", reply_with(200, bundle)},
               {"/owner/name/resolve/main/gi%E1%BB%8Dng%20n%C3%B3i.obnd", reply_with(200, bundle)}});
  ScopedEnv env("HF_TOKEN", "hf_abc");
  auto bytes = hf_download_bundle("/owner/name", "a b/c.obnd", hub.site());
  ASSERT_TRUE(bytes) << bytes.error().text();
  EXPECT_EQ(bytes->text(), bundle);
  // Letters beyond ASCII and the plain space are printable: such a name is downloaded.
  auto named = hf_download_bundle("owner/name", "giọng nói.obnd", hub.site());
  ASSERT_TRUE(named) << named.error().text();
  EXPECT_EQ(named->text(), bundle);
  EXPECT_EQ(hub.server.requests().back().header("Authorization"), "Bearer hf_abc");
  EXPECT_EQ(failure(hf_download_bundle("owner/name", "x/.oac", hub.site())), "ok");
  // This target is not registered, so the fake answers 404, and the failure names the full URL
  // that was asked for.
  const std::string missing = hub.server.base() + "/owner/name/resolve/main/x.oac";
  EXPECT_EQ(failure(hf_download_bundle("owner/name", "x.oac", hub.site())), "GET " + missing + ": http status: 404");
}

// Both caps hold: the announced length before the body is read, the bytes as they come.
TEST(HubClient, DownloadCaps) {
  // A reply whose Content-Length header claims the given length while its body is only the five
  // bytes "short".
  auto announcing = [](std::string length) {
    FakeReply reply = reply_with(200, "short");
    reply.content_length = std::move(length);
    return reply;
  };
  // A body of size bytes of 'b', sent with the given framing and gzip-compressed when asked.
  auto framed = [](std::size_t size, FakeReply::Framing framing, bool gzip = false) {
    FakeReply reply = reply_with(200, std::string(size, 'b'));
    reply.framing = framing;
    reply.gzip = gzip;
    return reply;
  };
  using enum FakeReply::Framing;
  // A length that is not a number: libcurl refuses the answer's head (it cannot be made to
  // read on without ignoring every length), which is a failure to read the body that names
  // the header.
  auto unreadable = [](std::string length) {
    FakeReply reply = reply_with(200, "short");
    // The reply's own length is cleared and the framing is until_close, so the raw header added
    // below is the only length the client sees.
    reply.content_length = "";
    reply.framing = FakeReply::Framing::until_close;
    reply.headers = {{"Content-Length", std::move(length)}};
    return reply;
  };
  FakeHub hub({{"/o/n/resolve/main/over.obnd", announcing("536870913")},
               {"/o/n/resolve/main/at.obnd", announcing("536870912")},
               {"/o/n/resolve/main/abc.obnd", unreadable("abc")},
               {"/o/n/resolve/main/negative.obnd", unreadable("-1")},
               {"/o/n/resolve/main/empty.obnd", unreadable("")},
               {"/o/n/resolve/main/exact.obnd", framed(4000, chunked)},
               {"/o/n/resolve/main/chunked.obnd", framed(4001, chunked)},
               {"/o/n/resolve/main/lying.obnd", framed(20000, until_close)},
               {"/o/n/resolve/main/gzip.obnd", framed(1 << 20, length, true)}});
  const std::string base = hub.server.base() + "/o/n/resolve/main/";
  // 536870913 is DOWNLOAD_CAP + 1, so the announced length alone fails the check before any body
  // is read.
  EXPECT_EQ(failure(hf_download_bundle("o/n", "over.obnd", hub.site())), "model quá lớn: 536870913 B");
  // Announced at the cap it passes the check; the body then ends short of its announcement.
  EXPECT_EQ(failure(hf_download_bundle("o/n", "at.obnd", hub.site())),
            "tải " + base + "at.obnd: io: Transferred a partial file");
  for (const std::string name : {"abc.obnd", "negative.obnd", "empty.obnd"})
    EXPECT_EQ(failure(hf_download_bundle("o/n", name, hub.site())),
              "tải " + base + name + ": io: Weird server reply: its Content-Length header is not a length");

  // A small cap through the test seam; the gzip body is far smaller than the cap on the wire.
  const HubSite small = hub.site(4000);
  // A body exactly at the cap succeeds: body_limit is cap + 1, so 4000 bytes stay under it and the
  // whole buffer comes back.
  EXPECT_EQ(hf_download_bundle("o/n", "exact.obnd", small).value().size(), 4000u);
  // 4001 chunked bytes and 20000 bytes with no length both pass the announced check but go past
  // the limit as they are read; the gzip body is small on the wire but 1 MiB decoded, so the limit
  // counts the decoded bytes.
  for (const std::string path : {"chunked.obnd", "lying.obnd", "gzip.obnd"})
    EXPECT_EQ(failure(hf_download_bundle("o/n", path, small)), "model vượt giới hạn tải") << path;
}

}  // namespace
}  // namespace orvane::hub
