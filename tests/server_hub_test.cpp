// The model hub through the server: `orvane_test_hub server` in front of a fake hub on
// 127.0.0.1, asked over real sockets for searches, repository listings and downloads.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "tests/fake_hub.hpp"
#include "tests/http_client.hpp"
#include "tests/support/process_memory.hpp"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Maps each entry's file name to its bytes, one level deep, so a test can compare a whole
// directory with an expected map in one assertion.
std::map<std::string, std::string> contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename()] = read_file(entry.path());
  return files;
}

// Takes the options by value and returns the changed copy, so the call can sit inside a
// ServerProcess constructor without touching the caller's options.
ProgramOptions in_directory(ProgramOptions options, const fs::path& dir) {
  options.working_directory = dir;
  return options;
}

// The hub target for a search with no limit: the query goes in search, limit becomes 20 and
// full=true is added, as in every search target registered below.
const std::string kSearchTwenty = "/api/models?search=orvane&limit=20&full=true";

// Every refusal of the gate answers before the hub is asked: a query that does not read is
// 400 whatever the token, then a token that does not match is 401.
TEST(ServerHub, QueryThenBearerAreCheckedBeforeTheHubIsAsked) {
  FakeHub hub;
  // An answer is ready in case the gate lets something through; the empty request list checked
  // after the loop shows that nothing did.
  hub.answers[kSearchTwenty] = "[]";
  auto dir = fresh_directory("server-hub-gate");
  ServerProcess server(joined({"--api-only", "--token", "s3cret"}, demo_models()),
                       in_directory(with_test_hub(hub.server.base()), dir));
  ASSERT_TRUE(server.running()) << server.output();
  const std::string good = "Authorization: Bearer s3cret";
  const std::string wrong = "Authorization: Bearer S3cret";
  // Prefix of every 400 body; the text after it names the field and why it did not parse.
  const std::string refused_query = "Failed to deserialize query string: ";
  struct Case {
    std::string target;
    std::vector<std::string> headers;
    int status;
    std::string body;
  };
  // Each 400 row pairs a bad query with no token, the right one or a wrong one, so the query must
  // be checked first. The 401 rows have well-formed queries with no token, a token differing in
  // case, a lowercase "bearer" scheme, and two spaces after "Bearer", so the header has to match
  // exactly.
  const Case cases[] = {
      {"/api/models/search", {}, 400, refused_query + "missing field `q`"},
      {"/api/models/search?limit=5", {good}, 400, refused_query + "missing field `q`"},
      {"/api/models/search?q=a&limit=ten", {wrong}, 400, refused_query + "limit: invalid digit found in string"},
      {"/api/models/search?q=a&limit=", {}, 400, refused_query + "limit: cannot parse integer from empty string"},
      {"/api/models/search?q=a&q=b", {good}, 400, refused_query + "duplicate field `q`"},
      {"/api/models/files?q=a", {wrong}, 400, refused_query + "missing field `repo`"},
      {"/api/models/download?path=v.obnd", {}, 400, refused_query + "missing field `repo`"},
      {"/api/models/download?repo=owner/voice", {good}, 400, refused_query + "missing field `path`"},
      {"/api/models/search?q=orvane", {}, 401, "Bearer token không hợp lệ"},
      {"/api/models/search?q=orvane", {wrong}, 401, "Bearer token không hợp lệ"},
      {"/api/models/files?repo=owner/voice", {"Authorization: bearer s3cret"}, 401, "Bearer token không hợp lệ"},
      {"/api/models/download?repo=owner/voice&path=v.obnd", {"Authorization: Bearer  s3cret"}, 401,
       "Bearer token không hợp lệ"},
  };
  for (const auto& c : cases) {
    auto reply = http_exchange(server.port(), "GET", c.target, c.headers);
    EXPECT_EQ(reply.status, c.status) << c.target;
    EXPECT_EQ(reply.body, c.body) << c.target;
    // Both kinds of refusal are plain text, unlike the JSON of a search that succeeds.
    EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8") << c.target;
  }
  EXPECT_TRUE(hub.server.requests().empty());
  // Refused downloads do not even create the models directory.
  EXPECT_FALSE(fs::exists(dir / "models"));

  // With the token the hub is asked, and the caller's token is not passed on to it.
  auto allowed = http_exchange(server.port(), "GET", "/api/models/search?q=orvane", {good});
  EXPECT_EQ(allowed.status, 200) << allowed.body;
  EXPECT_EQ(allowed.body, "[]");
  ASSERT_EQ(hub.server.requests().size(), 1u);
  // header() is tested as a boolean here, so an absent header reads as false.
  EXPECT_FALSE(hub.server.requests()[0].header("Authorization"));
  // A request that succeeds leaves nothing in the server's output.
  EXPECT_EQ(server.output(), "");

  // Without a configured token no header is needed.
  ServerProcess open(joined({"--api-only"}, demo_models()), in_directory(with_test_hub(hub.server.base()), dir));
  ASSERT_TRUE(open.running()) << open.output();
  auto anyone = http_exchange(open.port(), "GET", "/api/models/search?q=orvane");
  EXPECT_EQ(anyone.status, 200) << anyone.body;
  EXPECT_EQ(anyone.body, "[]");
}

