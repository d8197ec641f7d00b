/*
 * Serves the model hub routes: it reads each route's query string into a record through a table of
 * named member pointers, checks the bearer token, runs the hub call on the blocking pool, and
 * turns its result into a JSON list or a downloaded file. The query reader decides every fault
 * before any hub work starts, and serve_hub_call maps each layer of failure to its own status.
 */
#include "adapters/inbound/http-server/hub_routes.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "adapters/inbound/http-server/tts_request.hpp"
#include "adapters/outbound/hub/model_hub.hpp"
#include "core/common/json_writer.hpp"
#include "core/common/unicode.hpp"

namespace orvane::http {
namespace {

// ---- Query records -----------------------------------------------------------------------

template <class Query>
struct QueryField {
  // Matched exactly against the decoded pair name.
  std::string_view name;
  bool required;
  // The pointer's alternative decides parsing: a string member takes the decoded text as it is, a
  // number member goes through parse_unsigned.
  std::variant<std::string Query::*, std::uint64_t Query::*> member;
};

// Form data: "+" is a blank, escapes are decoded, bytes that are not UTF-8 become U+FFFD.
std::string form_decode(std::string_view text) {
  std::string spaced(text);
  // '+' becomes a blank before percent-decoding, so an escaped "%2B" still yields a literal '+'.
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  return unicode::repair_utf8(percent_decode(spaced));
}

std::expected<std::uint64_t, std::string> parse_unsigned(std::string_view text) {
  // Every character must be a digit before from_chars runs, because from_chars stops at the first
  // non-digit and would accept a prefix: "12a" is refused here, and "18446744073709551616", one
  // past the uint64 maximum, is refused by from_chars as too large.
  if (text.empty()) return std::unexpected("cannot parse integer from empty string");
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::unexpected("invalid digit found in string");
  std::uint64_t number = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc())
    return std::unexpected("number too large to fit in target type");
  return number;
}

// The pairs are taken in order, as a form reader meets them: the first fault met answers;
// missing fields are looked for once all pairs are read, in field order.
template <class Query, std::size_t N>
std::expected<Query, std::string> read_query(std::string_view query, const std::array<QueryField<Query>, N>& fields) {
  // A default-constructed record, so optional fields that are absent keep their defaults.
  Query record;
  std::array<bool, N> seen{};
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    // The last pair has no '&' after it, so the rest of the query is emptied.
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    // Empty pairs, as in "a=1&&b=2" or a trailing '&', are skipped.
    if (pair.empty()) continue;
    const auto equals = pair.find('=');
    // The name is decoded before matching, so an escaped name still matches its field.
    const std::string name = form_decode(pair.substr(0, equals));
    const auto known = std::find_if(fields.begin(), fields.end(), [&](const auto& field) { return field.name == name; });
    // Unknown names are ignored, even when repeated.
    if (known == fields.end()) continue;
    bool& was_seen = seen[static_cast<std::size_t>(known - fields.begin())];
    // A known field given twice fails, even with the same value.
    if (was_seen) return std::unexpected(fmt::format("duplicate field `{}`", name));
    was_seen = true;
    // A pair without '=' gives an empty value: "limit" alone yields "limit: cannot parse integer
    // from empty string".
    std::string value = equals == std::string_view::npos ? std::string() : form_decode(pair.substr(equals + 1));
    if (const auto* text = std::get_if<std::string Query::*>(&known->member)) {
      record.*(*text) = std::move(value);
    } else {
      auto number = parse_unsigned(value);
      if (!number) return std::unexpected(fmt::format("{}: {}", name, number.error()));
      record.*std::get<std::uint64_t Query::*>(known->member) = *number;
    }
  }
  // Required fields are checked only after every pair is read, so a bad pair wins over a missing
  // field, and "limit=5" alone for a search gives "missing field `q`".
  for (std::size_t i = 0; i < N; ++i)
    if (fields[i].required && !seen[i]) return std::unexpected(fmt::format("missing field `{}`", fields[i].name));
  return record;
}

// ---- Routes ------------------------------------------------------------------------------

// Query record, bearer check, then the hub call on the blocking pool with its own ModelHub
// over the server's models directory. The call answers 200 or gives the hub's error (502).
template <class Query, class Call>
asio::awaitable<Answer> serve_hub_call(const Request& request, const ServerContext& context,
                                       std::expected<Query, std::string> query, Call call) {
  // A malformed query answers 400 before the bearer is checked, so it gets 400 even without a
  // valid token.
  if (!query)
    co_return plain_text(bhttp::status::bad_request, "Failed to deserialize query string: " + query.error());
  if (!check_bearer(request.headers, context.state->token)) co_return bearer_refused();
  // Named, not a temporary in the co_await expression: GCC 12 destroys such temporaries twice.
  auto task = [hub = hub::ModelHub{context.state->models_dir}, query = std::move(*query), call = std::move(call)] {
    // The hub and query are owned by the lambda's captures, so they live on the pool thread for
    // the whole call.
    return call(hub, query);
  };
  // The outcome has two layers: a failure of run_blocking itself carries a string and answers 500,
  // and the hub call's own error answers 502.
  auto outcome = co_await run_blocking(*context.pool, std::move(task));
  if (!outcome) co_return plain_text(bhttp::status::internal_server_error, std::move(outcome.error()));
  if (!*outcome) co_return plain_text(bhttp::status::bad_gateway, outcome->error().text());
  co_return std::move(**outcome);
}

