/*
 * Parses the command line with CLI11, driven by a static tree of command definitions.
 * parse_command_line builds one app per command from command_tree, answering a `help` subcommand
 * itself before the parser runs. After parsing, it walks down the chosen subcommand chain,
 * refusing repeated flags and recording which options were given. read_command then turns the
 * leaf's string values into a typed CliCommand. Outputs that collide or land on a terminal are
 * refused before any model is loaded. Validators check floats, unsigned ranges and UTF-8 during
 * parsing, which lets the later conversions dereference without checks. Help, version and errors
 * come back as a ParseExit with status 0 or 2.
 */
#include "adapters/inbound/cli/grammar.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "adapters/inbound/cli/report.hpp"
#include "core/common/files.hpp"
#include "core/common/unicode.hpp"

namespace orvane::cli {
namespace {

// The type chooses the validator an option gets and whether it is declared as a flag.
enum class Type { text, path, f32, usize, u16, flag };

// A position of 0 makes a named option, --id. Any nonzero position makes it positional, named by
// its upper-cased id, and its place comes from the order of declaration.
struct OptionDefinition {
  std::string_view id;
  Type type;
  std::optional<std::string_view> default_text = std::nullopt;
  bool required = false;
  std::string_view help = {};
  int position = 0;  // 1, 2: positional argument in that place
};

struct CommandDefinition {
  std::string_view name;
  std::string_view about;
  std::vector<OptionDefinition> options;
  std::vector<CommandDefinition> subcommands = {};
};

// Relative paths, so they resolve against the working directory.
constexpr std::string_view kAcousticDefault = "artifacts/onnx/n0_q/acoustic.onnx";
constexpr std::string_view kVocoderDefault = "artifacts/onnx/n0_q/vocoder.onnx";
constexpr std::string_view kObndHelp = "Nạp model từ bundle `.obnd`";

// These shared builders keep the same defaults on every command that uses them.
OptionDefinition acoustic() { return {"acoustic", Type::path, kAcousticDefault}; }
OptionDefinition vocoder() { return {"vocoder", Type::path, kVocoderDefault}; }
OptionDefinition text_required() { return {"text", Type::text, std::nullopt, true}; }
OptionDefinition speed() { return {"speed", Type::f32, "1"}; }
OptionDefinition alpha() { return {"alpha", Type::f32, "1.5"}; }
// 300 is the default; server passes 3000.
OptionDefinition max_chars(std::string_view default_text = "300") { return {"max_chars", Type::usize, default_text}; }
OptionDefinition optional_path(std::string_view id, std::string_view help = {}) {
  return {id, Type::path, std::nullopt, false, help};
}
OptionDefinition optional_text(std::string_view id, std::string_view help = {}) {
  return {id, Type::text, std::nullopt, false, help};
}
OptionDefinition flag(std::string_view id, std::string_view help = {}) { return {id, Type::flag, std::nullopt, false, help}; }
OptionDefinition input_position() { return {"input", Type::path, std::nullopt, true, {}, 1}; }
OptionDefinition output_required() { return {"output", Type::path, std::nullopt, true}; }

// The whole command tree, subcommands and options in the order help lists them.
const CommandDefinition& command_tree() {
  // Built once, on first use. The top level has no options of its own, only subcommands. The
  // "true" default of resolve_oov affects only the help text, because read_command always passes
  // true.
  static const CommandDefinition tree{
      "orvane",
      "Orvane: đọc văn bản tiếng Việt thành giọng nói; mặc định mở TUI, có thêm dòng lệnh và HTTP server",
      {},
      {
          {"inspect",
           "Xem metadata/input/output của model",
           {acoustic(), vocoder(), optional_path("manifest"), optional_path("obnd", kObndHelp),
            flag("from_bytes", "Nạp model từ bytes (kiểm API mobile/embedded)")}},
          {"synth",
           "Tổng hợp từ text",
           {text_required(),
            {"output", Type::path, "out.wav"},
            acoustic(),
            vocoder(),
            speed(),
            alpha(),
            max_chars(),
            flag("fixed_pauses"),
            flag("peak_normalize"),
            {"resolve_oov", Type::flag, "true"},
            {"dialect", Type::text, "north"},
            optional_path("overrides"),
            optional_path("custom_reading"),
            optional_path("obnd", kObndHelp),
            optional_path("oac", "Nạp acoustic-only `.oac` (dùng `--vocoder` làm vocoder chung)"),
            optional_text("server", "Gọi server thay vì chạy local (ví dụ http://127.0.0.1:8000)"),
            optional_text("token", "Bearer token nếu server yêu cầu"),
            optional_path("srt", "Xuất SRT (line-level) từ timing acoustic"),
            optional_path("vtt", "Xuất WebVTT (line-level)"),
            optional_path("vtt_karaoke", "Xuất WebVTT karaoke (timestamp từng âm tiết)"),
            optional_path("karaoke", "Xuất JSON timing/karaoke")}},
          {"stream",
           "Streaming PCM (callback); CLI gom lại để kiểm tra WAV",
           {text_required(),
            {"output", Type::path, "out-stream.wav"},
            acoustic(),
            vocoder(),
            speed(),
            alpha(),
            max_chars(),
            flag("fixed_pauses"),
            optional_path("srt", "Xuất SRT sau khi stream xong"),
            optional_path("vtt"),
            optional_path("vtt_karaoke"),
            optional_path("karaoke")}},
          {"models",
           "Tìm/tải bundle model public trên HuggingFace",
           {},
           {{"search",
             "Tìm model theo từ khóa (mặc định `orvane`)",
             {{"query", Type::text, "orvane"}, {"limit", Type::usize, "10"}}},
            {"files", "Liệt kê .oac/.obnd của một repo", {{"repo", Type::text, std::nullopt, true, {}, 1}}},
            {"download",
             "Tải một file .oac/.obnd",
             {{"repo", Type::text, std::nullopt, true, {}, 1},
              {"path", Type::text, std::nullopt, true, {}, 2},
              {"output", Type::path, "models"}}},
            {"installed", "Liệt kê bundle đã tải trong thư mục local", {{"directory", Type::path, "models"}}}}},
          {"oac",
           "Đóng gói acoustic-only `.oac` (dùng chung vocoder)",
           {},
           {{"pack",
             "Đóng gói acoustic + snapshot frontend, tham chiếu vocoder",
             {acoustic(), vocoder(), output_required(), optional_path("frontend_dir"),
              {"vocoder_id", Type::text, "vocos-mel-24khz"}}},
            {"inspect", "", {input_position()}},
            {"unpack", "", {input_position(), output_required()}}}},
          {"obnd",
           "Đóng gói/kiểm tra/giải nén model `.obnd`",
           {},
           {{"pack",
             "Đóng gói ONNX + snapshot frontend resources",
             {acoustic(), vocoder(), output_required(),
              optional_path("frontend_dir", "Thư mục `resources/*.json`; mặc định lấy resource chuẩn của repo")}},
            {"inspect", "Xem manifest/entry/hash, không nạp ORT", {input_position()}},
            {"unpack", "Giải nén bundle ra thư mục", {input_position(), output_required()}}}},
          {"tui",
           "Mở TUI local hoặc remote",
           {acoustic(),
            vocoder(),
            {"text", Type::text, "Xin chào, đây là bản TUI của Orvane."},
            optional_path("oac"),
            optional_path("obnd"),
            optional_text("server"),
            optional_text("token"),
            {"model_dir", Type::path, "models"},
            {"output", Type::path, "out-tui.wav"},
            speed(),
            alpha(),
            max_chars(),
            flag("fixed_pauses"),
            flag("peak_normalize"),
            {"dialect", Type::text, "north"},
            {"resolve_oov", Type::flag, "true"},
            optional_path("dictionary"),
            optional_path("srt"),
            optional_path("vtt")}},
          {"server",
           "Chạy HTTP server + web UI (mặc định dùng thư mục `web` nếu có)",
           {acoustic(),
            vocoder(),
            optional_path("manifest"),
            optional_path("obnd"),
            optional_path("oac", "Acoustic-only `.oac`; dùng vocoder trong `--vocoder`"),
            {"host", Type::text, "127.0.0.1"},
            {"port", Type::u16, "8000"},
            max_chars("3000"),
            optional_text("token"),
            optional_path("web_dir"),
            flag("cors", "Cho phép web UI ở origin khác gọi API (CORS)"),
            flag("api_only", "Chỉ chạy API, không phục vụ web"),
            {"model_dir", Type::path, "models"}}},
          {"bench",
           "Benchmark trong một process (load một lần, chạy nhiều lần)",
           {text_required(),
            {"runs", Type::usize, "10"},
            {"warmup", Type::usize, "3"},
            acoustic(),
            vocoder(),
            speed(),
            alpha(),
            max_chars(),
            flag("fixed_pauses")}},
      }};
  return tree;
}

// "input" becomes "INPUT"; this form names positional arguments and the value placeholders shown
// in help.
std::string upper_id(std::string_view id) { return unicode::ascii_upper(id); }

// "max_chars" becomes "--max-chars".
std::string long_name(std::string_view id) {
  std::string name = "--";
  for (char c : id) name += c == '_' ? '-' : c;
  return name;
}

// The values given on one command of the chosen path, by option id.
struct Parsed {
  std::string name;
  std::map<std::string, std::string, std::less<>> values;
  std::map<std::string, bool, std::less<>> flags;
  std::vector<std::pair<std::string, CLI::Option*>> options;
  std::set<std::string, std::less<>> present;
  const Parsed* sub = nullptr;
};

// The power of ten of the first significant digit of a decimal literal without sign that is
// not zero ("0.05" gives -2, "120e3" gives 5); far exponents saturate.
std::int64_t decimal_order(std::string_view literal) {
  // Saturating at a billion keeps the sum of the mantissa order and the exponent well inside
  // int64.
  constexpr std::int64_t far = 1'000'000'000;
  std::size_t e = literal.find_first_of("eE");
  std::string_view mantissa = literal.substr(0, e);
  std::int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = literal.substr(e + 1);
    bool negative = digits.starts_with('-');
    if (digits.starts_with('-') || digits.starts_with('+')) digits.remove_prefix(1);
    // "1e-400" gives exponent -400. Digits too long for int64 fail in from_chars and saturate to
    // far, and the sign is applied afterwards, so a huge negative exponent becomes -far.
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    if (error != std::errc() || exponent > far) exponent = far;
    if (negative) exponent = -exponent;
  }
  // "0.05": point = 1 and first = 3, so the order is -(3 - 1) = -2. "120e3": point = 3 and first =
  // 0, so the order is 2, plus 3 gives 5. An all-zero mantissa gives -far.
  std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  std::size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) return -far;
  std::int64_t order = first < point ? static_cast<std::int64_t>(point - first) - 1
                                     : -static_cast<std::int64_t>(first - point);
  return order + exponent;
}

