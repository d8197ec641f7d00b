#include "adapters/inbound/http-server/server.hpp"

#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <sstream>
#include <system_error>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>
#include <fmt/format.h>

#include "adapters/inbound/http-server/hub_routes.hpp"
#include "adapters/inbound/http-server/info_routes.hpp"
#include "adapters/inbound/http-server/static_files.hpp"
#include "adapters/inbound/http-server/stream_route.hpp"
#include "adapters/inbound/http-server/tts_request.hpp"
#include "adapters/inbound/http-server/tts_routes.hpp"
#include "adapters/outbound/ort/loaders.hpp"
#include "core/common/unicode.hpp"

namespace orvane::http {
namespace {

namespace fs = std::filesystem;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;

// ---- Start-up ----------------------------------------------------------------------------

bool path_exists(const Path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  return !ec && fs::exists(status);
}

Result<ort::Engine> load_engine(const ServerConfig& config) {
  if (config.oac) {
    if (path_exists(config.vocoder)) return ort::load_engine_from_oac(*config.oac, config.vocoder);
    return ort::load_engine_from_oac_search_vocoder(*config.oac);
  }
  if (config.obnd) return ort::load_engine_from_obnd(*config.obnd);
  if (config.manifest) return ort::load_engine_with_manifest(config.acoustic, config.vocoder, *config.manifest);
  return ort::load_engine_from_files(config.acoustic, config.vocoder);
}

// Routes 1 to 8 in registration order; the body limit covers these alone.
std::vector<Route> api_routes() {
  using bhttp::verb;
  std::vector<Route> routes{
      {verb::get, "/healthz", BodyUse::none, handle_healthz},
      {verb::get, "/api/config", BodyUse::none, handle_config},
      {verb::get, "/api/openapi.json", BodyUse::none, handle_openapi},
      {verb::post, "/api/tts", BodyUse::json, handle_tts},
      {verb::post, "/api/tts/stream", BodyUse::json, handle_tts_stream},
      {verb::get, "/api/models/search", BodyUse::none, handle_models_search},
      {verb::get, "/api/models/files", BodyUse::none, handle_models_files},
      {verb::get, "/api/models/download", BodyUse::none, handle_models_download},
  };
  return routes;
}

Route model_file_route(std::string path, Path file) {
  return {bhttp::verb::get, std::move(path), BodyUse::none,
          [file = std::move(file)](Request&, const ServerContext& context) {
            return serve_model_file(file, context);
          }};
}

struct Site {
  std::vector<Route> routes;
  std::optional<Path> web_dir;  // the static fallback, when the web front end is served
  bool cors = false;
  ServerContext context;
};

Result<std::shared_ptr<const Site>> build_site(const ServerConfig& config, BlockingPool& pool,
                                               const ServerLimits& limits) {
  const Path acoustic_file = config.acoustic;
  const Path vocoder_file = config.vocoder;
  auto engine = load_engine(config);
  if (!engine) return std::unexpected(std::move(engine.error()));
  ort::ModelInfo model = engine->info;
  auto state = std::shared_ptr<ServerState>(
      new ServerState{config.model_dir, server_token(config.token), EngineLock(std::move(*engine)), std::move(model),
                      config.max_chars, 1.5f, AnswerBudget(limits.answer_budget_bytes, limits.write_timeout),
                      StreamSlots(limits.streams_at_once)});

  auto site = std::make_shared<Site>();
  site->routes = api_routes();
  site->context = ServerContext{std::move(state), &pool, limits};
  if (!config.api_only) {
    std::optional<Path> web_dir = config.web_dir ? config.web_dir : web_dir_candidates();
    if (web_dir) {
      std::error_code ec;
      if (!fs::is_directory(*web_dir, ec))
        return fail("web-dir không tồn tại: " + unicode::repair_utf8(web_dir->native()));
      site->routes.push_back(model_file_route("/models/acoustic.onnx", acoustic_file));
      site->routes.push_back(model_file_route("/models/vocoder.onnx", vocoder_file));
      site->web_dir = std::move(web_dir);
    }
  }
  site->cors = config.cors;
  return std::shared_ptr<const Site>(std::move(site));
}

// ---- Routing and layers ------------------------------------------------------------------

struct Dispatch {
  const Route* route = nullptr;  // the route that answers
  std::string allow;             // else, for a known path: its methods
};

bool answers(const Route& route, bhttp::verb method) {
  return route.method == method || (route.method == bhttp::verb::get && method == bhttp::verb::head);
}

Dispatch dispatch(const Site& site, const Request& request) {
  Dispatch found;
  for (const Route& route : site.routes) {
    if (route.path != request.path()) continue;
    if (answers(route, request.method)) return {&route, {}};
    if (!found.allow.empty()) found.allow += ",";
    found.allow += route.method == bhttp::verb::get ? "GET,HEAD" : std::string(bhttp::to_string(route.method));
  }
  return found;
}

bool is_preflight(const Site& site, const Request& request) {
  return site.cors && request.method == bhttp::verb::options &&
         request.headers.find(bhttp::field::access_control_request_method) != request.headers.end();
}

void add_cors_headers(Response& response) {
  response.set(bhttp::field::access_control_allow_origin, "*");
  response.set(bhttp::field::access_control_expose_headers, "*");
  response.set(bhttp::field::vary, "origin, access-control-request-method, access-control-request-headers");
}

Response preflight_answer() {
  Response response = empty_answer(bhttp::status::ok);
  add_cors_headers(response);
  response.erase(bhttp::field::access_control_expose_headers);
  response.set(bhttp::field::access_control_allow_methods, "*");
  response.set(bhttp::field::access_control_allow_headers, "*");
  return response;
}

// ---- The Host header (RFC 9110 section 7.2, RFC 3986 section 3.2.2) ----------------------

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_unreserved(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == '_' ||
         c == '~';
}
bool is_sub_delim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

// A registered name: unreserved characters, sub-delimiters and percent escapes; an IPv4
// address is one too.
bool is_reg_name(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_unreserved(text[i]) || is_sub_delim(text[i])) continue;
    if (text[i] != '%' || i + 2 >= text.size() || !is_hex_digit(text[i + 1]) || !is_hex_digit(text[i + 2]))
      return false;
    i += 2;
  }
  return true;
}

