#pragma once
// `server`: the server's settings from the command line, with the default web directory and
// the fallback model paths, then the HTTP server on its runtime until it fails.

#include "adapters/inbound/cli/grammar.hpp"
#include "adapters/inbound/http-server/server.hpp"
#include "core/common/error.hpp"

namespace orvane::cli {

// The settings handed to the server: the web directory "web/dist", else "web", when none is
// given; "models/acoustic.onnx" and "models/vocoder.onnx" for model paths that do not exist.
http::ServerConfig server_config(const ServerArgs& args);

// Returns only with the server's error.
Result<void> run_server(const ServerArgs& args);

}  // namespace orvane::cli