// A float literal: optional sign, digits with fraction and exponent, or inf/infinity/nan.
// Beyond the float range a literal reads as infinity or zero, keeping its sign.
std::optional<float> parse_float_literal(std::string_view text) {
  std::string_view body = text;
  // from_chars does not accept a leading '+', so one is removed here. A second sign, as in "+-1"
  // or "--1", or a lone sign, is refused just below.
  if (!body.empty() && body.front() == '+') body.remove_prefix(1);
  std::string_view unsigned_part = body;
  if (!unsigned_part.empty() && unsigned_part.front() == '-') unsigned_part.remove_prefix(1);
  if (unsigned_part.empty() || unsigned_part.front() == '+' || unsigned_part.front() == '-') return std::nullopt;
  float value = 0;
  // The general format accepts fixed and scientific forms and the inf, infinity and nan words. Any
  // characters left over after the number are refused.
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (end != body.data() + body.size()) return std::nullopt;
  // On out_of_range, from_chars leaves value untouched, so the magnitude comes from the literal's
  // decimal order. "1e40" becomes infinity and "1e-50" becomes zero; the sign comes from body, so
  // "-1e40" gives negative infinity.
  if (error == std::errc::result_out_of_range) {
    float magnitude = decimal_order(unsigned_part) >= 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    return body.front() == '-' ? -magnitude : magnitude;
  }
  if (error != std::errc()) return std::nullopt;
  return value;
}