// 0 to 255 without leading zeros.
bool is_dec_octet(std::string_view text) {
  if (text.empty() || text.size() > 3 || !std::ranges::all_of(text, is_digit)) return false;
  if (text.size() > 1 && text[0] == '0') return false;
  return text.size() < 3 || text <= "255";
}

bool is_ipv4(std::string_view text) {
  for (int octet = 0; octet < 4; ++octet) {
    const std::size_t dot = octet < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos || !is_dec_octet(text.substr(0, dot))) return false;
    text.remove_prefix(std::min(dot + 1, text.size()));
  }
  return true;
}

// The 16-bit groups of one side of an IPv6 address, separated by single colons, the last
// of them an IPv4 address where `may_end_in_ipv4` (it counts as two); none for an empty side.
std::optional<int> ipv6_groups(std::string_view text, bool may_end_in_ipv4) {
  if (text.empty()) return 0;
  int groups = 0;
  for (;;) {
    const std::size_t colon = text.find(':');
    const std::string_view group = text.substr(0, colon);
    if (colon == std::string_view::npos && may_end_in_ipv4 && is_ipv4(group)) return groups + 2;
    if (group.empty() || group.size() > 4 || !std::ranges::all_of(group, is_hex_digit)) return std::nullopt;
    ++groups;
    if (colon == std::string_view::npos) return groups;
    text.remove_prefix(colon + 1);
  }
}

// Eight groups, or fewer around one "::" that stands for at least one.
bool is_ipv6(std::string_view text) {
  const std::size_t gap = text.find("::");
  if (gap == std::string_view::npos) return ipv6_groups(text, true) == 8;
  const std::string_view after = text.substr(gap + 2);
  if (after.find("::") != std::string_view::npos) return false;
  const auto before_groups = ipv6_groups(text.substr(0, gap), false);
  const auto after_groups = ipv6_groups(after, true);
  return before_groups && after_groups && *before_groups + *after_groups <= 7;
}

// "v", a version in hex digits, ".", then unreserved characters, sub-delimiters and colons.
bool is_ip_future(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (text.size() < 2 || (text[0] != 'v' && text[0] != 'V') || dot == std::string_view::npos || dot < 2 ||
      dot + 1 == text.size())
    return false;
  return std::all_of(text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(dot), is_hex_digit) &&
         std::all_of(text.begin() + static_cast<std::ptrdiff_t>(dot) + 1, text.end(),
                     [](char c) { return is_unreserved(c) || is_sub_delim(c) || c == ':'; });
}

