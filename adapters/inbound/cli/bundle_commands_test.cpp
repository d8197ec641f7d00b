/*
 * Tests the text of the inspect report, including escaping and empty containers, and how
 * resolve_frontend_dir treats a given directory and finds the repository's one.
 */
#include "adapters/inbound/cli/bundle_commands.hpp"

#include <gtest/gtest.h>

namespace orvane::cli {
namespace {

TEST(InspectReport, PrintsEightLinesWithQuotedMapsAndLists) {
  // The "note" value holds a quote, a backslash, a newline and a tab, so the expected line shows
  // debug_quote escaping each one as \", \\, \n and \t.
  InspectReport report{"ORT Build Info: 1.31.1",
                       "a.onnx",
                       "v.onnx",
                       "aa",
                       "bb",
                       {{"arch", "v2_slot5"}, {"note", "say \"hi\"\\\n\tend"}},
                       {"features", "speed", "gate"},
                       {}};
  EXPECT_EQ(format_inspect_report(report),
            "ort: ORT Build Info: 1.31.1\n"
            "acoustic: a.onnx\n"
            "vocoder:  v.onnx\n"
            "sha256 acoustic: aa\n"
            "sha256 vocoder:  bb\n"
            "metadata: {\"arch\": \"v2_slot5\", \"note\": \"say \\\"hi\\\"\\\\\\n\\tend\"}\n"
            "inputs: [\"features\", \"speed\", \"gate\"]\n"
            "outputs: []\n");
  // An empty metadata map prints as "{}".
  report.metadata.clear();
  EXPECT_NE(format_inspect_report(report).find("\nmetadata: {}\n"), std::string::npos);
}

TEST(FrontendDir, AGivenDirectoryIsKeptUncheckedAndTheRepositoryOneIsFound) {
  // A path that does not exist is still returned unchanged, because a given directory is never
  // checked.
  EXPECT_EQ(resolve_frontend_dir(Path("/nowhere/at/all")), Path("/nowhere/at/all"));
  // The unit tests run from the build tree, where neither default exists.
  auto here = std::filesystem::current_path();
  // Switches the working directory to the source tree, where the second candidate exists. EXPECT
  // does not abort the test, so the old directory is always restored.
  std::filesystem::current_path(ORVANE_SOURCE_DIR);
  EXPECT_EQ(resolve_frontend_dir(std::nullopt), Path("core/domain/text/resources"));
  std::filesystem::current_path(here);
}

}  // namespace
}  // namespace orvane::cli