// A CLI11 validator accepts a value by returning an empty string and refuses it by returning a
// message. Paths and flags get an empty validator, so their values are not checked.
CLI::Validator value_check(Type type) {
  switch (type) {
    case Type::text:
      return CLI::Validator(
          [](std::string& value) {
            return unicode::is_valid_utf8(value) ? std::string() : std::string("invalid UTF-8 was detected");
          },
          "");
    case Type::f32:
      return CLI::Validator(
          [](std::string& value) {
            auto literal = parse_float_literal(value);
            if (!literal) return "invalid float literal: " + value;
            // Infinity and NaN make no sound: refused like any value that does not fit.
            return std::isfinite(*literal) ? std::string() : value + " is not a finite 32-bit float";
          },
          "");
    case Type::usize:
      return CLI::Validator(
          [](std::string& value) {
            // usize accepts any uint64, and u16 accepts at most 65535.
            return parse_unsigned(value, UINT64_MAX) ? std::string() : "invalid unsigned integer: " + value;
          },
          "");
    case Type::u16:
      return CLI::Validator(
          [](std::string& value) {
            return parse_unsigned(value, 65535) ? std::string() : value + " is not in 0..=65535";
          },
          "");
    case Type::path:
    case Type::flag:
      break;
  }
  return CLI::Validator();
}

