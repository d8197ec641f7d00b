/*
 * Checks parse_command_line by feeding it argument vectors and looking at either the ParseExit
 * status or the records inside Cli. Three helpers prepend a program name, reduce a result to its
 * status, or pull one typed command record out. The tests then group cases by theme: refused lines
 * and the help and version statuses, the defaults of each subcommand, the accepted number forms,
 * and nested subcommands with positional arguments.
 */
#include "adapters/inbound/cli/grammar.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::cli {
namespace {

// Args are taken by value so the program name can be inserted in front, since parse_command_line
// reads its first element as the program, as in argv.
std::variant<Cli, ParseExit> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "orvane");
  return parse_command_line(args);
}

// Returns -1 when the line parsed into records, a status no ParseExit here carries, so a line that
// wrongly parses fails against an expected 2 or 0.
int status_of(std::vector<std::string> args) {
  auto result = parse(std::move(args));
  if (auto* exit = std::get_if<ParseExit>(&result)) return exit->status;
  return -1;  // parsed into records
}

// EXPECT_TRUE records a failure but does not return, because ASSERT needs a void function; a
// ParseExit then makes std::get throw std::bad_variant_access, which gtest reports as a test
// failure.
template <class T>
T command_of(std::vector<std::string> args) {
  auto result = parse(std::move(args));
  EXPECT_TRUE(std::holds_alternative<Cli>(result));
  const Cli& cli = std::get<Cli>(result);
  EXPECT_TRUE(cli.command.has_value());
  return std::get<T>(*cli.command);
}

// Each line must end with status 2. The cases show that an option word where a value is due counts
// as a missing value, as with --text --fixed-pauses or --srt --max-chars=5, while a dash word that
// names no option is taken as the value (tested with --x.srt below).
TEST(Grammar, RefusesLinesThatDoNotFitWithStatusTwo) {
  const std::vector<std::vector<std::string>> refused = {
      {"synth"},                                           // missing --text
      {"synth", "--text", "a", "--bogus"},                 // unknown option
      {"synth", "--text", "a", "--speed", "1", "--speed", "2"},
      {"synth", "--text", "a", "--fixed-pauses", "--fixed-pauses"},
      {"synth", "--text", "a", "--fixed-pauses=false"},     // a flag takes no value
      {"synth", "--text", "a", "--resolve-oov=false"},
      {"synth", "--text", "--fixed-pauses"},                 // a value missing after an option
      {"synth", "--text", "a", "--srt", "--max-chars=5"},
      {"oac", "pack", "--output", "--help"},
      {"synth", "--text", "a", "--max-chars", "-1"},
      {"synth", "--text", "a", "--max-chars", "18446744073709551616"},
      {"synth", "--text", "a", "--max-chars", "0x10"},
      {"synth", "--text", "a", "--max-chars", " 5"},
      {"synth", "--text", "a", "--speed", "fast"},
      // Floats are finite: what is not, or does not fit a float, would make no sound.
      {"synth", "--text", "a", "--speed", "nan"},
      {"synth", "--text", "a", "--speed", "-NaN"},
      {"synth", "--text", "a", "--speed", "inf"},
      {"stream", "--text", "a", "--alpha", "-infinity"},
      {"bench", "--text", "a", "--speed", "1e50"},
      {"tui", "--alpha", "0.001e99999999999999999999"},
      {"synth", "--text", "a", "--speed", "-1" + std::string(50, '0')},
      {"synth", "--text", "\xff\xfe"},
      {"server", "--port", "65536"},
      {"server", "--port", "-1"},
      {"synth", "--text", "a", "--version"},
      {"models"},
      {"oac"},
      {"obnd"},
      {"models", "download", "only-repo"},
      {"oac", "unpack", "in.oac"},
      {"oac", "pack"},
      {"obnd", "pack", "--output", "x.obnd", "--vocoder-id", "v"},
      {"nonsense"},
  };
  // The words are joined into one string so that a failure names the line that parsed wrongly.
  for (const auto& args : refused) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_EQ(status_of(args), 2) << line;
  }
  // Help answers with 0 as a top-level flag, a subcommand flag or a help subcommand; --version is
  // accepted only at the top, since after synth it is refused above.
  EXPECT_EQ(status_of({"--version"}), 0);
  EXPECT_EQ(status_of({"--help"}), 0);
  EXPECT_EQ(status_of({"synth", "--help"}), 0);
  EXPECT_EQ(status_of({"help", "synth"}), 0);
  EXPECT_EQ(status_of({"models", "help"}), 0);
}

// A bare program name yields records with no command, not an exit.
TEST(Grammar, NoSubcommandBuildsNoCommand) {
  auto result = parse({});
  ASSERT_TRUE(std::holds_alternative<Cli>(result));
  EXPECT_FALSE(std::get<Cli>(result).command.has_value());
}

// The paths and the dialect default come from the grammar itself; the header initialisers set none
// of them.
TEST(Grammar, SynthDefaults) {
  auto synth = command_of<SynthArgs>({"synth", "--text", "xin chào"});
  EXPECT_EQ(synth.text, "xin chào");
  EXPECT_EQ(synth.acoustic, "artifacts/onnx/n0_q/acoustic.onnx");
  EXPECT_EQ(synth.vocoder, "artifacts/onnx/n0_q/vocoder.onnx");
  EXPECT_EQ(synth.speed, 1.0f);
  EXPECT_EQ(synth.alpha, 1.5f);
  EXPECT_EQ(synth.max_chars, 300u);
  EXPECT_EQ(synth.dialect, "north");
  EXPECT_TRUE(synth.resolve_oov);
  EXPECT_FALSE(synth.fixed_pauses);
  EXPECT_FALSE(synth.peak_normalize);
  EXPECT_FALSE(synth.server || synth.token || synth.obnd || synth.oac || synth.overrides || synth.srt ||
               synth.karaoke);
  // The bare flag is accepted and keeps the default true; only its valued form is refused above.
  EXPECT_TRUE(command_of<SynthArgs>({"synth", "--text", "a", "--resolve-oov"}).resolve_oov);
  // An empty server is still a server: the remote path is chosen by presence.
  EXPECT_EQ(command_of<SynthArgs>({"synth", "--text", "a", "--server", ""}).server, std::optional<std::string>(""));
}