template <class T>
Result<Response> list_answer(const Result<std::vector<T>>& list,
                             void (*write)(const std::vector<T>&, std::string&)) {
  // The hub's error passes through unchanged; on success the list is written into a fresh body and
  // answered as JSON.
  if (!list) return std::unexpected(list.error());
  std::string body;
  write(*list, body);
  return json_answer(std::move(body));
}

}  // namespace

std::expected<ModelSearchQuery, std::string> read_model_search_query(std::string_view query) {
  // Search requires q and leaves limit optional; the tables are static and built once.
  static constexpr std::array<QueryField<ModelSearchQuery>, 2> fields{{
      {"q", true, &ModelSearchQuery::q},
      {"limit", false, &ModelSearchQuery::limit},
  }};
  return read_query(query, fields);
}

std::expected<ModelFilesQuery, std::string> read_model_files_query(std::string_view query) {
  static constexpr std::array<QueryField<ModelFilesQuery>, 1> fields{{{"repo", true, &ModelFilesQuery::repo}}};
  return read_query(query, fields);
}

std::expected<ModelDownloadQuery, std::string> read_model_download_query(std::string_view query) {
  static constexpr std::array<QueryField<ModelDownloadQuery>, 2> fields{{
      {"repo", true, &ModelDownloadQuery::repo},
      {"path", true, &ModelDownloadQuery::path},
  }};
  return read_query(query, fields);
}

void write_hf_model_list_json(const std::vector<hub::HfModel>& models, std::string& out) {
  json::Writer writer(json::Style::compact);
  writer.begin_array();
  for (const hub::HfModel& model : models) {
    // Each model writes its id, downloads and likes, then tags as strings, siblings as objects
    // with rfilename only, and pipeline_tag last.
    writer.begin_object().member("id", model.id).member("downloads", model.downloads).member("likes", model.likes);
    writer.key("tags").begin_array();
    for (const std::string& tag : model.tags) writer.value(tag);
    writer.end_array().key("siblings").begin_array();
    for (const hub::HfSibling& sibling : model.siblings)
      writer.begin_object().member("rfilename", sibling.rfilename).end_object();
    writer.end_array().member("pipeline_tag", model.pipeline_tag).end_object();
  }
  writer.end_array();
  // The JSON is appended to `out`, not assigned, so any text already there stays in front of it.
  out += writer.text();
}

void write_hf_file_list_json(const std::vector<hub::HfFile>& files, std::string& out) {
  json::Writer writer(json::Style::compact);
  writer.begin_array();
  for (const hub::HfFile& file : files)
    writer.begin_object().member("path", file.path).member("size", file.size).member("type", file.type).end_object();
  writer.end_array();
  out += writer.text();
}

asio::awaitable<Answer> handle_models_search(Request& request, const ServerContext& context) {
  auto search = [](const hub::ModelHub& hub, const ModelSearchQuery& query) {
    // The search query's text and limit go to the hub unchanged; the listing or the hub's error
    // goes to list_answer.
    return list_answer(hub.search(query.q, query.limit), write_hf_model_list_json);
  };
  auto query = read_model_search_query(request.query());
  co_return co_await serve_hub_call(request, context, std::move(query), std::move(search));
}

asio::awaitable<Answer> handle_models_files(Request& request, const ServerContext& context) {
  auto list = [](const hub::ModelHub& hub, const ModelFilesQuery& query) {
    return list_answer(hub.list_files(query.repo), write_hf_file_list_json);
  };
  auto query = read_model_files_query(request.query());
  co_return co_await serve_hub_call(request, context, std::move(query), std::move(list));
}

asio::awaitable<Answer> handle_models_download(Request& request, const ServerContext& context) {
  // The stored bundle is answered from its file, piece by piece as the client takes it: the
  // download is held in memory once while it arrives, and never again for the answer.
  auto download = [](const hub::ModelHub& hub, const ModelDownloadQuery& query) -> Result<Answer> {
    // The file is fetched and verified first; a hub failure returns its error, which answers 502.
    auto installed = hub.download_and_verify(query.repo, query.path);
    if (!installed) return std::unexpected(std::move(installed.error()));
    auto stored = open_regular_file(installed->path);
    // A stored file that cannot be opened also fails with an error naming its path, answering 502.
    if (!stored) return fail(fmt::format("đọc {}: {}", installed->path.string(), stored.error().text()));
    FileAnswer answer = file_answer(bhttp::status::ok, "application/octet-stream", std::move(*stored));
    // no-store stops caches from keeping a copy of the bundle.
    answer.head.set(bhttp::field::cache_control, "no-store");
    return answer;
  };
  auto query = read_model_download_query(request.query());
  co_return co_await serve_hub_call(request, context, std::move(query), std::move(download));
}

}  // namespace orvane::http