// An option directly followed by another option of its command has no value: "--srt
// --fixed-pauses" is refused instead of naming a file "--fixed-pauses".
CLI::Validator not_an_option(const CommandDefinition& definition) {
  // Only this command's named options and the help names are listed, so a value that looks like
  // another command's option is accepted. Positional options have no long name to list.
  std::set<std::string, std::less<>> names{"-h", "--help"};
  for (const auto& option : definition.options) {
    if (!option.position) names.insert(long_name(option.id));
  }
  return CLI::Validator(
      [names = std::move(names)](std::string& value) {
        // The part before any '=' is compared, so "--speed=2" given as a value is also refused.
        std::string_view name = std::string_view(value).substr(0, value.find('='));
        return names.contains(name) ? "a value is required but the option " + std::string(name) + " came instead"
                                    : std::string();
      },
      "");
}

// Declares one command's options on the parser, storing values into `parsed`.
void declare(CLI::App& app, const CommandDefinition& definition, Parsed& parsed) {
  // One validator, built once, is shared by all of this command's named options.
  const CLI::Validator option_value = not_an_option(definition);
  for (const auto& option : definition.options) {
    std::string id(option.id);
    CLI::Option* added = nullptr;
    if (option.type == Type::flag) {
      // This call creates the flags entry as false, so Reader::flag finds it even when the flag is
      // absent.
      added = app.add_flag(long_name(option.id), parsed.flags[id], std::string(option.help));
      // A flag takes no value: "--fixed-pauses=false" is refused, not read as off.
      added->disable_flag_override();
      // Its default is shown without the "=" of a value, which the flag would refuse.
      if (option.default_text) added->option_text(fmt::format("[default: {}]", *option.default_text));
    } else {
      std::string name = option.position ? upper_id(option.id) : long_name(option.id);
      // The default is stored before parsing, so an option that is not given keeps it. present is
      // what tells a given value from a default.
      std::string& value = parsed.values[id];
      if (option.default_text) value = *option.default_text;
      added = app.add_option(name, value, std::string(option.help));
      // Positional arguments skip the option-name check and the type name.
      if (!option.position) added->type_name(upper_id(option.id))->check(option_value);
      if (option.default_text) added->default_str(std::string(*option.default_text));
      if (option.required) added->required();
      // Path values are not validated during parsing.
      if (option.type != Type::path) added->check(value_check(option.type));
    }
    // Throw makes a repeated valued option an error. Flags are checked for repeats separately, by
    // refuse_repeats after the parse.
    added->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    parsed.options.emplace_back(id, added);
  }
}

