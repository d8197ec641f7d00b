// The command line as a user meets it: statuses, streams and the error report.

#include <gtest/gtest.h>


#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/program.hpp"

namespace orvane::testing {
namespace {

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputWithStatusZero) {
  auto version = run_program({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "orvane 0.3.5\n");
  auto help = run_program({"synth", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--max-chars"), std::string::npos);
  EXPECT_NE(help.out.find("Xuất WebVTT karaoke (timestamp từng âm tiết)"), std::string::npos);
  // Value names are the ids in upper case, with nothing of the parser's own after them.
  EXPECT_NE(help.out.find("--speed SPEED="), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--text TEXT REQUIRED"), std::string::npos) << help.out;
  // A flag on by default says so, without a value the flag would refuse.
  EXPECT_NE(help.out.find("--resolve-oov [default: true]"), std::string::npos) << help.out;
  EXPECT_NE(run_program({"tui", "--help"}).out.find("--resolve-oov [default: true]"), std::string::npos);
  EXPECT_EQ(help.out.find(":FLOAT"), std::string::npos) << help.out;
  // The help subcommand shows the same text as the help flag.
  auto help_subcommand = run_program({"help", "synth"});
  EXPECT_EQ(help_subcommand.status, 0);
  EXPECT_EQ(help_subcommand.out, help.out);
  EXPECT_TRUE(help.out.find("Usage: orvane synth ") != std::string::npos) << help.out;
}

TEST(CommandLine, RefusalsGoToStandardErrorWithStatusTwo) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"synth", "--text", "a", "--unknown"},
           {"synth", "--text", "a", "--peak-normalize", "--peak-normalize"},
           {"synth", "--text", "a", "--max-chars", "-1"},
           {"synth", "--text", "a", "--max-chars", "18446744073709551616"},
           {"server", "--port", "65536"}}) {
    auto run = run_program(args);
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_TRUE(run.out.empty());
    EXPECT_FALSE(run.err.empty());
  }
  // Arguments that were not expected are named in the order given.
  auto extras = run_program({"stream", "--text", "a", "--dialect", "north"});
  EXPECT_EQ(extras.status, 2);
  EXPECT_TRUE(extras.err.starts_with("The following arguments were not expected: --dialect north\n")) << extras.err;
  auto speed = run_program({"synth", "--text", "a", "--speed", "nan"});
  EXPECT_EQ(speed.status, 2);
  EXPECT_TRUE(speed.err.starts_with("--speed: nan is not a finite 32-bit float\n")) << speed.err;
  // Leading zeros are decimal digits: 010 reads as ten.
  auto leading_zero = run_program({"bench", "--text", "a", "--runs", "0", "--warmup", "0", "--max-chars", "010",
                                   "--acoustic", (test_models_dir() / "acoustic.onnx").string(), "--vocoder",
                                   (test_models_dir() / "vocoder.onnx").string()});
  EXPECT_EQ(leading_zero.status, 0) << leading_zero.err;
  auto models = run_program({"models"});
  EXPECT_EQ(models.status, 2);
  EXPECT_NE(models.err.find("search"), std::string::npos);
  EXPECT_NE(models.err.find("Usage: orvane models "), std::string::npos) << models.err;
}

TEST(CommandLine, AnInvalidLogFilterFallsBackToTheQuietDefault) {
  for (const std::string filter : {"=warn", "ort=loud", ""}) {
    auto run = run_program({"bench", "--text", "a", "--runs", "1", "--warmup", "0", "--acoustic",
                            (test_models_dir() / "acoustic.onnx").string(), "--vocoder",
                            (test_models_dir() / "vocoder.onnx").string()},
                           {.environment = {{"ORVANE_LOG", filter}, {"NO_COLOR", ""}}});
    EXPECT_EQ(run.status, 0) << filter << run.err;
    EXPECT_TRUE(run.out.starts_with("{\"audio_seconds\":")) << filter << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << filter << run.out;
  }
}

TEST(CommandLine, AConsoleThatCannotBeWrittenFailsTheCommandWithoutACrash) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  auto dir = fresh_directory("full-console");
  const std::string models = "--acoustic '" + (test_models_dir() / "acoustic.onnx").string() + "' --vocoder '" +
                             (test_models_dir() / "vocoder.onnx").string() + "'";
  const std::string err = (dir / "err.txt").string();
  for (const std::string& command : {"inspect " + models, "bench --text abc --runs 1 --warmup 0 " + models}) {
    EXPECT_EQ(run_redirected(command + " > /dev/full 2> '" + err + "'"), 1) << command;
    std::ifstream in(err);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Error: No space left on device\n") << command;
  }
  // The report line of synth cannot be written: the WAV is there, the status says the command failed.
  const auto wav = dir / "a.wav";
  EXPECT_EQ(run_redirected("synth --text 'xin chào' --output '" + wav.string() + "' " + models + " 2> /dev/full"), 1);
  EXPECT_TRUE(std::filesystem::exists(wav));
}

// A read that memory cannot hold ends in the error report, not an abort; and bytes of a path
// that are not text show as U+FFFD in it.
TEST(CommandLine, ReadsBeyondMemoryAndPathsThatAreNotTextEndInTheReport) {
  auto dir = fresh_directory("read-errors");
  const auto err = dir / "err.txt";
  // With little address space the endless device outgrows memory well before its bound.
  EXPECT_EQ(run_redirected("obnd inspect /dev/zero 2> '" + err.string() + "'", "ulimit -v 200000"), 1);
  std::ifstream in(err);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Error: đọc /dev/zero: Cannot allocate memory\n");

  auto run = run_program({"obnd", "inspect", (dir / "\xff\xfe.obnd").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Error: đọc " + (dir / "\uFFFD\uFFFD.obnd").string() + ": No such file or directory\n");
}

}  // namespace
}  // namespace orvane::testing