TEST(ServerHub, SearchAndFilesAnswerTheHubsListsAsCompactJson) {
  FakeHub hub;
  // A hub record with fields the answer drops: private, and the size of a sibling. The expected
  // reply keeps only id, downloads, likes, tags, siblings and pipeline_tag, in that order.
  const std::string voice =
      "{ \"id\": \"owner/voice\", \"likes\": 2, \"downloads\": 5, \"private\": false,\n"
      "  \"tags\": [\"tts\", \"vi\"], \"siblings\": [{\"rfilename\": \"a/m.oac\", \"size\": 3}, {\"rfilename\": \"v.obnd\"}],\n"
      "  \"pipeline_tag\": \"text-to-speech\" }";
  // "xin+ch%C3%A0o" in the route decodes to "xin chào" and is sent to the hub with %20 for the
  // space; limit 0 becomes 1.
  hub.answers["/api/models?search=xin%20ch%C3%A0o&limit=1&full=true"] = "[" + voice + "]";
  // "a%2Bb" decodes to a literal plus, re-encoded as %2B; limit 1000 becomes 50. The record has no
  // counts, tags or siblings, so the reply fills in 0 and empty lists and keeps the null
  // pipeline_tag.
  hub.answers["/api/models?search=a%2Bb&limit=50&full=true"] = R"([{"id":"o/\"raw\"","pipeline_tag":null}])";
  hub.answers["/api/models?search=nothing&limit=20&full=true"] = "[]";
  // Of these five entries the expected listing keeps only v.obnd and a/m.oac. The directory,
  // README.md and c/v.obnd are left out, and the entry with no type or size comes back with size 0
  // and type null.
  hub.answers["/api/models/owner/voice/tree/main?recursive=true"] =
      R"([{"type":"file","path":"v.obnd","size":123,"oid":"x"},{"path":"a/m.oac"},{"type":"directory","path":"d.oac"},)"
      R"({"type":"file","path":"README.md","size":9},{"type":"file","path":"c/v.obnd","size":123}])";
  auto dir = fresh_directory("server-hub-lists");
  // --model-dir is given, but the listing routes never create it.
  ServerProcess server(joined({"--api-only", "--model-dir", (dir / "models").string()}, demo_models()),
                       with_test_hub(hub.server.base()));
  ASSERT_TRUE(server.running()) << server.output();

  const std::pair<std::string, std::string> cases[] = {
      // limit 0 asks for one model, 1000 for fifty, none for twenty
      {"/api/models/search?limit=0&q=xin+ch%C3%A0o&ignored=1",
       R"([{"id":"owner/voice","downloads":5,"likes":2,"tags":["tts","vi"],)"
       R"("siblings":[{"rfilename":"a/m.oac"},{"rfilename":"v.obnd"}],"pipeline_tag":"text-to-speech"}])"},
      {"/api/models/search?q=a%2Bb&limit=1000",
       R"([{"id":"o/\"raw\"","downloads":0,"likes":0,"tags":[],"siblings":[],"pipeline_tag":null}])"},
      {"/api/models/search?q=nothing", "[]"},
      {"/api/models/files?repo=/owner/voice/",
       R"([{"path":"v.obnd","size":123,"type":"file"},{"path":"a/m.oac","size":0,"type":null}])"},
  };
  for (const auto& [target, body] : cases) {
    auto reply = http_exchange(server.port(), "GET", target);
    EXPECT_EQ(reply.status, 200) << target << ": " << reply.body;
    EXPECT_EQ(reply.header("content-type"), "application/json") << target;
    EXPECT_EQ(reply.body, body) << target;
  }
  // One hub request per case: nothing is retried or fetched twice.
  EXPECT_EQ(hub.server.requests().size(), 4u);
  EXPECT_FALSE(fs::exists(dir / "models"));
}