// Each subcommand's Parsed lives in a unique_ptr, so its address stays fixed while storage grows;
// the parser and parsed_of both hold those addresses. parsed_of maps each app to the Parsed it
// fills.
struct Tree {
  CLI::App app;
  Parsed top;
  std::map<const CLI::App*, Parsed*> parsed_of;
  std::vector<std::unique_ptr<Parsed>> storage;
};

// Depth-first: a command's options are declared before its subcommands are built.
void build(Tree& tree, CLI::App& app, const CommandDefinition& definition, Parsed& parsed) {
  declare(app, definition, parsed);
  tree.parsed_of[&app] = &parsed;
  for (const auto& child : definition.subcommands) {
    auto* sub = app.add_subcommand(std::string(child.name), std::string(child.about));
    auto& storage = tree.storage.emplace_back(std::make_unique<Parsed>());
    storage->name = child.name;
    build(tree, *sub, child, *storage);
  }
  // Listed in help; answered by `answer_help_subcommand` before the parser runs.
  if (!definition.subcommands.empty())
    app.add_subcommand("help", "Print this message or the help of the given subcommand(s)");
}

// A command's help with its whole path in the usage line ("orvane models"), as --help shows it.
std::string help_of(const CLI::App& app) {
  // The usage path is built from the ancestors, nearest last. For "search" it is "orvane models";
  // for "models" it is "orvane".
  std::string ancestors;
  for (const CLI::App* parent = app.get_parent(); parent != nullptr; parent = parent->get_parent())
    ancestors = ancestors.empty() ? parent->get_name() : parent->get_name() + " " + ancestors;
  return app.help(ancestors);
}

// "help [NAME...]" on a command with subcommands prints the help of the named command.
std::optional<ParseExit> answer_help_subcommand(CLI::App& top, const std::vector<std::string>& args) {
  CLI::App* node = &top;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& token = args[i];
    if (token.starts_with("-")) return std::nullopt;
    // An empty filter returns every subcommand. So "help" is answered only on commands that have
    // subcommands; on any other command it is looked up like an ordinary name.
    if (token == "help" && !node->get_subcommands({}).empty()) {
      CLI::App* target = node;
      for (std::size_t j = i + 1; j < args.size(); ++j) {
        auto named = target->get_subcommands([&](CLI::App* sub) { return sub->get_name() == args[j]; });
        // Naming "help" itself, or an unknown name, after help is an error with status 2.
        if (named.empty() || args[j] == "help") {
          (void)write_console(stderr, fmt::format("error: unrecognized subcommand '{}'\n", args[j]));
          return ParseExit{2};
        }
        target = named.front();
      }
      (void)write_console(stdout, help_of(*target));
      return ParseExit{0};
    }
    auto named = node->get_subcommands([&](CLI::App* sub) { return sub->get_name() == token; });
    if (named.empty()) return std::nullopt;
    node = named.front();
  }
  return std::nullopt;
}

// Values are already checked by the parser; these conversions cannot fail.
struct Reader {
  const Parsed& parsed;
  std::string text(std::string_view id) const { return parsed.values.find(id)->second; }
  Path path(std::string_view id) const { return Path(text(id)); }
  std::optional<std::string> optional_text(std::string_view id) const {
    // Only options given on the line count as present, so an optional option with no default reads
    // as nullopt.
    if (!parsed.present.contains(id)) return std::nullopt;
    return text(id);
  }
  std::optional<Path> optional_path(std::string_view id) const {
    auto value = optional_text(id);
    return value ? std::optional<Path>(Path(*value)) : std::nullopt;
  }
  // Succeeds because the f32 validator already accepted the same text, and the defaults "1" and
  // "1.5" also parse.
  float f32(std::string_view id) const { return *parse_f32(text(id)); }
  std::uint64_t usize(std::string_view id) const { return *parse_unsigned(text(id), UINT64_MAX); }
  bool flag(std::string_view id) const { return parsed.flags.find(id)->second; }
};