// host [ ":" port ]: a registered name or IPv4 address, or an IP literal in brackets; the
// port digits only. Empty is a host too: a client sends it for a target without authority.
bool is_host_value(std::string_view value) {
  std::size_t host_end = 0;
  if (value.starts_with('[')) {
    host_end = value.find(']');
    if (host_end == std::string_view::npos) return false;
    const std::string_view literal = value.substr(1, host_end - 1);
    if (!is_ipv6(literal) && !is_ip_future(literal)) return false;
    ++host_end;
  } else {
    host_end = std::min(value.find(':'), value.size());
    if (!is_reg_name(value.substr(0, host_end))) return false;
  }
  const std::string_view rest = value.substr(host_end);
  return rest.empty() || (rest[0] == ':' && std::all_of(rest.begin() + 1, rest.end(), is_digit));
}

// ---- Connections -------------------------------------------------------------------------

using Stream = beast::tcp_stream;
using Parser = bhttp::request_parser<bhttp::buffer_body>;

// A file is read and sent in pieces of this size.
constexpr std::size_t file_piece_size = 64 * 1024;

// RFC 9112 section 6: the length of a request's body must be beyond doubt, or a proxy in
// front of the server and the server itself could split the same bytes into different
// requests. So a transfer coding is accepted only as "chunked" alone, in HTTP/1.1, without a
// Content-Length; a Content-Length only once, as one number (the parser itself refuses one
// that conflicts with a coding read before it). And the target must be a path, the one form
// the routes and the static files know. Section 3.2: an HTTP/1.1 request names its host once,
// a request of any version at most once, and a host it names must be one.
bool acceptable_head(const Parser::value_type& head) {
  const std::size_t hosts = head.count(bhttp::field::host);
  if (hosts > 1 || (hosts == 0 && head.version() >= 11)) return false;
  if (hosts == 1 && !is_host_value(std_view(head[bhttp::field::host]))) return false;
  const std::size_t codings = head.count(bhttp::field::transfer_encoding);
  const std::size_t lengths = head.count(bhttp::field::content_length);
  if (codings > 0 && (codings > 1 || lengths > 0 || head.version() < 11 ||
                      !beast::iequals(head[bhttp::field::transfer_encoding], "chunked")))
    return false;
  if (lengths > 1 || (lengths == 1 && head[bhttp::field::content_length].find(',') != beast::string_view::npos))
    return false;
  return head.target().starts_with('/');
}

enum class BodyOutcome { complete, too_large, failed };

// Reads the rest of the body into `into`, up to `limit` bytes. Whatever the transfer
// encoding, no more than one piece past what is kept is ever held.
awaitable<BodyOutcome> read_body(Stream& stream, beast::flat_buffer& buffer, Parser& parser, std::string& into,
                                 std::size_t limit) {
  std::array<char, 16384> piece;
  while (!parser.is_done()) {
    parser.get().body().data = piece.data();
    parser.get().body().size = piece.size();
    beast::error_code ec;
    co_await bhttp::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
    if (ec == bhttp::error::need_buffer) ec = {};
    if (ec) co_return BodyOutcome::failed;
    const std::size_t got = piece.size() - parser.get().body().size;
    if (into.size() + got > limit) co_return BodyOutcome::too_large;
    into.append(piece.data(), got);
  }
  co_return BodyOutcome::complete;
}

bool expects_continue(const Request& request) {
  const auto found = request.headers.find(bhttp::field::expect);
  return found != request.headers.end() && beast::iequals(found->value(), "100-continue");
}

awaitable<bool> send_continue(Stream& stream, const ServerLimits& limits) {
  static constexpr std::string_view interim = "HTTP/1.1 100 Continue\r\n\r\n";
  stream.expires_after(limits.write_timeout);
  beast::error_code ec;
  co_await asio::async_write(stream, asio::buffer(interim), asio::redirect_error(use_awaitable, ec));
  co_return !ec;
}

// Looks at a connection's socket every so often, on the connection's strand, while its owner
// lives. `State` holds the socket, the timer and a `stopped` flag, and `watch` is the
// coroutine that waits on the timer and looks; the owner's end stops it before it touches the
// socket again.
template <class State>
class SocketWatch {
 public:
  template <class... Args>
  SocketWatch(awaitable<void> (*watch)(std::shared_ptr<State>), tcp::socket& socket, Args&&... args)
      : state_(std::make_shared<State>(socket, std::forward<Args>(args)...)) {
    asio::co_spawn(socket.get_executor(), watch(state_), asio::detached);
  }
  ~SocketWatch() {
    state_->stopped = true;
    state_->timer.cancel();
  }
  SocketWatch(const SocketWatch&) = delete;
  SocketWatch& operator=(const SocketWatch&) = delete;

