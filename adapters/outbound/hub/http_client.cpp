#include "adapters/outbound/hub/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stop_token>

#include <fmt/format.h>

namespace orvane::hub {
namespace {

constexpr const char* USER_AGENT = "orvane";
constexpr long MAX_REDIRECTS = 10;

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

void initialise_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

const char* environment(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

// The proxy of the environment for the address's scheme, the scheme's own variable first.
std::string proxy_for(std::string_view scheme) {
  const char* proxy = scheme == "https" ? environment({"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"})
                                        : environment({"HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"});
  return proxy == nullptr ? "" : proxy;
}

// The address's scheme, once the address is known to be an http or https URL.
Result<std::string> checked_scheme(const std::string& url) {
  if (std::ranges::any_of(url, [](char c) { return c == ' ' || is_control(static_cast<unsigned char>(c)); }))
    return fail("bad uri: the address holds a blank or a control character");
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return fail("io: out of memory");
  std::string scheme;
  const CURLUcode set = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0);
  char* part = nullptr;
  if (set == CURLUE_OK && curl_url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) scheme = part;
  curl_free(part);
  curl_url_cleanup(parsed);
  if (set != CURLUE_OK) return fail(fmt::format("bad uri: {}", curl_url_strerror(set)));
  if (scheme != "http" && scheme != "https") return fail("bad uri: only http and https addresses are supported");
  return scheme;
}

std::string describe(CURLcode code, int last_status) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return "host not found";
    case CURLE_COULDNT_CONNECT: return "connection failed";
    case CURLE_TOO_MANY_REDIRECTS: return "too many redirects";
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      if (last_status / 100 == 3) return "redirect failed";
      return fmt::format("bad uri: {}", curl_easy_strerror(code));
    default: return fmt::format("io: {}", curl_easy_strerror(code));
  }
}

}  // namespace

void HttpRequest::set_header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
}

std::string body_limit_message(std::uint64_t limit) {
  return fmt::format("the response body is larger than request limit: {}", limit);
}

struct HttpResponse::State {
  HttpRequest request;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* header_lines = nullptr;

  // The latest answer's status and headers: a new status line starts them afresh, so after
  // redirects they are the final answer's.
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  bool head_complete = false;

  std::string pending;        // body bytes received and not yet handed out
  std::size_t handed = 0;     // bytes at the front of `pending` handed out by the last read
  std::uint64_t delivered = 0;
  bool finished = false;
  CURLcode result = CURLE_OK;
  bool raw_over_limit = false;
  bool over_limit = false;
  bool cancelled = false;

  // Wakes the transfer's wait when a stop is requested from another thread.
  struct Wake {
    CURLM* multi;
    void operator()() const { curl_multi_wakeup(multi); }
  };
  std::optional<std::stop_callback<Wake>> wake;

  ~State() {
    // First, so that no wake-up reaches the multi handle while it goes.
    wake.reset();
    if (easy != nullptr) {
      if (multi != nullptr) curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
    }
    if (multi != nullptr) curl_multi_cleanup(multi);
    curl_slist_free_all(header_lines);
  }

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<State*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      state.headers.clear();
      state.head_complete = false;
      const auto space = line.find(' ');
      int status = 0;
      if (space != std::string_view::npos) std::from_chars(line.data() + space + 1, line.data() + line.size(), status);
      state.status = status;
    } else if (line.empty()) {
      // The end of a head: the final answer's unless it is interim or a redirect to follow.
      const bool redirect = state.status / 100 == 3 && state.header("Location");
      if (state.status >= 200 && !redirect) state.head_complete = true;
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      state.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1))));
    }
    return size * count;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<State*>(user);
    state.head_complete = true;
    state.pending.append(data, size * count);
    return size * count;
  }

  // The bytes received as they came, compressed or not, are held to the cap as well.
  static int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& state = *static_cast<State*>(user);
    if (received > 0 && static_cast<std::uint64_t>(received) > state.request.body_limit) {
      state.raw_over_limit = true;
      return 1;
    }
    return 0;
  }

  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : headers)
      if (same_name(key, name)) return value;
    return std::nullopt;
  }

  // Drives the transfer until `ready` holds or the transfer has ended.
  void pump(const std::function<bool()>& ready) {
    while (!ready() && !finished) {
      if (request.stop.stop_requested()) {
        finished = true;
        cancelled = true;
        result = CURLE_ABORTED_BY_CALLBACK;  // so a body cut short never reads as complete
        return;
      }
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        finished = true;
        result = CURLE_RECV_ERROR;
        return;
      }
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) {
          finished = true;
          result = message->data.result;
        }
      }
      if (ready() || finished) return;
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }

  std::string failure_text() const {
    if (cancelled) return "cancelled";
    if (raw_over_limit) return body_limit_message(request.body_limit);
    return describe(result, status);
  }
};