// Commands without subcommands are matched by their own name. models, oac and obnd are handled
// through their chosen subcommand.
CliCommand read_command(const Parsed& parsed) {
  Reader r{parsed};
  const std::string& name = parsed.name;
  if (name == "inspect")
    return InspectArgs{r.path("acoustic"), r.path("vocoder"), r.optional_path("manifest"), r.optional_path("obnd"),
                       r.flag("from_bytes")};
  if (name == "synth")
    return SynthArgs{r.text("text"),
                     r.path("output"),
                     r.path("acoustic"),
                     r.path("vocoder"),
                     r.f32("speed"),
                     r.f32("alpha"),
                     r.usize("max_chars"),
                     r.flag("fixed_pauses"),
                     r.flag("peak_normalize"),
                     true,  // --resolve-oov defaults to true: the flag cannot turn it off
                     r.text("dialect"),
                     r.optional_path("overrides"),
                     r.optional_path("custom_reading"),
                     r.optional_path("obnd"),
                     r.optional_path("oac"),
                     r.optional_text("server"),
                     r.optional_text("token"),
                     r.optional_path("srt"),
                     r.optional_path("vtt"),
                     r.optional_path("vtt_karaoke"),
                     r.optional_path("karaoke")};
  if (name == "stream")
    return StreamArgs{r.text("text"),          r.path("output"),        r.path("acoustic"),
                      r.path("vocoder"),       r.f32("speed"),          r.f32("alpha"),
                      r.usize("max_chars"),    r.flag("fixed_pauses"),  r.optional_path("srt"),
                      r.optional_path("vtt"),  r.optional_path("vtt_karaoke"), r.optional_path("karaoke")};
  if (name == "bench")
    return BenchArgs{r.text("text"),     r.usize("runs"), r.usize("warmup"),     r.path("acoustic"),
                     r.path("vocoder"),  r.f32("speed"),  r.f32("alpha"),        r.usize("max_chars"),
                     r.flag("fixed_pauses")};
  if (name == "tui")
    return TuiCliArgs{r.path("acoustic"),
                      r.path("vocoder"),
                      r.text("text"),
                      r.optional_path("oac"),
                      r.optional_path("obnd"),
                      r.optional_text("server"),
                      r.optional_text("token"),
                      r.path("model_dir"),
                      r.path("output"),
                      r.f32("speed"),
                      r.f32("alpha"),
                      r.usize("max_chars"),
                      r.flag("fixed_pauses"),
                      r.flag("peak_normalize"),
                      r.text("dialect"),
                      true,
                      r.optional_path("dictionary"),
                      r.optional_path("srt"),
                      r.optional_path("vtt")};
  if (name == "server")
    return ServerArgs{r.path("acoustic"),
                      r.path("vocoder"),
                      r.optional_path("manifest"),
                      r.optional_path("obnd"),
                      r.optional_path("oac"),
                      r.text("host"),
                      static_cast<std::uint16_t>(*parse_unsigned(r.text("port"), 65535)),
                      r.usize("max_chars"),
                      r.optional_text("token"),
                      r.optional_path("web_dir"),
                      r.flag("cors"),
                      r.flag("api_only"),
                      r.path("model_dir")};
  // Reached only for models, oac and obnd. Their sub is always set, because parsing refuses them
  // when no subcommand is given.
  const Parsed& sub = *parsed.sub;
  Reader s{sub};
  if (name == "models") {
    if (sub.name == "search") return ModelsArgs{ModelsSearch{s.text("query"), s.usize("limit")}};
    if (sub.name == "files") return ModelsArgs{ModelsFiles{s.text("repo")}};
    if (sub.name == "download") return ModelsArgs{ModelsDownload{s.text("repo"), s.text("path"), s.path("output")}};
    return ModelsArgs{ModelsInstalled{s.path("directory")}};
  }
  if (sub.name == "inspect") {
    BundleInspect inspect{s.path("input")};
    return name == "oac" ? CliCommand(OacArgs{inspect}) : CliCommand(ObndArgs{inspect});
  }
  if (sub.name == "unpack") {
    BundleUnpack unpack{s.path("input"), s.path("output")};
    return name == "oac" ? CliCommand(OacArgs{unpack}) : CliCommand(ObndArgs{unpack});
  }
  // The only subcommand left for oac and obnd is pack.
  if (name == "oac")
    return OacArgs{OacPack{s.path("acoustic"), s.path("vocoder"), s.path("output"), s.optional_path("frontend_dir"),
                           s.text("vocoder_id")}};
  return ObndArgs{ObndPack{s.path("acoustic"), s.path("vocoder"), s.path("output"), s.optional_path("frontend_dir")}};
}