TEST(ServerHub, HubFailuresAnswer502WithTheHubsText) {
  FakeHub hub;
  // The record lacks id, so parsing fails; column 16 is the closing brace of that object.
  hub.answers["/api/models?search=broken&limit=20&full=true"] = R"([{"downloads":1}])";
  hub.answers["/api/models/owner/voice/tree/main?recursive=true"] = "[]";
  auto dir = fresh_directory("server-hub-failures");
  ProgramOptions options = with_test_hub(hub.server.base());
  // Set in the server's environment, not sent by the caller.
  options.environment["HF_TOKEN"] = "hf_secret";
  ServerProcess server(joined({"--api-only", "--model-dir", (dir / "models").string()}, demo_models()), options);
  ASSERT_TRUE(server.running()) << server.output();
  // Hub errors, bad JSON, a wrong file extension and a malformed repo all answer 502. The
  // extension check and both repo checks refuse before any hub request; the last repo is shown
  // after its percent-decoding.
  const std::pair<std::string, std::string> cases[] = {
      {"/api/models/files?repo=owner/none", "GET HuggingFace tree owner/none: http status: 404"},
      {"/api/models/search?q=broken", "parse HuggingFace search: json: missing field `id` at line 1 column 16"},
      {"/api/models/download?repo=owner/voice&path=weights/readme.txt", "chỉ tải .oac/.obnd"},
      {"/api/models/download?repo=owner/voice&path=weights/gone.oac",
       "GET " + hub.server.base() + "/owner/voice/resolve/main/weights/gone.oac: http status: 404"},
      {"/api/models/files?repo=owner/..", "repo không hợp lệ: \"owner/..\" (cần dạng owner/name hoặc name)"},
      {"/api/models/download?repo=owner%2Fvoice%3Fx%3D&path=v.obnd",
       "repo không hợp lệ: \"owner/voice?x=\" (cần dạng owner/name hoặc name)"},
  };
  for (const auto& [target, body] : cases) {
    auto reply = http_exchange(server.port(), "GET", target);
    EXPECT_EQ(reply.status, 502) << target;
    EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8") << target;
    EXPECT_EQ(reply.body, body) << target;
  }
  // The hub got the token of HF_TOKEN for the listing and the download; no answer showed it.
  const auto requests = hub.server.requests();
  // Only the tree for owner/none, the search and the download of gone.oac reach the hub, in that
  // order.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer hf_secret");
  // The search is sent without the token.
  EXPECT_FALSE(requests[1].header("Authorization"));
  EXPECT_EQ(requests[2].header("Authorization"), "Bearer hf_secret");
  EXPECT_EQ(server.output(), "");
  // Nothing was stored: a download that failed leaves no file behind.
  EXPECT_TRUE(!fs::exists(dir / "models") || fs::is_empty(dir / "models"));
}

