#pragma once
// The model hub through the server: GET /api/models/search, /api/models/files and
// /api/models/download. Each reads its query record, checks the bearer token and runs the
// hub call on the blocking pool, over the server's models directory; none of them touches
// the engine.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <utility>  // before Asio, whose awaitable.hpp uses std::exchange

#include <boost/asio/awaitable.hpp>

#include "adapters/inbound/http-server/message.hpp"
#include "adapters/inbound/http-server/state.hpp"
#include "adapters/outbound/hub/hub_records.hpp"

namespace orvane::http {

struct ModelSearchQuery {
  std::string q;
  std::uint64_t limit = 20;
};

struct ModelFilesQuery {
  std::string repo;
};

struct ModelDownloadQuery {
  std::string repo;
  std::string path;
};

// A query string read as form data into the route's record, or the reason it cannot be:
// "missing field `q`", "duplicate field `q`", "limit: invalid digit found in string".
std::expected<ModelSearchQuery, std::string> read_model_search_query(std::string_view query);
std::expected<ModelFilesQuery, std::string> read_model_files_query(std::string_view query);
std::expected<ModelDownloadQuery, std::string> read_model_download_query(std::string_view query);

// The compact JSON of a list, appended to `out`.
void write_hf_model_list_json(const std::vector<hub::HfModel>& models, std::string& out);
void write_hf_file_list_json(const std::vector<hub::HfFile>& files, std::string& out);

boost::asio::awaitable<Answer> handle_models_search(Request& request, const ServerContext& context);
boost::asio::awaitable<Answer> handle_models_files(Request& request, const ServerContext& context);
// The verified bundle as stored in the models directory, sent from the stored file.
boost::asio::awaitable<Answer> handle_models_download(Request& request, const ServerContext& context);

}  // namespace orvane::http
