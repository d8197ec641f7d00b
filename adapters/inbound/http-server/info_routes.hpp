#pragma once
// The open routes: health with the model's facts, the public limits, the API description
// and the two model files.

#include <filesystem>

#include <utility>  // before Asio, whose awaitable.hpp uses std::exchange

#include <boost/asio/awaitable.hpp>

#include "adapters/inbound/http-server/message.hpp"
#include "adapters/inbound/http-server/state.hpp"

namespace orvane::http {

// The model's facts kept from loading, without the engine lock, so health answers at once
// while syntheses run; 500 "engine lock" once the lock is poisoned.
boost::asio::awaitable<Response> handle_healthz(Request& request, const ServerContext& context);
boost::asio::awaitable<Response> handle_config(Request& request, const ServerContext& context);
boost::asio::awaitable<Response> handle_openapi(Request& request, const ServerContext& context);

// The file opened on the blocking pool: 200 with its bytes, sent from the open file, or 404
// "model {path}: {error}".
boost::asio::awaitable<Answer> serve_model_file(std::filesystem::path path, const ServerContext& context);

}  // namespace orvane::http
