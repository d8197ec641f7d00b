// The model hub from the command line, against a fake hub on 127.0.0.1: `models search`,
// `files`, `download` and `installed` as a user runs them.

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "tests/fake_hub.hpp"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

ProgramRun run_against(const FakeHub& hub, const std::vector<std::string>& args) {
  return run_program(args, with_test_hub(hub.server.base()));
}

std::map<std::string, std::string> contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename()] = read_file(entry.path());
  return files;
}

TEST(Models, SearchAndFilesPrintOneLinePerResult) {
  FakeHub hub;
  hub.answers["/api/models?search=orvane&limit=10&full=true"] =
      R"([{"id":"owner/voice","downloads":5,"likes":2,"siblings":[{"rfilename":"a/m.oac"},{"rfilename":"README.md"},)"
      R"({"rfilename":"b/m.oac"},{"rfilename":"v.obnd"}]},{"id":"owner/raw","siblings":[{"rfilename":"model.onnx"}]}])";
  hub.answers["/api/models?search=xin%20ch%C3%A0o&limit=50&full=true"] = "[]";
  hub.answers["/api/models/owner/voice/tree/main?recursive=true"] =
      R"([{"type":"file","path":"v.obnd","size":123},{"path":"a/m.oac"},{"type":"directory","path":"d.oac"}])";
  auto search = run_against(hub, {"models", "search"});
  EXPECT_EQ(search.status, 0) << search.err;
  EXPECT_EQ(search.out,
            "owner/voice  downloads=5 likes=2 bundles=a/m.oac,v.obnd\n"
            "owner/raw  downloads=0 likes=0 bundles=none\n");
  auto nothing = run_against(hub, {"models", "search", "--query", "xin chào", "--limit", "80"});
  EXPECT_EQ(nothing.status, 0) << nothing.err;
  EXPECT_EQ(nothing.out, "");
  auto files = run_against(hub, {"models", "files", "owner/voice"});
  EXPECT_EQ(files.status, 0) << files.err;
  EXPECT_EQ(files.out, "v.obnd\t123 B\na/m.oac\t0 B\n");
  auto missing = run_against(hub, {"models", "files", "owner/none"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "Error: GET HuggingFace tree owner/none: http status: 404\n");
}

// A good bundle is installed and listed; a corrupted one under the same name leaves the
// directory exactly as it was.
TEST(Models, DownloadInstallsOnlyABundleThatOpens) {
  auto dir = fresh_directory("models-download");
  const std::string bundle = packed_bundle(dir, "demo.obnd");
  FakeHub hub;
  hub.answers["/owner/voice/resolve/main/weights/voice.obnd"] = bundle;
  const fs::path models = dir / "new" / "models";
  auto download = run_against(hub, {"models", "download", "owner/voice", "weights/voice.obnd", "--output",
                                    models.string()});
  ASSERT_EQ(download.status, 0) << download.err;
  EXPECT_EQ(download.out, "wrote " + (models / "voice.obnd").string() + " (" + std::to_string(bundle.size()) + " B)\n");
  EXPECT_EQ(read_file(models / "voice.obnd"), bundle);
  auto installed = run_against(hub, {"models", "installed", "--directory", models.string()});
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_EQ(installed.out, "obnd\t" + (models / "voice.obnd").string() + "\t" + std::to_string(bundle.size()) + " B\n");

  const auto before = contents(models);
  std::string corrupted = bundle;
  corrupted[corrupted.size() / 2] ^= 0x20;
  hub.answers["/owner/voice/resolve/main/weights/voice.obnd"] = corrupted;
  auto refused = run_against(hub, {"models", "download", "owner/voice", "weights/voice.obnd", "--output",
                                   models.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(refused.err.starts_with("Error: ")) << refused.err;
  EXPECT_EQ(contents(models), before);

  auto empty = run_against(hub, {"models", "installed", "--directory", (dir / "none").string()});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
}

// What the hub names, and the files found installed, reach the console with their control
// characters escaped: a name cannot clear the screen or retitle the terminal. A repository
// of a single name is asked for as it is.
TEST(Models, NamesFromTheHubCannotDriveTheTerminal) {
  auto dir = fresh_directory("models-escapes");
  FakeHub hub;
  hub.answers["/api/models?search=gpt&limit=10&full=true"] =
      R"([{"id":"own\u001b[2Jer/voice","siblings":[{"rfilename":"a\u0007.oac"},{"rfilename":"b\r.obnd"}]}])";
  hub.answers["/api/models/gpt2/tree/main?recursive=true"] = R"([{"path":"\u001b]0;owned\u0007.obnd","size":7}])";
  auto search = run_against(hub, {"models", "search", "--query", "gpt"});
  EXPECT_EQ(search.status, 0) << search.err;
  EXPECT_EQ(search.out, "own\\u{1b}[2Jer/voice  downloads=0 likes=0 bundles=a\\u{7}.oac,b\\u{d}.obnd\n");
  auto files = run_against(hub, {"models", "files", "gpt2"});
  EXPECT_EQ(files.status, 0) << files.err;
  EXPECT_EQ(files.out, "\\u{1b}]0;owned\\u{7}.obnd\t7 B\n");
  const fs::path models = dir / "models";
  write_file(models / "v\x1b[31m.obnd", "bundle");
  auto installed = run_against(hub, {"models", "installed", "--directory", models.string()});
  EXPECT_EQ(installed.out, "obnd\t" + models.string() + "/v\\u{1b}[31m.obnd\t6 B\n");
}

// A file name that could leave the repository's files (or hold a control character) is
// refused before any request, so neither the name nor HF_TOKEN reaches the server; nothing
// is written.
TEST(Models, ADownloadNameThatLeavesTheRepositoryNeverReachesTheServer) {
  auto dir = fresh_directory("models-traversal");
  FakeHub hub;
  ProgramOptions options = with_test_hub(hub.server.base());
  options.environment["HF_TOKEN"] = "hf_secret";
  std::erase(options.unset, "HF_TOKEN");
  const std::string hint = " (cần dạng dir/name.obnd, không có phần rỗng, \".\", \"..\", \"\\\" hay ký tự điều khiển)\n";
  const std::pair<std::string, std::string> names[] = {
      {"../../../../x/y.obnd", R"("../../../../x/y.obnd")"},
      {"/x/y.obnd", R"("/x/y.obnd")"},
      {"a/./y.obnd", R"("a/./y.obnd")"},
      {"a\\..\\y.obnd", R"("a\\..\\y.obnd")"},
      {"v\x1b[31m.obnd", R"("v\u{1b}[31m.obnd")"},
      {"v\u009b31m.obnd", R"("v\u{9b}31m.obnd")"},
      {"dnbo.\u202ev.obnd", R"("dnbo.\u{202e}v.obnd")"},
  };
  for (const auto& [name, shown] : names) {
    auto run = run_program({"models", "download", "owner/voice", name, "--output", (dir / "models").string()}, options);
    EXPECT_EQ(run.status, 1) << shown;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Error: tên file không hợp lệ: " + shown + hint);
  }
  // A backslash in the repository is refused like "..".
  const std::pair<std::string, std::string> repos[] = {{"owner/../voice", R"("owner/../voice")"},
                                                       {"owner\\voice", R"("owner\\voice")"}};
  for (const auto& [repo, shown] : repos) {
    auto run = run_program({"models", "download", repo, "v.obnd", "--output", (dir / "models").string()}, options);
    EXPECT_EQ(run.status, 1) << shown;
    EXPECT_EQ(run.err, "Error: repo không hợp lệ: " + shown + " (cần dạng owner/name hoặc name)\n");
  }
  EXPECT_TRUE(hub.server.requests().empty());
  EXPECT_TRUE(fs::is_empty(dir));
}

// A hub that falls silent ends each command at the bound (two seconds in the test program),
// a second late at most, with an error that names the host and the wait: one that never
// answers, one that stops after its head, one that stops in the middle of a download.
TEST(Models, AHubThatFallsSilentEndsTheCommandAtTheBound) {
  FakeHub hub;
  hub.replies["/api/models?search=orvane&limit=10&full=true"] = FakeReply{.silent = true};
  hub.replies["/api/models/owner/voice/tree/main?recursive=true"] = stalled_after(0, 200, std::string(1000, 'b'));
  hub.replies["/owner/voice/resolve/main/voice.obnd"] = stalled_after(500, 200, std::string(1000, 'b'));
  auto dir = fresh_directory("models-stall");
  ProgramOptions options = with_test_hub(hub.server.base());
  options.environment["ORVANE_TEST_WAIT_SECONDS"] = "2";
  const std::string silence = "không nhận được dữ liệu từ 127.0.0.1:" + std::to_string(hub.server.port()) + " trong 2 s";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"models", "search"}, "GET HuggingFace search: " + silence},
      {{"models", "files", "owner/voice"}, "parse HuggingFace tree: " + silence},
      {{"models", "download", "owner/voice", "voice.obnd", "--output", (dir / "models").string()},
       "tải " + hub.server.base() + "/owner/voice/resolve/main/voice.obnd: " + silence},
  };
  for (const auto& [args, expected] : cases) {
    const auto start = std::chrono::steady_clock::now();
    auto run = run_program(args, options);
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_EQ(run.status, 1) << args[1];
    EXPECT_EQ(run.err, "Error: " + expected + "\n");
    // The second late is counted from the stalled request's arrival: starting the program on a
    // busy machine is no part of it.
    EXPECT_GE(ended - start, std::chrono::seconds(2)) << args[1];
    const auto requests = hub.server.requests();
    ASSERT_FALSE(requests.empty()) << args[1];
    EXPECT_LT(ended - requests.back().received, std::chrono::seconds(3)) << args[1];
  }
  EXPECT_TRUE(!fs::exists(dir / "models") || fs::is_empty(dir / "models"));
}

// The shipped program has no way to another hub: with ORVANE_TEST_HUB set, it still asks the
// public hub (seen here at a fake proxy, which refuses the tunnel).
TEST(Models, TheShippedProgramAsksOnlyThePublicHub) {
  FakeHub hub;
  FakeHttpServer proxy([](const FakeRequest&) { return reply_with(403); });
  ProgramOptions options;
  options.environment = {{"ORVANE_TEST_HUB", hub.server.base()}, {"HTTPS_PROXY", proxy.base()}};
  options.unset = {"ALL_PROXY", "all_proxy", "https_proxy", "NO_PROXY", "no_proxy"};
  auto run = run_program({"models", "search"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("Error: GET HuggingFace search: ")) << run.err;
  EXPECT_TRUE(hub.server.requests().empty());
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].method, "CONNECT");
  EXPECT_EQ(proxy.requests()[0].target, "huggingface.co:443");
}

}  // namespace
}  // namespace orvane::testing