  State& operator*() const { return *state_; }
  const std::shared_ptr<State>& shared() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

// Writes one answer on the socket itself. While a write waits, the client must acknowledge
// some of what it was sent within the write bound, or the write is given up: a client that
// reads steadily keeps its answer whatever the kernel's buffer sizes, and one that stops is
// cut off after the bound. (Bounding each write instead cuts off steady readers: the kernel
// wakes a writer only once a third of the send buffer, which it grows to megabytes, has
// drained.) Acknowledgements are all the server sees of a client's reading, and a client's
// system sends them in steps as large as its receive buffer: a client too slow to empty that
// buffer within the bound looks stopped (see log_stalled_client). The watch cancels the write
// and never closes the socket, so the socket stays this connection's until the answer is
// written or given up, whatever still names it meanwhile (the answer budget does).
class AnswerWriter {
 public:
  // `on_progress` hears of every partial write and of every acknowledgement seen while a
  // write waits: whatever waits on the client (a stream's producer, the answer budget) then
  // sees the progress the bound counts. The answer's `share` in the budget, if any, tells
  // whether the budget has closed the connection already.
  AnswerWriter(tcp::socket& socket, std::chrono::milliseconds bound, std::function<void()> on_progress = {},
               AnswerShare* share = nullptr)
      : watch_(keep_watch, socket, bound, std::move(on_progress), share) {}

  // Writes all of `buffers`; false once the connection broke or the client stopped taking
  // the answer.
  template <class Buffers>
  awaitable<bool> write(const Buffers& buffers) {
    beast::buffers_suffix<Buffers> rest(buffers);
    Watch& watch = *watch_;
    while (beast::buffer_bytes(rest) != 0) {
      watch.writing = true;
      watch.since = Clock::now();
      beast::error_code ec;
      const std::size_t wrote = co_await watch.socket.async_write_some(rest, asio::redirect_error(use_awaitable, ec));
      watch.writing = false;
      if (ec || watch.cut) co_return false;
      watch.handed += wrote;
      rest.consume(wrote);
      watch.progress();
    }
    co_return true;
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Watch {
    Watch(tcp::socket& socket, std::chrono::milliseconds bound, std::function<void()> on_progress,
          AnswerShare* share)
        : socket(socket),
          bound(bound),
          timer(socket.get_executor()),
          unacknowledged(unacknowledged_bytes(socket.native_handle())),
          on_progress(std::move(on_progress)),
          share(share) {}
    tcp::socket& socket;
    std::chrono::milliseconds bound;
    asio::steady_timer timer;
    int unacknowledged;          // the socket's unacknowledged bytes when last looked at
    std::size_t handed = 0;      // bytes written since then
    Clock::time_point since;     // the write's start or the last acknowledgement seen since
    std::function<void()> on_progress;
    AnswerShare* share;
    bool writing = false;
    bool stopped = false;
    bool cut = false;

    void progress() {
      if (on_progress) on_progress();
    }
  };

  // Looks at the socket a few times per bound while a write waits.
  static awaitable<void> keep_watch(std::shared_ptr<Watch> watch) {
    const auto interval = std::clamp(watch->bound / 8, std::chrono::milliseconds(5), std::chrono::milliseconds(1000));
    while (!watch->stopped) {
      watch->timer.expires_after(interval);
      beast::error_code ec;
      co_await watch->timer.async_wait(asio::redirect_error(use_awaitable, ec));
      if (watch->stopped) co_return;
      if (!watch->writing) continue;
      const auto now = Clock::now();
      // Acknowledged since the last look: what was unacknowledged then and what was written
      // since, less what is unacknowledged now.
      const int unacknowledged = unacknowledged_bytes(watch->socket.native_handle());
      if (unacknowledged >= 0 && watch->unacknowledged >= 0 &&
          static_cast<std::size_t>(watch->unacknowledged) + watch->handed > static_cast<std::size_t>(unacknowledged)) {
        watch->since = now;
        watch->progress();
      }
      watch->unacknowledged = unacknowledged;
      watch->handed = 0;
      if (now - watch->since >= watch->bound) {
        watch->cut = true;
        if (watch->share == nullptr || watch->share->cut_off())
          log_stalled_client(watch->socket.native_handle(), watch->bound);
        watch->socket.cancel(ec);
        co_return;
      }
    }
  }

  SocketWatch<Watch> watch_;
};

// The head as it goes on the wire, the blank line included.
std::string head_text(const Response& response) {
  std::ostringstream text;
  text << response.base();
  return std::move(text).str();
}

// Writes a head and the body whose length it announces; a HEAD answer stops after the head.
awaitable<bool> write_whole(AnswerWriter& writer, const Response& head, std::string_view body, bool head_only) {
  const std::string text = head_text(head);
  if (head_only) co_return co_await writer.write(asio::buffer(text));
  const std::array<asio::const_buffer, 2> pieces{asio::buffer(text), asio::buffer(body.data(), body.size())};
  co_return co_await writer.write(pieces);
}

awaitable<bool> write_response(AnswerWriter& writer, Response& response, bool head_only) {
  response.prepare_payload();
  co_return co_await write_whole(writer, response, response.body(), head_only);
}

// The file's bytes read piece by piece as the client takes them. A file that ends before
// the length its head announced (it shrank meanwhile) ends the connection.
awaitable<bool> write_file(AnswerWriter& writer, FileAnswer& answer, bool head_only) {
  const std::string head = head_text(answer.head);
  if (!co_await writer.write(asio::buffer(head))) co_return false;
  if (head_only) co_return true;
  std::vector<char> piece(file_piece_size);
  for (std::uint64_t left = answer.file.size; left > 0;) {
    beast::error_code ec;
    const std::size_t got =
        answer.file.file.read(piece.data(), static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), left)), ec);
    if (ec || got == 0) co_return false;
    if (!co_await writer.write(asio::buffer(piece.data(), got))) co_return false;
    left -= got;
  }
  co_return true;
}