// Without --model-dir the bundle lands in "models" under the server's working directory.
TEST(ServerHub, DownloadStoresTheVerifiedBundleAndAnswersItsBytes) {
  auto dir = fresh_directory("server-hub-download");
  // Two valid bundles that differ, the second built from another acoustic model, so replacing the
  // first can be seen.
  const std::string first = packed_bundle(dir, "first.obnd");
  const std::string second = packed_bundle(dir, "second.obnd", test_models_dir() / "no_timings/acoustic.onnx");
  ASSERT_NE(first, second);
  FakeHub hub;
  const std::string hub_file = "/owner/voice/resolve/main/weights/voice.obnd";
  const std::string route = "/api/models/download?repo=owner/voice&path=weights/voice.obnd";
  fs::create_directories(dir / "server");
  ServerProcess server(joined({"--api-only"}, demo_models()), in_directory(with_test_hub(hub.server.base()), dir / "server"));
  ASSERT_TRUE(server.running()) << server.output();
  // The stored name is the base name of the path parameter; "weights/" is dropped.
  const fs::path stored = dir / "server" / "models" / "voice.obnd";

  // The same route twice with different hub bytes: the second download overwrites the first at the
  // same stored path.
  for (const std::string* bundle : {&first, &second}) {
    hub.answers[hub_file] = *bundle;
    auto reply = http_exchange(server.port(), "GET", route);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.header("content-type"), "application/octet-stream");
    EXPECT_EQ(reply.header("cache-control"), "no-store");
    EXPECT_EQ(reply.body, *bundle);
    EXPECT_EQ(read_file(stored), *bundle);
  }

  // A bundle that does not open is answered 502 and leaves the installed one as it was.
  std::string corrupted = first;
  // Flips one bit of the middle byte, so the size stays the same but the bundle no longer opens.
  corrupted[corrupted.size() / 2] ^= 0x20;
  hub.answers[hub_file] = corrupted;
  auto refused = http_exchange(server.port(), "GET", route);
  EXPECT_EQ(refused.status, 502);
  EXPECT_FALSE(refused.body.empty());
  // Only voice.obnd remains, still holding the second bundle: the refused bytes neither replaced
  // it nor left another file.
  EXPECT_EQ(contents(dir / "server" / "models"), (std::map<std::string, std::string>{{"voice.obnd", second}}));
}

// A download passes through the server's memory once, while it arrives: the answer is sent
// from the stored file, so the server's peak grows by little more than the bundle.
TEST(ServerHub, ALargeDownloadIsHeldInMemoryOnce) {
  auto dir = fresh_directory("server-hub-large");
  // 64u << 20 is 67,108,864 bytes.
  const std::string bundle = large_bundle(dir, 64u << 20);
  FakeHub hub;
  hub.answers["/owner/voice/resolve/main/large.obnd"] = bundle;
  ServerProcess server(joined({"--api-only", "--model-dir", (dir / "models").string()}, demo_models()),
                       with_test_hub(hub.server.base()));
  ASSERT_TRUE(server.running()) << server.output();
  // The peak is reset just before the request, so the rise measured after it covers only this
  // download.
  const std::uint64_t before = reset_resident_peak(server.pid());
  auto reply = http_exchange(server.port(), "GET", "/api/models/download?repo=owner/voice&path=large.obnd");
  const std::uint64_t rise = resident_peak(server.pid()) - before;
  ASSERT_EQ(reply.status, 200) << reply.body.substr(0, 200);
  EXPECT_EQ(reply.header("content-type"), "application/octet-stream");
  EXPECT_EQ(reply.header("cache-control"), "no-store");
  EXPECT_EQ(reply.body.size(), bundle.size());
  // EXPECT_TRUE rather than EXPECT_EQ, so a mismatch does not print two 64 MiB strings.
  EXPECT_TRUE(reply.body == bundle);
  EXPECT_TRUE(read_file(dir / "models" / "large.obnd") == bundle);
  // The bound is 67,108,864 × 6 / 5 = 80,530,636 bytes, below two full copies of the bundle.
  EXPECT_LT(rise, bundle.size() * 6 / 5) << "the server's peak rose by " << rise << " B for a bundle of "
                                         << bundle.size() << " B";
  // Deletes the large bundle and its stored copy once the checks are done.
  fs::remove_all(dir);
}

