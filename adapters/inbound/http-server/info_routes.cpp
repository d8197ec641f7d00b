/*
 * Builds the answers of the open routes: health and config as compact JSON written field by field,
 * the API description from the application's builder, and a model file sent from an open
 * descriptor. Health reads the model facts kept in the server state and checks only whether the
 * engine lock is poisoned. The model file is opened on the blocking pool, so the open does not run
 * on an I/O thread.
 */
#include "adapters/inbound/http-server/info_routes.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "core/application/app/openapi.hpp"
#include "core/common/json_writer.hpp"
#include "core/common/unicode.hpp"

namespace orvane::http {

constexpr std::string_view model_file_type = "application/octet-stream";
// Clients may reuse a model file for an hour without asking again.
constexpr std::string_view model_file_caching = "public, max-age=3600";

boost::asio::awaitable<Response> handle_healthz(Request&, const ServerContext& context) {
  ServerState& state = *context.state;
  if (state.engine.poisoned()) co_return plain_text(bhttp::status::internal_server_error, "engine lock");
  const ort::ModelInfo& info = state.model;
  json::Writer writer(json::Style::compact);
  writer.begin_object()
      .member("ok", true)
      .member("sample_rate", info.sample_rate)
      .member("arch", info.arch)
      .member("vocab_version", info.vocab_version)
      .member("vocab_hash", info.vocab_hash)
      .member("alpha", state.alpha)
      .member("pause", "model")
      .end_object();
  co_return json_answer(writer.take());
}

boost::asio::awaitable<Response> handle_config(Request&, const ServerContext& context) {
  json::Writer writer(json::Style::compact);
  // The limit fields are fixed values here: rate_limit is 0 and rate_window 60, whatever the
  // server state holds; only max_chars comes from the state.
  writer.begin_object()
      .member("max_chars", static_cast<std::uint64_t>(context.state->max_chars))
      .member("rate_limit", std::uint32_t{0})
      .member("rate_window", 60.0)
      .end_object();
  co_return json_answer(writer.take());
}

boost::asio::awaitable<Response> handle_openapi(Request&, const ServerContext&) {
  auto document = app::build_openapi_document();
  if (!document) co_return plain_text(bhttp::status::internal_server_error, document.error().text());
  co_return make_response(bhttp::status::ok, "application/json; charset=utf-8", std::move(*document));
}

boost::asio::awaitable<Answer> serve_model_file(std::filesystem::path path, const ServerContext& context) {
  auto open = [path] { return open_regular_file(path); };
  // run_blocking gives an outer expected for the task's own failure and an inner Result for the
  // open, so both levels are checked below.
  auto opened = co_await run_blocking(*context.pool, std::move(open));
  // The path's bytes are repaired as UTF-8 before they go into a text/plain body.
  const std::string shown = unicode::repair_utf8(path.native());
  // A failed background task is answered with 404 too, like a file that cannot be opened.
  if (!opened) co_return plain_text(bhttp::status::not_found, fmt::format("model {}: background task failed", shown));
  if (!*opened)
    co_return plain_text(bhttp::status::not_found, fmt::format("model {}: {}", shown, opened->error().text()));
  // The head announces the size taken at open time; the body is read from the descriptor later, as
  // the client takes it.
  FileAnswer answer = file_answer(bhttp::status::ok, model_file_type, std::move(**opened));
  answer.head.set(bhttp::field::cache_control, beast_view(model_file_caching));
  co_return answer;
}

}  // namespace orvane::http