// The first bytes of the next request, waited for at most the idle time.
awaitable<bool> await_request_start(Stream& stream, beast::flat_buffer& buffer, const ServerLimits& limits) {
  if (buffer.size() > 0) co_return true;
  stream.expires_after(limits.idle_timeout);
  beast::error_code ec;
  const std::size_t got =
      co_await stream.async_read_some(buffer.prepare(4096), asio::redirect_error(use_awaitable, ec));
  if (ec) co_return false;
  buffer.commit(got);
  co_return true;
}

// A request the parser refuses (as opposed to a connection that broke or timed out).
bool is_parse_error(const beast::error_code& ec) {
  return ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
         ec != bhttp::error::end_of_stream;
}

// What the connection does after an answer.
enum class After { keep_alive, close };

struct Exchange {
  Answer answer;
  bool head_only = false;
  After after = After::keep_alive;
  bool preflight = false;  // answered by the cross-origin layer itself, with headers of its own
};

// Of every answer but ClientGone, which has none.
Response& head_of(Answer& answer) {
  if (auto* whole = std::get_if<Response>(&answer)) return *whole;
  if (auto* counted = std::get_if<CountedResponse>(&answer)) return counted->head;
  if (auto* file = std::get_if<FileAnswer>(&answer)) return file->head;
  return std::get<StreamedAnswer>(answer).head;
}

awaitable<Answer> run_route(const Route& route, Request& request, const ServerContext& context) {
  if (const auto* plain = std::get_if<Handler>(&route.handler)) co_return co_await (*plain)(request, context);
  co_return co_await std::get<AnswerHandler>(route.handler)(request, context);
}

// Whether the client of a request that waits for its answer is still there. A client that
// closed or reset its connection is gone. The end of its input alone is no sign: a client may
// shut its sending side once its request is sent and still read. So a client whose input
// ended is asked, once, with an interim answer (100 Continue, which an HTTP/1.1 client must
// pass over): a client that closed its connection resets it on getting one. An HTTP/1.0
// client may not be sent one and counts as there. The socket is looked at every
// `look_interval` until the watch goes, and `on_gone` hears once that the client has gone.
class ClientWatch {
 public:
  static constexpr std::chrono::milliseconds look_interval{100};

  ClientWatch(tcp::socket& socket, bool may_ask, std::function<void()> on_gone = {})
      : state_(keep_watch, socket, may_ask, std::move(on_gone)) {}

  // Looks now, on the connection's strand; once the watch is gone, what it last saw.
  bool gone() { return (*state_).look(); }
  std::function<bool()> gone_test() const {
    return [state = state_.shared()] { return state->look(); };
  }

 private:
  struct State {
    State(tcp::socket& socket, bool may_ask, std::function<void()> on_gone)
        : socket(socket), may_ask(may_ask), on_gone(std::move(on_gone)), timer(socket.get_executor()) {}
    tcp::socket& socket;
    bool may_ask;
    std::function<void()> on_gone;
    asio::steady_timer timer;
    bool asked = false;
    bool stopped = false;
    bool gone = false;