// A file a command writes with its synthesis: the option, the path as given and the file it names.
struct OutputFile {
  std::string_view option;
  Path given;
  Path target;
};

// The files a command writes with its synthesis, by option, in the order the options are listed.
std::vector<OutputFile> output_files(const CliCommand& command) {
  std::vector<OutputFile> files;
  std::visit(
      [&files](const auto& args) {
        // In the terminal UI standard output is the screen: there `-` stays a file's name.
        constexpr bool dash_is_standard_output = !std::is_same_v<std::decay_t<decltype(args)>, TuiCliArgs>;
        auto add = [&files](std::string_view option, const std::optional<Path>& path) {
          // "-" maps to standard output, except in the terminal UI.
          if (path) files.push_back({option, *path, dash_is_standard_output ? output_target(*path) : *path});
        };
        // Commands with an srt member add output, srt and vtt; those with karaoke also add
        // vtt_karaoke and karaoke. synth and stream get all five files, tui gets three, and the
        // other commands get none.
        if constexpr (requires { args.srt; }) {
          add("--output", args.output);
          add("--srt", args.srt);
          add("--vtt", args.vtt);
        }
        if constexpr (requires { args.karaoke; }) {
          add("--vtt-karaoke", args.vtt_karaoke);
          add("--karaoke", args.karaoke);
        }
      },
      command);
  return files;
}

// Two outputs of one command that end in one file would leave only the later one: refused
// before anything is loaded or synthesized.
void refuse_shared_outputs(const CliCommand& command) {
  // At most five files are compared pairwise, and the first colliding pair in listing order is the
  // one reported.
  const auto files = output_files(command);
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      if (!outputs_collide(files[i].target, files[j].target)) continue;
      // repair_utf8 keeps path bytes that are not valid UTF-8 from breaking the message.
      throw CLI::ValidationError(fmt::format("{} {} and {} {} name the same file", files[i].option,
                                             unicode::repair_utf8(files[i].given.native()), files[j].option,
                                             unicode::repair_utf8(files[j].given.native())));
    }
  }
}

// An output on a terminal would put the WAV's bytes there, or draw over the terminal UI's own
// screen: refused before anything is loaded. The subtitles of `synth` and `stream` are text,
// which a terminal shows.
void refuse_terminal_outputs(const CliCommand& command) {
  const bool terminal_ui = std::holds_alternative<TuiCliArgs>(command);
  for (const OutputFile& file : output_files(command)) {
    // Outside the terminal UI only --output, the WAV, is checked; inside it every file is checked.
    if ((!terminal_ui && file.option != "--output") || !is_terminal_output(file.target)) continue;
    const std::string given = unicode::repair_utf8(file.given.native());
    if (terminal_ui)
      throw CLI::ValidationError(fmt::format(
          "{} {} là terminal, giao diện terminal không ghi file vào đó; hãy đặt tên file", file.option, given));
    // A "-" given as the output gets a message suggesting a redirect, instead of the one that
    // names a path.
    if (file.given == "-")
      throw CLI::ValidationError(fmt::format(
          "{} -: đầu ra chuẩn là terminal, không ghi WAV vào đó; hãy chuyển hướng nó (> out.wav) hoặc đặt tên file",
          file.option));
    throw CLI::ValidationError(
        fmt::format("{} {} là terminal, không ghi WAV vào đó; hãy đặt tên file", file.option, given));
  }
}

