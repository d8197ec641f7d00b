#pragma once
// The command grammar: every subcommand, option, default and help text, parsed into plain
// records. Command lines that do not fit end with status 2, help and version with 0.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvane::cli {

using Path = std::filesystem::path;

struct InspectArgs {
  Path acoustic;
  Path vocoder;
  std::optional<Path> manifest;
  std::optional<Path> obnd;
  bool from_bytes = false;
};

struct SynthArgs {
  std::string text;
  Path output;
  Path acoustic;
  Path vocoder;
  float speed = 1.0f;
  float alpha = 1.5f;
  std::uint64_t max_chars = 300;
  bool fixed_pauses = false;
  bool peak_normalize = false;
  bool resolve_oov = true;
  std::string dialect;
  std::optional<Path> overrides;
  std::optional<Path> custom_reading;
  std::optional<Path> obnd;
  std::optional<Path> oac;
  std::optional<std::string> server;
  std::optional<std::string> token;
  std::optional<Path> srt;
  std::optional<Path> vtt;
  std::optional<Path> vtt_karaoke;
  std::optional<Path> karaoke;
};

struct StreamArgs {
  std::string text;
  Path output;
  Path acoustic;
  Path vocoder;
  float speed = 1.0f;
  float alpha = 1.5f;
  std::uint64_t max_chars = 300;
  bool fixed_pauses = false;
  std::optional<Path> srt;
  std::optional<Path> vtt;
  std::optional<Path> vtt_karaoke;
  std::optional<Path> karaoke;
};

struct BenchArgs {
  std::string text;
  std::uint64_t runs = 10;
  std::uint64_t warmup = 3;
  Path acoustic;
  Path vocoder;
  float speed = 1.0f;
  float alpha = 1.5f;
  std::uint64_t max_chars = 300;
  bool fixed_pauses = false;
};

struct ModelsSearch {
  std::string query;
  std::uint64_t limit = 10;
};
struct ModelsFiles {
  std::string repo;
};
struct ModelsDownload {
  std::string repo;
  std::string path;
  Path output;
};
struct ModelsInstalled {
  Path directory;
};
using ModelsCommand = std::variant<ModelsSearch, ModelsFiles, ModelsDownload, ModelsInstalled>;

struct OacPack {
  Path acoustic;
  Path vocoder;
  Path output;
  std::optional<Path> frontend_dir;
  std::string vocoder_id;
};
struct ObndPack {
  Path acoustic;
  Path vocoder;
  Path output;
  std::optional<Path> frontend_dir;
};
struct BundleInspect {
  Path input;
};
struct BundleUnpack {
  Path input;
  Path output;
};
using OacCommand = std::variant<OacPack, BundleInspect, BundleUnpack>;
using ObndCommand = std::variant<ObndPack, BundleInspect, BundleUnpack>;
struct OacArgs {
  OacCommand command;
};
struct ObndArgs {
  ObndCommand command;
};

struct TuiCliArgs {
  Path acoustic;
  Path vocoder;
  std::string text;
  std::optional<Path> oac;
  std::optional<Path> obnd;
  std::optional<std::string> server;
  std::optional<std::string> token;
  Path model_dir;
  Path output;
  float speed = 1.0f;
  float alpha = 1.5f;
  std::uint64_t max_chars = 300;
  bool fixed_pauses = false;
  bool peak_normalize = false;
  std::string dialect;
  bool resolve_oov = true;
  std::optional<Path> dictionary;
  std::optional<Path> srt;
  std::optional<Path> vtt;
};

struct ServerArgs {
  Path acoustic;
  Path vocoder;
  std::optional<Path> manifest;
  std::optional<Path> obnd;
  std::optional<Path> oac;
  std::string host;
  std::uint16_t port = 8000;
  std::uint64_t max_chars = 3000;
  std::optional<std::string> token;
  std::optional<Path> web_dir;
  bool cors = false;
  bool api_only = false;
  Path model_dir;
};

struct ModelsArgs {
  ModelsCommand command;
};

using CliCommand = std::variant<InspectArgs, SynthArgs, StreamArgs, ModelsArgs, OacArgs, ObndArgs, TuiCliArgs,
                                ServerArgs, BenchArgs>;

struct Cli {
  std::optional<CliCommand> command;  // absent: no subcommand named
};

// What a parse ends in: the records, or an exit status after the parser has answered
// (help or version on standard output with 0, a refusal on standard error with 2).
struct ParseExit {
  int status = 0;
};
std::variant<Cli, ParseExit> parse_command_line(const std::vector<std::string>& args);

// The file that an output option of `synth` or `stream` names: `-` is standard output.
Path output_target(const Path& given);

// Strict number forms of the grammar, independent of the process locale. A float is finite:
// "nan", "inf" and literals beyond the float range are refused; those below it read as zero.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max);
std::optional<float> parse_f32(std::string_view text);

}  // namespace orvane::cli