    bool look() {
      if (gone || stopped) return gone;
      const int fd = socket.native_handle();
      char byte;
      const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      if (got < 0) {
        gone = errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
      } else if (got == 0) {
        // Past the end of the input a read tells of no reset; the connection's state does.
        tcp_info info{};
        socklen_t size = sizeof info;
        gone = ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_state == TCP_CLOSE;
        if (!gone && may_ask && !asked) {
          static constexpr std::string_view interim = "HTTP/1.1 100 Continue\r\n\r\n";
          asked = true;
          gone = ::send(fd, interim.data(), interim.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN &&
                 errno != EWOULDBLOCK && errno != EINTR;
        }
      }
      if (gone && on_gone) on_gone();
      return gone;
    }
  };

  static awaitable<void> keep_watch(std::shared_ptr<State> state) {
    while (!state->stopped && !state->look()) {
      state->timer.expires_after(look_interval);
      beast::error_code ec;
      co_await state->timer.async_wait(asio::redirect_error(use_awaitable, ec));
    }
  }

  SocketWatch<State> state_;
};

// The head at once, then the lines as they come, each batch one chunk written from the
// lines themselves; false when the client went away or stopped reading, which gives the
// channel's receiver up (the synthesis then stops as the next audio line cannot be sent, or
// is never begun). A client that takes nothing is waited for longer than for a whole answer:
// its stream ends first, and the stall line reaches it should it read again. Without chunked
// transfer (HTTP/1.0) the body ends with the connection.
awaitable<bool> write_streamed(tcp::socket& socket, StreamedAnswer& answer, const ServerLimits& limits) {
  LineChannel& lines = *answer.lines;
  AnswerShare::Sending sending(lines.share(), socket.native_handle());
  AnswerWriter writer(socket, limits.stream_write_timeout, [&lines] { lines.note_progress(); }, &lines.share());
  ClientWatch client(socket, false, [&lines] { lines.close_receiver(); });
  const bool chunked = answer.head.version() >= 11;
  answer.head.chunked(chunked);
  const std::string head = head_text(answer.head);
  bool written = co_await writer.write(asio::buffer(head));
  while (written) {
    std::vector<std::string> batch = co_await lines.receive();
    if (batch.empty()) {
      if (lines.receiver_gone()) break;
      if (chunked) co_return co_await writer.write(bhttp::make_chunk_last());
      co_return true;
    }
    std::vector<asio::const_buffer> pieces;
    pieces.reserve(batch.size());
    for (const std::string& line : batch) pieces.push_back(asio::buffer(line));
    if (client.gone()) {
      written = false;
    } else if (chunked) {
      written = co_await writer.write(bhttp::make_chunk(pieces));
    } else {
      written = co_await writer.write(pieces);
    }
    lines.release(beast::buffer_bytes(pieces));
  }
  lines.close_receiver();
  co_return false;
}

awaitable<bool> write_answer(tcp::socket& socket, Exchange& exchange, const ServerLimits& limits) {
  if (auto* streamed = std::get_if<StreamedAnswer>(&exchange.answer))
    co_return co_await write_streamed(socket, *streamed, limits);
  if (auto* counted = std::get_if<CountedResponse>(&exchange.answer)) {
    AnswerShare& share = *counted->share;
    AnswerShare::Sending sending(share, socket.native_handle());
    AnswerWriter writer(socket, limits.write_timeout, [&share] { share.note_progress(); }, &share);
    co_return co_await write_whole(writer, counted->head, counted->body, exchange.head_only);
  }
  AnswerWriter writer(socket, limits.write_timeout);
  if (auto* file = std::get_if<FileAnswer>(&exchange.answer))
    co_return co_await write_file(writer, *file, exchange.head_only);
  co_return co_await write_response(writer, std::get<Response>(exchange.answer), exchange.head_only);
}

// Reads what the route needs of the body and runs the handler; every refusal of the layers
// (405, 404, 415, 413, a broken body) is answered here. A body that no route reads is not
// read at all: the answer closes the connection, and what the client still sends is then
// dropped only within the linger bounds.
awaitable<std::optional<Exchange>> handle(const Site& site, Stream& stream, beast::flat_buffer& buffer, Parser& parser,
                                          Request& request) {
  Exchange exchange;
  exchange.head_only = request.method == bhttp::verb::head;
  const Dispatch found = dispatch(site, request);
  if (found.route != nullptr && found.route->body == BodyUse::json) {
    const auto type = request.headers.find(bhttp::field::content_type);
    if (type == request.headers.end() || !is_json_content_type(std_view(type->value()))) {
      exchange.answer = unsupported_media_type();
      exchange.after = parser.is_done() ? After::keep_alive : After::close;
      co_return exchange;
    }
    if (const auto length = parser.content_length(); length && *length > request_body_limit) {
      exchange.answer = body_too_large();
      exchange.after = After::close;
      co_return exchange;
    }
    if (!parser.is_done() && expects_continue(request) && !co_await send_continue(stream, site.context.limits))
      co_return std::nullopt;
    switch (co_await read_body(stream, buffer, parser, request.body, request_body_limit)) {
      case BodyOutcome::complete: break;
      case BodyOutcome::too_large:
        exchange.answer = body_too_large();
        exchange.after = After::close;
        co_return exchange;
      case BodyOutcome::failed:
        exchange.answer = empty_answer(bhttp::status::bad_request);
        exchange.after = After::close;
        co_return exchange;
    }
  } else if (!parser.is_done()) {
    exchange.after = After::close;
  }

  if (is_preflight(site, request)) {
    exchange.answer = preflight_answer();
    exchange.preflight = true;
  } else if (found.route != nullptr && found.route->body == BodyUse::json) {
    // A synthesis waits for room and for the engine: a client that leaves meanwhile is not
    // synthesized for.
    ClientWatch client(stream.socket(), parser.get().version() >= 11);
    request.client_gone = client.gone_test();
    exchange.answer = co_await run_route(*found.route, request, site.context);
  } else if (found.route != nullptr) {
    exchange.answer = co_await run_route(*found.route, request, site.context);
  } else if (!found.allow.empty()) {
    Response refused = empty_answer(bhttp::status::method_not_allowed);
    refused.set(bhttp::field::allow, found.allow);
    exchange.answer = std::move(refused);
  } else if (site.web_dir) {
    exchange.answer = co_await serve_static(*site.web_dir, request, site.context);
  } else {
    exchange.answer = empty_answer(bhttp::status::not_found);
  }
  co_return exchange;
}

// Closing a socket that still has unread input resets the connection, and the reset can
// destroy the answer before the client has read it (a client still sending a refused body
// then sees a broken connection instead of the 413). So after such an answer the sending
// side is shut and what the client still sends is read and dropped until it closes, for at
// most the linger time and the linger bytes: a client that keeps pushing is then cut off.
awaitable<void> drain_until_closed(Stream& stream, const ServerLimits& limits) {
  stream.expires_after(limits.linger_timeout);
  std::array<char, 16384> scratch;
  beast::error_code ec;
  for (std::size_t drained = 0; !ec && drained < limits.linger_bytes;)
    drained += co_await stream.async_read_some(asio::buffer(scratch), asio::redirect_error(use_awaitable, ec));
}

awaitable<void> serve_connection(Stream stream, std::shared_ptr<const Site> site) {
  const ServerLimits& limits = site->context.limits;
  beast::flat_buffer buffer;
  bool input_left = false;  // the last answer left part of its request unread
  for (;;) {
    if (!co_await await_request_start(stream, buffer, limits)) break;
    stream.expires_after(limits.request_timeout);
    Parser parser;
    parser.header_limit(static_cast<std::uint32_t>(limits.header_limit));
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());  // each route sets its own
    beast::error_code ec;
    co_await bhttp::async_read_header(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
    const bool malformed = ec ? is_parse_error(ec) : !acceptable_head(parser.get());
    if (ec || malformed) {
      if (malformed) {
        Response refused = empty_answer(bhttp::status::bad_request);
        refused.keep_alive(false);
        if (site->cors) add_cors_headers(refused);
        AnswerWriter writer(stream.socket(), limits.write_timeout);
        input_left = co_await write_response(writer, refused, false);
      }
      break;
    }
    Request request;
    request.method = parser.get().method();
    request.target = std::string(parser.get().target());
    request.headers = static_cast<const bhttp::fields&>(parser.get());
    const unsigned version = parser.get().version();
    const bool keep_alive = parser.get().keep_alive();

    std::optional<Exchange> exchange;
    try {
      exchange = co_await handle(*site, stream, buffer, parser, request);
    } catch (const std::exception&) {
      exchange = Exchange{empty_answer(bhttp::status::internal_server_error), false, After::close};
    }
    if (!exchange || std::holds_alternative<ClientGone>(exchange->answer)) break;
    // A stream without chunked transfer ends its body by closing the connection.
    const bool ends_at_close = version < 11 && std::holds_alternative<StreamedAnswer>(exchange->answer);
    const bool stay = keep_alive && exchange->after == After::keep_alive && !ends_at_close;
    Response& head = head_of(exchange->answer);
    head.version(version);
    head.keep_alive(stay);
    if (site->cors && !exchange->preflight) add_cors_headers(head);
    const bool written = co_await write_answer(stream.socket(), *exchange, limits);
    if (!written || !stay) {
      input_left = written && !parser.is_done();
      break;
    }
  }
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  if (input_left) co_await drain_until_closed(stream, limits);
  stream.close();
}

// ---- Listening ---------------------------------------------------------------------------

Result<tcp::acceptor> bind_listener(asio::io_context& io, const std::string& host, std::uint16_t port) {
  const std::string where = fmt::format("bind {}:{}", host, port);
  beast::error_code ec;
  tcp::resolver resolver(io);
  auto results = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, ec);
  if (ec) return fail(where + ": " + ec.message());
  if (results.empty()) return fail(where + ": could not resolve to any address");
  std::string last_error;
  for (const auto& entry : results) {
    tcp::acceptor acceptor(io);
    const tcp::endpoint endpoint = entry.endpoint();
    if (!acceptor.open(endpoint.protocol(), ec) && !acceptor.set_option(asio::socket_base::reuse_address(true), ec) &&
        !acceptor.bind(endpoint, ec) && !acceptor.listen(asio::socket_base::max_listen_connections, ec))
      return acceptor;
    last_error = ec.message();
  }
  return fail(where + ": " + last_error);
}