// The parser's answer to a command line that does not fit (or asks for help or the
// version), printed as every console text is.
ParseExit answer_parse_error(const CLI::App& app, const CLI::Error& error) {
  std::ostringstream out;
  std::ostringstream err;
  // app.exit writes help and version text to out and errors to err. A zero status, as for help or
  // version, stays 0, and every other status becomes 2.
  int status = app.exit(error, out, err);
  (void)write_console(stdout, out.str());
  (void)write_console(stderr, err.str());
  return ParseExit{status == 0 ? 0 : 2};
}

// A repeated flag is refused like a repeated option.
void refuse_repeats(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options()) {
    // An expected maximum of 0 identifies flags, so "--cors --cors" is refused here.
    if (option->get_expected_max() == 0 && option->count() > 1)
      throw CLI::ArgumentMismatch(option->get_name() + ": At Most 1 required but received " +
                                  std::to_string(option->count()));
  }
}

}  // namespace

// Any path other than "-" is returned unchanged.
Path output_target(const Path& given) { return given == "-" ? Path("/dev/stdout") : given; }

std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) {
  // One optional '+' is allowed, then digits only. "-1", " 1", "1.0" and "" are all refused. A
  // number beyond uint64 fails in from_chars, and anything above max is refused, so "+65536" fails
  // with max 65535.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

std::optional<float> parse_f32(std::string_view text) {
  auto literal = parse_float_literal(text);
  // Only finite values are accepted. "inf" and "1e40", which reads as infinity, are refused, while
  // "1e-50" reads as 0 and is accepted.
  if (!literal || !std::isfinite(*literal)) return std::nullopt;
  return literal;
}

// args[0] is the program name and is never parsed.
std::variant<Cli, ParseExit> parse_command_line(const std::vector<std::string>& args) {
  Tree tree;
  const CommandDefinition& definition = command_tree();
  tree.app.name(std::string(definition.name));
  tree.app.description(std::string(definition.about));
  // A version request comes back through the ParseError handler below, with status 0.
  tree.app.set_version_flag("-V,--version", "orvane 0.3.5");
  tree.top.name = definition.name;
  build(tree, tree.app, definition, tree.top);

  // Answered before the parser runs, so the help subcommand itself is never selected as a command.
  if (auto answered = answer_help_subcommand(tree.app, args)) return *answered;
  // The parser takes the arguments after the program name, last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend() - (args.empty() ? 0 : 1));
  try {
    tree.app.parse(reversed);
    const CLI::App* node = &tree.app;
    Parsed* parsed = &tree.top;
    // Walks from the top down the chain of selected subcommands, taking the first one at each
    // level. At each level it refuses repeated flags and records which options were given.
    while (true) {
      refuse_repeats(*node);
      for (const auto& [id, option] : parsed->options) {
        if (option->count() > 0) parsed->present.insert(id);
      }
      auto subcommands = node->get_subcommands();
      if (subcommands.empty()) {
        // Only the top level may stop with no subcommand. That case leads to Cli{} and the
        // terminal UI.
        if (node != &tree.app && !node->get_subcommands({}).empty()) {
          // models, oac and obnd need a subcommand: their help, as a refusal.
          (void)write_console(stderr, help_of(*node));
          return ParseExit{2};
        }
        break;
      }
      const CLI::App* next = subcommands.front();
      Parsed* child = tree.parsed_of.at(next);
      parsed->sub = child;
      parsed = child;
      node = next;
    }
    if (!tree.top.sub) return Cli{};
    CliCommand command = read_command(*tree.top.sub);
    // Both output checks run before anything is loaded or synthesized. Their ValidationError is
    // answered by the ParseError handler, with status 2.
    refuse_shared_outputs(command);
    refuse_terminal_outputs(command);
    return Cli{std::move(command)};
  } catch (const CLI::ExtrasError&) {
    // The parser joins the arguments it did not expect last first, after leaving them, as
    // given, in the vector it parsed: reversed once more they come out in their order.
    return answer_parse_error(tree.app,
                              CLI::ExtrasError(tree.app.get_name(), {reversed.rbegin(), reversed.rend()}));
  } catch (const CLI::ParseError& error) {
    // This also catches help requests and the errors thrown by refuse_repeats and the output
    // checks.
    return answer_parse_error(tree.app, error);
  }
}

}  // namespace orvane::cli
