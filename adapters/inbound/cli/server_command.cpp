#include "adapters/inbound/cli/server_command.hpp"

#include <system_error>

#include "adapters/inbound/http-server/runtime.hpp"
#include "adapters/inbound/http-server/tts_request.hpp"

namespace orvane::cli {
namespace {

namespace fs = std::filesystem;

bool is_directory(const Path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The given path while it can be looked at, else the fallback when that exists.
Path model_path(const Path& given, const Path& fallback) {
  std::error_code ec;
  (void)fs::status(given, ec);
  if (!ec) return given;
  return fs::exists(fallback, ec) ? fallback : given;
}

}  // namespace

http::ServerConfig server_config(const ServerArgs& args) {
  std::optional<Path> web_dir = args.web_dir;
  if (!web_dir) {
    if (is_directory("web/dist")) {
      web_dir = "web/dist";
    } else if (is_directory("web")) {
      web_dir = "web";
    }
  }
  return http::ServerConfig{
      .acoustic = model_path(args.acoustic, "models/acoustic.onnx"),
      .vocoder = model_path(args.vocoder, "models/vocoder.onnx"),
      .manifest = args.manifest,
      .obnd = args.obnd,
      .oac = args.oac,
      .host = args.host,
      .port = args.port,
      .max_chars = static_cast<std::size_t>(args.max_chars),
      .token = args.token,
      .web_dir = std::move(web_dir),
      .cors = args.cors,
      .api_only = args.api_only,
      .model_dir = args.model_dir,
  };
}

Result<void> run_server(const ServerArgs& args) {
  http::ServerConfig config = server_config(args);
  // A token no request can carry would shut every client out without a word: refuse it now.
  if (auto token = http::server_token(config.token)) {
    if (auto unmatchable = http::unmatchable_token(*token)) return fail(std::move(*unmatchable));
  }
  http::Runtime runtime;
  return http::serve_http_api(config, runtime);
}

}  // namespace orvane::cli