awaitable<void> accept_loop(asio::io_context& io, tcp::acceptor acceptor, std::shared_ptr<const Site> site,
                            std::shared_ptr<std::promise<Error>> failure) {
  for (;;) {
    beast::error_code ec;
    tcp::socket socket =
        co_await acceptor.async_accept(asio::make_strand(io), asio::redirect_error(use_awaitable, ec));
    if (ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) {
      failure->set_value(Error{"serve: " + ec.message(), {}});
      co_return;
    }
    if (ec) {
      // Out of descriptors or a connection reset before it was taken: wait a moment, go on.
      asio::steady_timer pause(io, std::chrono::milliseconds(50));
      co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
      continue;
    }
    socket.set_option(tcp::no_delay(true), ec);
    if (const std::size_t bytes = site->context.limits.send_buffer_bytes; bytes > 0)
      socket.set_option(asio::socket_base::send_buffer_size(static_cast<int>(bytes)), ec);
    auto executor = socket.get_executor();
    asio::co_spawn(executor, serve_connection(Stream(std::move(socket)), site), asio::detached);
  }
}

struct Serving {
  tcp::endpoint endpoint;
  std::future<Error> failure;
};

Result<Serving> start(const ServerConfig& config, Runtime& runtime, const ServerLimits& limits) {
  auto site = build_site(config, runtime.pool(), limits);
  if (!site) return std::unexpected(std::move(site.error()));
  auto acceptor = bind_listener(runtime.io(), config.host, config.port);
  if (!acceptor) return std::unexpected(std::move(acceptor.error()));
  Serving serving;
  serving.endpoint = acceptor->local_endpoint();
  auto failure = std::make_shared<std::promise<Error>>();
  serving.failure = failure->get_future();
  asio::co_spawn(runtime.io(), accept_loop(runtime.io(), std::move(*acceptor), std::move(*site), std::move(failure)),
                 asio::detached);
  return serving;
}

}  // namespace