using State = HttpResponse::State;

HttpResponse::HttpResponse(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

int HttpResponse::status() const { return state_->status; }

std::optional<std::string> HttpResponse::header(std::string_view name) const { return state_->header(name); }

bool HttpResponse::gzip_encoded() const {
  auto encoding = header("Content-Encoding");
  if (!encoding) return false;
  std::string lower = *encoding;
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("gzip") != std::string::npos;
}

bool HttpResponse::over_limit() const { return state_->over_limit; }

Result<std::string_view> HttpResponse::read_some() {
  State& state = *state_;
  state.pending.erase(0, state.handed);
  state.handed = 0;
  const std::uint64_t limit = state.request.body_limit;
  if (state.delivered >= limit) {
    state.over_limit = true;
    return fail(body_limit_message(limit));
  }
  state.pump([&state] { return !state.pending.empty(); });
  if (state.pending.empty()) {
    if (state.result == CURLE_OK) return std::string_view{};
    state.over_limit = state.raw_over_limit;
    return fail(state.failure_text());
  }
  const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(state.pending.size(), limit - state.delivered));
  state.delivered += take;
  state.handed = take;
  return std::string_view(state.pending).substr(0, take);
}

Result<std::string> HttpResponse::read_body() {
  std::string body;
  while (true) {
    auto piece = read_some();
    if (!piece) return std::unexpected(std::move(piece.error()));
    if (piece->empty()) return body;
    body.append(*piece);
  }
}

bool reads_json_whole(const HttpResponse& response) {
  auto length = response.header("Content-Length");
  if (!length || response.gzip_encoded()) return false;
  std::uint64_t announced = 0;
  const auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), announced);
  return ec == std::errc() && end == length->data() + length->size() && announced <= WHOLE_JSON_BODY_LIMIT;
}

Result<HttpResponse> http_send(HttpRequest request) {
  auto scheme = checked_scheme(request.url);
  if (!scheme) return std::unexpected(std::move(scheme.error()));
  for (const auto& [name, value] : request.headers) {
    if (std::ranges::any_of(value, [](char c) { return c != '\t' && is_control(static_cast<unsigned char>(c)); }))
      return fail(fmt::format("bad header: the value of {} holds a control character", name));
  }
  initialise_curl();

  auto state = std::make_unique<State>();
  State& s = *state;
  s.request = std::move(request);
  s.multi = curl_multi_init();
  s.easy = curl_easy_init();
  if (s.multi == nullptr || s.easy == nullptr) return fail("io: out of memory");
  for (const auto& [name, value] : s.request.headers) {
    s.header_lines = curl_slist_append(s.header_lines, fmt::format("{}: {}", name, value).c_str());
  }
  const std::string proxy = proxy_for(*scheme);
  const char* no_proxy = environment({"NO_PROXY", "no_proxy"});
  CURL* easy = s.easy;
  curl_easy_setopt(easy, CURLOPT_URL, s.request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, USER_AGENT);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, s.header_lines);
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY, no_proxy == nullptr ? "" : no_proxy);
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &State::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &s);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &State::on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &s);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &State::on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &s);
  if (s.request.method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.request.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, s.request.body.data());
  } else if (s.request.method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, s.request.method.c_str());
  }
  if (curl_multi_add_handle(s.multi, easy) != CURLM_OK) return fail("io: cannot start the request");
  s.wake.emplace(s.request.stop, State::Wake{s.multi});

  s.pump([&s] { return s.head_complete; });
  if (!s.head_complete) return fail(s.failure_text());
  if (s.status >= 400 && s.status <= 599) return fail(fmt::format("http status: {}", s.status));
  return HttpResponse(std::move(state));
}

}  // namespace orvane::hub
