#pragma once
// A fake model hub on 127.0.0.1 for the whole-program tests, and how to run the program
// against it: `orvane_test_hub`, the program built with its hub address taken from
// ORVANE_TEST_HUB. The shipped `orvane` has no such way and always asks the public hub.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/program.hpp"
#include "tests/support/fake_http_server.hpp"

namespace orvane::testing {

// Fixed answers by request target: a 200 with the body of `answers`, or the whole reply of
// `replies`; 404 for the rest. Change them only between requests.
struct FakeHub {
  std::map<std::string, std::string> answers;
  std::map<std::string, FakeReply> replies;
  FakeHttpServer server{[this](const FakeRequest& request) {
    if (auto reply = replies.find(request.target); reply != replies.end()) return reply->second;
    auto found = answers.find(request.target);
    return found == answers.end() ? reply_with(404) : reply_with(200, found->second);
  }};
};

// `orvane_test_hub` talking to the hub at `base`, straight and without a token: no proxy
// and no HF_TOKEN of the environment plays a part.
inline ProgramOptions with_test_hub(const std::string& base) {
  ProgramOptions options;
  options.program = ORVANE_TEST_HUB_PROGRAM;
  options.environment = {{"ORVANE_TEST_HUB", base}};
  options.unset = {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "HF_TOKEN"};
  return options;
}

// A real bundle of the generated vocoder and `acoustic`, packed by the program itself (the
// one the options name) into `dir` as `name`: what the fake hub serves for a download.
inline std::string packed_bundle(const std::filesystem::path& dir, const std::string& name,
                                 const std::filesystem::path& acoustic = test_models_dir() / "acoustic.onnx",
                                 const ProgramOptions& options = {}) {
  auto pack = run_program({"obnd", "pack", "--acoustic", acoustic.string(), "--vocoder",
                           (test_models_dir() / "vocoder.onnx").string(), "--output", (dir / name).string()},
                          options);
  if (pack.status != 0) throw std::runtime_error("obnd pack: " + pack.err);
  return read_file(dir / name);
}

// A bundle of a little more than `size` bytes that opens, its acoustic member `size` random
// bytes, which no compression shrinks; nothing of it is left in `dir`.
inline std::string large_bundle(const std::filesystem::path& dir, std::size_t size,
                                const ProgramOptions& options = {}) {
  std::mt19937_64 random(size);
  std::string member(size, '\0');
  for (std::size_t at = 0; at < size; at += sizeof(std::uint64_t)) {
    const std::uint64_t value = random();
    std::memcpy(member.data() + at, &value, std::min(sizeof value, size - at));
  }
  write_file(dir / "large.onnx", member);
  member.clear();
  member.shrink_to_fit();
  std::string bundle = packed_bundle(dir, "large.obnd", dir / "large.onnx", options);
  std::filesystem::remove(dir / "large.onnx");
  std::filesystem::remove(dir / "large.obnd");
  return bundle;
}

}  // namespace orvane::testing