std::optional<std::string> server_token(const std::optional<std::string>& token) {
  if (!token) return std::nullopt;
  for (std::size_t pos = 0; pos < token->size();) {
    if (!unicode::is_white_space(unicode::next_code_point(*token, pos))) return token;
  }
  return std::nullopt;
}

std::optional<Path> web_dir_candidates() {
  std::vector<Path> candidates{"web/dist", "web"};
  std::error_code ec;
  const Path executable = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && executable.has_parent_path()) {
    const Path dir = executable.parent_path();
    candidates.push_back(dir / "web");
    candidates.push_back(dir / "web/dist");
    if (dir.has_parent_path() && dir.parent_path() != dir) {
      candidates.push_back(dir.parent_path() / "Resources/web");
      candidates.push_back(dir.parent_path() / "Resources/web/dist");
    }
  }
  for (const Path& candidate : candidates) {
    if (fs::is_directory(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

Result<tcp::endpoint> start_http_api(const ServerConfig& config, Runtime& runtime, const ServerLimits& limits) {
  auto serving = start(config, runtime, limits);
  if (!serving) return std::unexpected(std::move(serving.error()));
  return serving->endpoint;
}

Result<void> serve_http_api(const ServerConfig& config, Runtime& runtime) {
  auto serving = start(config, runtime, ServerLimits{});
  if (!serving) return std::unexpected(std::move(serving.error()));
  return std::unexpected(serving->failure.get());
}

}  // namespace orvane::http
