#pragma once
// Runs the built executable as a user would: arguments, environment, working directory in;
// exit status, standard output and standard error out.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/common/test_support.hpp"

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

// Runs ORVANE_PROGRAM (the path of the built `orvane`), or the program the options name, with
// `args` and waits for it.
ProgramRun run_program(const std::vector<std::string>& args, const ProgramOptions& options = {});

// A fresh empty directory under the test's temporary area, removed by the caller or left for inspection.
std::filesystem::path fresh_directory(const std::string& name);

}  // namespace orvane::testing