// Numbers are decimal with an optional plus and leading zeros; the largest uint64 is accepted
// exactly, while one more is refused above as overflow.
TEST(Grammar, NumbersAreDecimalWithOptionalPlus) {
  EXPECT_EQ(command_of<SynthArgs>({"synth", "--text", "a", "--max-chars", "+5"}).max_chars, 5u);
  EXPECT_EQ(command_of<SynthArgs>({"synth", "--text", "a", "--max-chars", "010"}).max_chars, 10u);
  EXPECT_EQ(command_of<SynthArgs>({"synth", "--text", "a", "--max-chars", "18446744073709551615"}).max_chars,
            18446744073709551615u);
  // The exponent scales the mantissa: -0.5e1 is -0.5 × 10 = -5.
  EXPECT_EQ(command_of<SynthArgs>({"synth", "--text", "a", "--speed", "-0.5e1"}).speed, -5.0f);
  // Literals below the float range round to zero, however they are written.
  const std::pair<std::string, float> far_literals[] = {
      {"1e-50", 0.0f}, {"0." + std::string(50, '0') + "1", 0.0f}, {"-0." + std::string(50, '0') + "1e2", -0.0f},
      {"1e-99999999999999999999", 0.0f}};
  // Signs are checked apart from values because -0.0f == 0.0f compares true; the third literal is
  // -1e-49, which underflows and must keep its minus sign.
  for (const auto& [literal, expected] : far_literals) {
    float speed = command_of<SynthArgs>({"synth", "--text", "a", "--speed", literal}).speed;
    EXPECT_EQ(speed, expected) << literal;
    EXPECT_EQ(std::signbit(speed), std::signbit(expected)) << literal;
  }
  // Zero runs is in range and accepted.
  EXPECT_EQ(command_of<BenchArgs>({"bench", "--text", "a", "--runs", "0"}).runs, 0u);
  // Values that merely start with a dash are values.
  EXPECT_EQ(command_of<SynthArgs>({"synth", "--text", "-5 độ C", "--srt", "--x.srt"}).srt, Path("--x.srt"));
  // Both ends of the uint16 range are accepted, while 65536 and -1 are refused above.
  EXPECT_EQ(command_of<ServerArgs>({"server", "--port", "65535"}).port, 65535);
  EXPECT_EQ(command_of<ServerArgs>({"server", "--port", "0"}).port, 0);
}

// Positional arguments fill the nested records, and options may come before them, as --output does
// before b.obnd.
TEST(Grammar, NestedCommandsAndTheirDefaults) {
  auto search = std::get<ModelsSearch>(command_of<ModelsArgs>({"models", "search"}).command);
  EXPECT_EQ(search.query, "orvane");
  EXPECT_EQ(search.limit, 10u);
  auto download = std::get<ModelsDownload>(command_of<ModelsArgs>({"models", "download", "org/repo", "a.obnd"}).command);
  EXPECT_EQ(download.repo, "org/repo");
  EXPECT_EQ(download.path, "a.obnd");
  EXPECT_EQ(download.output, "models");
  auto pack = std::get<OacPack>(command_of<OacArgs>({"oac", "pack", "--output", "x.oac"}).command);
  EXPECT_EQ(pack.vocoder_id, "vocos-mel-24khz");
  EXPECT_FALSE(pack.frontend_dir);
  auto unpack = std::get<BundleUnpack>(command_of<ObndArgs>({"obnd", "unpack", "--output", "dir", "b.obnd"}).command);
  EXPECT_EQ(unpack.input, "b.obnd");
  EXPECT_EQ(unpack.output, "dir");
  auto inspect = command_of<InspectArgs>({"inspect", "--from-bytes"});
  EXPECT_TRUE(inspect.from_bytes);
  EXPECT_EQ(inspect.acoustic, "artifacts/onnx/n0_q/acoustic.onnx");
}

// The server and tui records take their defaults from the grammar, which overrides none of the
// header's initialisers checked here.
TEST(Grammar, ServerAndTuiDefaults) {
  auto server = command_of<ServerArgs>({"server"});
  EXPECT_EQ(server.host, "127.0.0.1");
  EXPECT_EQ(server.port, 8000);
  EXPECT_EQ(server.max_chars, 3000u);
  EXPECT_EQ(server.model_dir, "models");
  EXPECT_FALSE(server.cors);
  EXPECT_FALSE(server.api_only);
  auto tui = command_of<TuiCliArgs>({"tui"});
  EXPECT_EQ(tui.text, "Xin chào, đây là bản TUI của Orvane.");
  EXPECT_EQ(tui.output, "out-tui.wav");
  EXPECT_EQ(tui.model_dir, "models");
  EXPECT_EQ(tui.dialect, "north");
  EXPECT_TRUE(tui.resolve_oov);
}

}  // namespace
}  // namespace orvane::cli