// A hub call waits on its own blocking thread: while one hangs at the hub, a synthesis and
// another hub call are answered.
TEST(ServerHub, HubCallsNeitherHoldNorWaitForTheEngine) {
  // The hub's search handler waits on this, for up to 30 s, so the search stays pending until
  // release.set_value().
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Atomic because the hub's handler thread sets it while the test thread polls it.
  std::atomic<bool> search_arrived{false};
  FakeHttpServer hub([&](const FakeRequest& request) {
    if (request.target.starts_with("/api/models?")) {
      search_arrived = true;
      released.wait_for(30s);
      return reply_with(200, "[]");
    }
    // Any other target, here the tree listing, is answered at once.
    return reply_with(200, R"([{"type":"file","path":"v.obnd","size":1}])");
  });
  ServerProcess server(joined({"--api-only"}, demo_models()), with_test_hub(hub.base()));
  ASSERT_TRUE(server.running()) << server.output();

  HttpConnection hanging(server.port());
  hanging.send(request_text("GET", "/api/models/search?q=slow"));
  // Polls for at most 500 × 10 ms = 5 s, so the next requests are sent only while the search is
  // held at the hub.
  for (int i = 0; i < 500 && !search_arrived; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(search_arrived);

  // A synthesis and a second hub call must both finish while the search is still blocked.
  auto synthesis = post_json(server.port(), "/api/tts", R"({"text": "xin chào"})");
  EXPECT_EQ(synthesis.status, 200) << synthesis.body;
  auto files = http_exchange(server.port(), "GET", "/api/models/files?repo=owner/voice");
  EXPECT_EQ(files.status, 200) << files.body;
  EXPECT_EQ(files.body, R"([{"path":"v.obnd","size":1,"type":"file"}])");

  // Lets the blocked handler return, so the hanging connection finally gets its reply.
  release.set_value();
  auto search = hanging.read_reply();
  EXPECT_EQ(search.status, 200);
  EXPECT_EQ(search.body, "[]");
}

// The routes read the hub through the shared client, so its cap bounds their memory too:
// gzip that inflates to 128 MiB of JSON blanks costs the server little more than the cap.
TEST(ServerHub, ACompressedHubAnswerStaysWithinTheCap) {
  FakeHub hub;
  // replies carries a whole prepared reply rather than a body: 128u << 20 = 134,217,728 blanks
  // once inflated.
  hub.replies["/api/models?search=bomb&limit=20&full=true"] = gzip_bomb(128u << 20, ' ');
  ServerProcess server(joined({"--api-only"}, demo_models()), with_test_hub(hub.server.base()));
  ASSERT_TRUE(server.running()) << server.output();
  const std::uint64_t before = reset_resident_peak(server.pid());
  auto reply = http_exchange(server.port(), "GET", "/api/models/search?q=bomb");
  EXPECT_EQ(reply.status, 502);
  EXPECT_EQ(reply.body, "parse HuggingFace search: json: the response body is larger than request limit: 10485760 at "
                        "line 1 column 10485760");
  // 40u << 20 is 41,943,040 bytes, far below the 128 MiB the body would inflate to.
  EXPECT_LT(resident_peak(server.pid()) - before, 40u << 20);
}

}  // namespace
}  // namespace orvane::testing
