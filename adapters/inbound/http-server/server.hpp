#pragma once
// The HTTP/1.1 server: start-up (model, state, routes, web directory, CORS, bind), the
// router with its layers, and the connections, each served by its own coroutine with
// bounded waits for slow or idle clients.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <utility>  // before Asio, whose awaitable.hpp uses std::exchange

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "adapters/inbound/http-server/message.hpp"
#include "adapters/inbound/http-server/runtime.hpp"
#include "adapters/inbound/http-server/state.hpp"
#include "adapters/inbound/http-server/stream_route.hpp"
#include "core/common/error.hpp"

namespace orvane::http {

using Path = std::filesystem::path;

struct ServerConfig {
  Path acoustic;
  Path vocoder;
  std::optional<Path> manifest;
  std::optional<Path> obnd;
  std::optional<Path> oac;
  std::string host = "127.0.0.1";
  std::uint16_t port = 8000;
  std::size_t max_chars = 3000;
  std::optional<std::string> token;
  std::optional<Path> web_dir;
  bool cors = false;
  bool api_only = false;
  Path model_dir = "models";
};

// The default web directory: "web/dist", "web", then "web" and "web/dist" beside the
// executable, then "Resources/web" and "Resources/web/dist" beside its folder.
std::optional<Path> web_dir_candidates();

// The token the protected routes ask for: none when the given one is blank after trimming
// white space, else the given one unchanged.
std::optional<std::string> server_token(const std::optional<std::string>& token);

// Whether a route reads the request body (JSON, under the body limit) or leaves it unread.
enum class BodyUse { none, json };

using Handler = std::function<boost::asio::awaitable<Response>(Request&, const ServerContext&)>;
// A route whose answer may be a body sent while it is made (lines from a channel, a file).
using AnswerHandler = std::function<boost::asio::awaitable<Answer>(Request&, const ServerContext&)>;

struct Route {
  bhttp::verb method;  // a GET route answers HEAD too
  std::string path;
  BodyUse body = BodyUse::none;
  std::variant<Handler, AnswerHandler> handler;
};

// Loads the model, builds the router and binds; the server then serves on the runtime
// until the process ends. Gives the address it listens on.
Result<boost::asio::ip::tcp::endpoint> start_http_api(const ServerConfig& config, Runtime& runtime,
                                                      const ServerLimits& limits = {});

// Starts and serves; returns only with an error.
Result<void> serve_http_api(const ServerConfig& config, Runtime& runtime);

}  // namespace orvane::http
