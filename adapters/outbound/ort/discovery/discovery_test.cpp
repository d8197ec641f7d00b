// Discovery of the runtime library against fake runtimes. None of them can create an
// environment, so every call here walks the whole search again.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "adapters/outbound/ort/runtime.hpp"
#include "core/common/test_support.hpp"

namespace orvane::ort {
namespace {

namespace fs = std::filesystem;
using orvane::testing::ScopedEnv;

// Names tried in this order under each folder. Five folders times four names gives the twenty
// candidates.
const std::vector<std::string> file_names{"libonnxruntime.dylib", "libonnxruntime.so", "libonnxruntime.so.1",
                                          "onnxruntime.dll"};

// A fresh empty folder that is the current directory for one test.
class ScopedWorkingDirectory {
 public:
  // `mkdtemp` replaces the Xs in the buffer in place, so `pattern.data()` is written through to
  // form the unique folder name.
  ScopedWorkingDirectory() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "orvane-discovery-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    fs::current_path(path_);
  }
  // The previous directory is restored before the folder is removed, so the process is never left
  // in a deleted directory.
  ~ScopedWorkingDirectory() {
    fs::current_path(previous_);
    fs::remove_all(path_);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path previous_;
  fs::path path_;
};

void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Overwriting lets a test place a fake where an earlier copy may already exist.
void copy_fake(const char* fake, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(fake, to, fs::copy_options::overwrite_existing);
}

// Reads the Linux `/proc/self/exe` link, the test binary's path, for the folders that discovery
// derives from the executable.
fs::path executable_directory() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// Builds the list folder by folder, with all four names for one folder before the next. Discovery
// must match this order exactly.
std::vector<std::string> paths_in(const std::vector<fs::path>& directories) {
  std::vector<std::string> paths;
  for (const auto& directory : directories) {
    for (const auto& name : file_names) paths.push_back((directory / name).string());
  }
  return paths;
}

// This path is not normalised, so the expected strings keep the "../.." part.
const fs::path build_time_folder = fs::path(ORVANE_ORT_ADAPTER_DIR) / "../../lib";

// Every fake fails to create an environment, so success is itself a test failure. The empty string
// then keeps the later string checks from reading an error.
std::string environment_error() {
  auto environment = onnxruntime_environment();
  EXPECT_FALSE(environment.has_value());
  return environment ? std::string() : environment.error().text();
}

// Clears both library variables for its lifetime, so discovery falls through to the candidate
// folders.
struct NoVariables {
  ScopedEnv first{"ORVANE_ORT_DYLIB", std::nullopt};
  ScopedEnv second{"ORT_DYLIB_PATH", std::nullopt};
};

// Order: current/orvane/lib, current/lib, the build-time folder, the executable's folder, then its
// lib subfolder.
TEST(LibraryCandidates, TwentyPathsInSearchOrder) {
  ScopedWorkingDirectory cwd;
  const fs::path current = fs::current_path();
  const fs::path executable = executable_directory();
  EXPECT_EQ(onnxruntime_library_candidates(),
            paths_in({current / "orvane" / "lib", current / "lib", build_time_folder, executable,
                      executable / "lib"}));
}

// Deletes the folder the process stands in, so the current directory can no longer be read, and
// both folders derived from it drop out.
TEST(LibraryCandidates, UnknownCurrentDirectoryDropsItsTwoFolders) {
  ScopedWorkingDirectory cwd;
  fs::path gone = cwd.path() / "gone";
  fs::create_directory(gone);
  fs::current_path(gone);
  fs::remove(gone);
  const auto candidates = onnxruntime_library_candidates();
  // Moves back to a live folder before the fixture's destructor restores and removes the scratch
  // directory.
  fs::current_path(cwd.path());
  const fs::path executable = executable_directory();
  EXPECT_EQ(candidates, paths_in({build_time_folder, executable, executable / "lib"}));
}

TEST(Discovery, NothingFoundListsEveryCandidate) {
  NoVariables variables;
  ScopedWorkingDirectory cwd;
  std::string listed;
  for (const auto& path : onnxruntime_library_candidates()) {
    listed += (listed.empty() ? "\"" : ", \"") + path + "\"";
  }
  EXPECT_EQ(environment_error(),
            "không tìm thấy ONNX Runtime 1.31.1; đặt ORVANE_ORT_DYLIB hoặc chép libonnxruntime vào orvane/lib/ "
            "(đã tìm: [" +
                listed + "])");
}

TEST(Discovery, LibraryVariables) {
  ScopedWorkingDirectory cwd;
  const std::string not_a_library = (cwd.path() / "notes.txt").string();
  write_file(not_a_library, "not a shared library\n");
  const std::string folder = cwd.path().string();
  fs::create_directories(cwd.path() / "relative");
  // A copy under the scratch folder serves the case where a relative variable value is resolved
  // from the current directory.
  copy_fake(FAKE_RUNTIME_OLD, cwd.path() / "relative" / "old.so");

  struct Case {
    std::optional<std::string> first;
    std::optional<std::string> second;
    std::string expected_prefix;
    std::string expected_detail;
  };
  const std::string old_runtime = FAKE_RUNTIME_OLD;
  const std::vector<Case> cases{
      // A file that is not a library ends the search even when the second variable is good.
      {not_a_library, old_runtime, "nạp ORT từ ORVANE_ORT_DYLIB=" + not_a_library + ": ", ""},
      {FAKE_RUNTIME_NO_ENTRY, std::nullopt, "nạp ORT từ ORVANE_ORT_DYLIB=" FAKE_RUNTIME_NO_ENTRY ": ",
       "has no entry point OrtGetApiBase"},
      {old_runtime, std::nullopt, "nạp ORT từ ORVANE_ORT_DYLIB=" + old_runtime + ": ",
       "reports ONNX Runtime version \"1.30.0\"; 1.31 or later is required"},
      // 1.31.0 passes the version check; the fake then has no C API to give.
      {FAKE_RUNTIME_CURRENT, std::nullopt, "nạp ORT từ ORVANE_ORT_DYLIB=" FAKE_RUNTIME_CURRENT ": ",
       "does not offer C API version"},
      // Skipped silently: a missing file, a folder, an empty value, text that is not UTF-8.
      {folder + "/missing.so", old_runtime, "nạp ORT từ ORT_DYLIB_PATH=" + old_runtime + ": ", "1.30.0"},
      {folder, old_runtime, "nạp ORT từ ORT_DYLIB_PATH=" + old_runtime + ": ", "1.30.0"},
      {"", old_runtime, "nạp ORT từ ORT_DYLIB_PATH=" + old_runtime + ": ", "1.30.0"},
      {"\xff.so", old_runtime, "nạp ORT từ ORT_DYLIB_PATH=" + old_runtime + ": ", "1.30.0"},
      // A relative path not beside the executable is taken from the current directory.
      {"relative/old.so", std::nullopt, "nạp ORT từ ORVANE_ORT_DYLIB=relative/old.so: ", "1.30.0"},
  };
  // Both variables are set fresh for each case and restored when the iteration ends, so cases do
  // not leak into each other.
  for (const auto& c : cases) {
    // Failures are labelled with the first variable's value, or "(unset)".
    SCOPED_TRACE(c.first.value_or("(unset)"));
    ScopedEnv first("ORVANE_ORT_DYLIB", c.first);
    ScopedEnv second("ORT_DYLIB_PATH", c.second);
    const std::string error = environment_error();
    // The prefix names which variable was used and its value, showing whether the first variable
    // ended the search or was skipped.
    EXPECT_TRUE(error.starts_with(c.expected_prefix)) << error;
    // For the first case the detail is empty, and `find("")` returns 0, so only the prefix is
    // checked there.
    EXPECT_NE(error.find(c.expected_detail), std::string::npos) << error;
  }
}

// An old runtime sits in the first folder and a current one in the second. The error names the
// first, so a load failure ends the search instead of moving on.
TEST(Discovery, FirstExistingCandidateIsTheOnlyOneTried) {
  NoVariables variables;
  ScopedWorkingDirectory cwd;
  const fs::path first = cwd.path() / "orvane" / "lib" / "libonnxruntime.so.1";
  copy_fake(FAKE_RUNTIME_OLD, first);
  copy_fake(FAKE_RUNTIME_CURRENT, cwd.path() / "lib" / "libonnxruntime.dylib");
  const std::string error = environment_error();
  EXPECT_TRUE(error.starts_with("nạp ORT từ " + fs::current_path().string() +
                                "/orvane/lib/libonnxruntime.so.1: "))
      << error;
  EXPECT_NE(error.find("1.30.0"), std::string::npos) << error;
}

// Writes into a shared build folder outside the scratch directory, so the copy is deleted right
// after the call.
TEST(Discovery, BuildTimeFolderIsSearched) {
  NoVariables variables;
  ScopedWorkingDirectory cwd;
  const fs::path candidate = build_time_folder / "libonnxruntime.so";
  copy_fake(FAKE_RUNTIME_OLD, candidate);
  const std::string error = environment_error();
  fs::remove(candidate);
  EXPECT_TRUE(error.starts_with("nạp ORT từ " + candidate.string() + ": ")) << error;
}

// A call that fails by an exception while holding the environment lock leaves the lock
// unusable. Run in a child process, since the poisoned lock stays for the process's life.
TEST(DiscoveryDeathTest, ExceptionWhileHoldingTheLockPoisonsIt) {
  // The threadsafe style makes the child re-run the test binary for just this test, instead of
  // forking the current process with the state earlier tests left.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits 0 only if the first call reports the entry point's exception and the second
  // reports the poisoned lock. The empty pattern leaves stderr unchecked.
  EXPECT_EXIT(
      {
        ScopedEnv first("ORVANE_ORT_DYLIB", FAKE_RUNTIME_THROWING);
        const std::string failed = environment_error();
        const std::string poisoned = environment_error();
        std::exit(failed == "khởi tạo ORT: entry point failed" && poisoned == "khóa ORT environment bị poison" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Only the second dotted number is compared, against 31. "1.31" with two parts passes; "31" alone,
// a non-numeric part, an empty part and an empty string fail.
TEST(RuntimeVersion, SecondNumberMustBeAtLeast31) {
  EXPECT_FALSE(onnxruntime_version_supported("1.30.0"));
  EXPECT_TRUE(onnxruntime_version_supported("1.31.0"));
  EXPECT_TRUE(onnxruntime_version_supported("1.31.1"));
  EXPECT_TRUE(onnxruntime_version_supported("1.32.5"));
  EXPECT_TRUE(onnxruntime_version_supported("1.31"));
  EXPECT_FALSE(onnxruntime_version_supported("31"));
  EXPECT_FALSE(onnxruntime_version_supported("1.x.0"));
  EXPECT_FALSE(onnxruntime_version_supported("1..0"));
  EXPECT_FALSE(onnxruntime_version_supported(""));
}

// With no runtime loaded in this process, the build info is an empty string, not an error.
TEST(RuntimeBuildInfo, EmptyWhileNoRuntimeIsLoaded) { EXPECT_EQ(onnxruntime_build_info(), ""); }

}  // namespace
}  // namespace orvane::ort
