#pragma once
// Runs the built executable as a user would: arguments, environment, working directory in;
// exit status, standard output and standard error out.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/common/test_support.hpp"
#include "core/common/test_tracing.hpp"

namespace orvane::testing {

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

struct ProgramOptions {
  std::filesystem::path program;                    // empty: ORVANE_PROGRAM
  std::filesystem::path working_directory;          // empty: the current one
  std::map<std::string, std::string> environment;   // added to (and overriding) the inherited one
  std::vector<std::string> unset;                   // variables removed from the inherited one
};

// The program the options name, else ORVANE_PROGRAM (the path of the built `orvane`).
std::string program_to_run(const ProgramOptions& options);
// The inherited environment with the options' changes, as "NAME=value" texts.
std::vector<std::string> program_environment(const ProgramOptions& options);

// Runs ORVANE_PROGRAM (the path of the built `orvane`), or the program the options name, with
// `args` and waits for it.
ProgramRun run_program(const std::vector<std::string>& args, const ProgramOptions& options = {});

// The model options of the generated demo pair.
inline std::vector<std::string> demo_models() {
  return {"--acoustic", (test_models_dir() / "acoustic.onnx").string(), "--vocoder",
          (test_models_dir() / "vocoder.onnx").string()};
}

inline std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The options of a synthesis that writes every file it can, named `stem` and its extension
// in `dir`: .wav, .srt, .vtt, .k.vtt (karaoke WebVTT) and .json (karaoke).
inline std::vector<std::string> all_outputs(const std::filesystem::path& dir, const std::string& stem) {
  const auto named = [&](const char* extension) { return (dir / (stem + extension)).string(); };
  return {"--output", named(".wav"), "--srt",     named(".srt"),  "--vtt",
          named(".vtt"), "--vtt-karaoke", named(".k.vtt"), "--karaoke", named(".json")};
}

// Runs the program through the shell so that its streams can go to files or devices (after
// `setup`, a shell command such as a limit, and behind `launcher`, a command that runs it,
// such as one that changes its user); the exit status (128 + the signal when one ended it).
int run_redirected(const std::string& args_and_redirections, const std::string& setup = "true",
                   const std::string& launcher = "");

// Runs the program traced at its system calls (see wait_status_traced), as user 65534 when
// `unprivileged` is set and the tests run as root; its standard error goes to the file `err`,
// standard output nowhere. The exit status (128 + the signal when one ended it), or none where
// this process may not trace it.
std::optional<int> run_traced(const std::vector<std::string>& args, const std::filesystem::path& err,
                              const std::function<void(const SyscallStop&)>& at_stop, bool unprivileged = false);

// A fresh empty directory under the test's temporary area, removed by the caller or left for inspection.
std::filesystem::path fresh_directory(const std::string& name);

}  // namespace orvane::testing
