#include "adapters/outbound/hub/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <stop_token>

#include <fmt/format.h>

#include "core/common/files.hpp"

namespace orvane::hub {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* USER_AGENT = "orvane";
// The longest a transfer waits at once before it looks at its stop and its bounds again.
constexpr std::chrono::milliseconds MAX_POLL{1000};
constexpr long MAX_REDIRECTS = 10;
// A body of unknown length grows by its own size, within these bounds, at a time.
constexpr std::uint64_t MIN_BODY_GROWTH = 64 * 1024;
constexpr std::uint64_t MAX_BODY_GROWTH = 16 * 1024 * 1024;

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

WaitBounds& process_bounds() {
  static WaitBounds bounds;
  return bounds;
}

// The host of an address with its port when the address names one, for messages: never the
// user name or password it may carry.
std::string host_of(const char* url) {
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return "?";
  std::string host = "?";
  char* part = nullptr;
  if (curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
    host = part;
    curl_free(part);
    part = nullptr;
    if (curl_url_get(parsed, CURLUPART_PORT, &part, 0) == CURLUE_OK) host += fmt::format(":{}", part);
  }
  curl_free(part);
  curl_url_cleanup(parsed);
  return host;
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

const WaitBounds& process_wait_bounds() { return process_bounds(); }

void set_process_wait_bounds(WaitBounds bounds) { process_bounds() = bounds; }

std::string displayed_url(std::string_view url) {
  const auto scheme_end = url.find("://");
  const std::size_t authority = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
  const std::size_t authority_end = std::min(url.find_first_of("/?#", authority), url.size());
  const auto at = url.substr(0, authority_end).rfind('@');
  if (at == std::string_view::npos || at < authority) return std::string(url);
  const auto colon = url.find(':', authority);
  if (colon > at) return std::string(url);
  return fmt::format("{}***{}", url.substr(0, colon + 1), url.substr(at));
}

bool is_header_value_safe(std::string_view value) {
  return std::ranges::none_of(value, [](char c) { return c != '\t' && is_control(static_cast<unsigned char>(c)); });
}

std::optional<std::uint64_t> declared_length(std::string_view value) {
  if (value.starts_with('+')) value.remove_prefix(1);
  // An unsigned number takes digits only: no sign, blank or other byte passes.
  std::uint64_t length = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
  if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return length;
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { std::free(data_); }

bool ByteBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return true;
  auto* grown = static_cast<std::uint8_t*>(std::realloc(data_, capacity));
  if (grown == nullptr) return false;
  data_ = grown;
  capacity_ = capacity;
  return true;
}

void ByteBuffer::append(std::string_view bytes) {
  if (bytes.empty()) return;
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void ByteBuffer::erase_front(std::size_t count) {
  count = std::min(count, size_);
  if (count == 0) return;
  std::memmove(data_, data_ + count, size_ - count);
  size_ -= count;
}

void ByteBuffer::release() { *this = ByteBuffer(); }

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
  // A status line has come since the last request went out: the server has begun to answer,
  // be it with an interim answer or a redirect, and may not fall silent for long any more.
  bool answer_begun = false;
  // When the head now arriving began, that is when its status line came; none outside a
  // head. libcurl hands over a head line only once it is whole, so the status line is the
  // first the client sees of a head.
  std::optional<Clock::time_point> head_since;

  // Since when the transfer has waited without a byte: a byte of any answer, head or body,
  // compressed or not, starts the wait afresh.
  Clock::time_point quiet_since = Clock::now();
  curl_off_t received_so_far = 0;
  // The wait that ended the transfer, and its bound.
  enum class Wait { answer, head, silence };
  std::optional<std::pair<Wait, std::chrono::seconds>> stalled;
  char curl_error[CURL_ERROR_SIZE] = {};

  ByteBuffer pending;         // body bytes received and not yet handed out
  std::size_t handed = 0;     // bytes at the front of `pending` handed out by the last read
  std::uint64_t delivered = 0;
  bool finished = false;
  CURLcode result = CURLE_OK;
  bool stopped_at_limit = false;  // the transfer was stopped for going past the cap
  bool out_of_memory = false;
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
    state.quiet_since = Clock::now();
    if (line.starts_with("HTTP/")) {
      state.answer_begun = true;
      state.head_since = state.quiet_since;
      state.headers.clear();
      state.head_complete = false;
      const auto space = line.find(' ');
      int status = 0;
      if (space != std::string_view::npos) std::from_chars(line.data() + space + 1, line.data() + line.size(), status);
      state.status = status;
    } else if (line.empty()) {
      // The end of a head: the final answer's unless it is interim or a redirect to follow.
      // What comes after those (the redirect's body, the next head) is still this answer,
      // held to the bound for silence until the next request goes out.
      const bool redirect = state.status / 100 == 3 && state.header("Location");
      if (state.status >= 200 && !redirect) state.head_complete = true;
      state.head_since.reset();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      state.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1))));
    }
    return size * count;
  }

  // A request is about to go out, the first or one that follows a redirect: its answer is
  // waited for as the first one was (without a bound when the call has none for it).
  static int on_request(void* user, char*, char*, int, int) {
    auto& state = *static_cast<State*>(user);
    state.answer_begun = false;
    state.head_since.reset();
    state.quiet_since = Clock::now();
    return CURL_PREREQFUNC_OK;
  }

  // Takes the decoded body as it comes. What was received and not yet read never passes the
  // cap: the bytes up to it are kept (a reader then meets the cap) and the transfer stops.
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<State*>(user);
    state.head_complete = true;
    const std::size_t length = size * count;
    const std::uint64_t limit = state.request.body_limit;
    const std::uint64_t received = state.delivered + (state.pending.size() - state.handed);
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(length, limit - received));
    if (!state.make_room(kept)) {
      state.out_of_memory = true;
      return 0;
    }
    state.pending.append(std::string_view(data, kept));
    if (kept < length) {
      state.stopped_at_limit = true;
      return 0;
    }
    return length;
  }

  // The bytes received as they came, compressed or not, are held to the cap as well.
  static int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& state = *static_cast<State*>(user);
    if (received != state.received_so_far) {  // it starts again from 0 after a redirect
      state.received_so_far = received;
      state.quiet_since = Clock::now();
    }
    if (received > 0 && static_cast<std::uint64_t>(received) > state.request.body_limit) {
      state.stopped_at_limit = true;
      return 1;
    }
    return 0;
  }

  // Room in `pending` for `more` bytes: it grows by its own size, by at least 64 KiB and at
  // most 16 MiB at a time, and never past the cap.
  bool make_room(std::size_t more) {
    const std::uint64_t needed = pending.size() + more;
    if (needed <= pending.capacity()) return true;
    const std::uint64_t step = std::clamp<std::uint64_t>(pending.capacity(), MIN_BODY_GROWTH, MAX_BODY_GROWTH);
    // `needed` is within the cap: on_body keeps no more than the cap allows.
    const std::uint64_t grown = std::min(std::max(needed, pending.capacity() + step), request.body_limit);
    return pending.reserve(static_cast<std::size_t>(grown));
  }

  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : headers)
      if (same_name(key, name)) return value;
    return std::nullopt;
  }

  // The wait that holds now and when it runs out: for the answer to begin, then for the
  // rest of a head that has begun, else for each next byte.
  struct Deadline {
    Wait wait;
    std::chrono::seconds bound;
    Clock::time_point at;
  };
  std::optional<Deadline> deadline() const {
    const WaitBounds& bounds = request.bounds;
    if (head_since) return Deadline{Wait::head, bounds.head, *head_since + bounds.head};
    if (answer_begun) return Deadline{Wait::silence, bounds.silence, quiet_since + bounds.silence};
    if (bounds.answer) return Deadline{Wait::answer, *bounds.answer, quiet_since + *bounds.answer};
    return std::nullopt;
  }

  // Drives the transfer until `ready` holds or the transfer has ended. Only the time spent
  // here counts as waiting: a reader that takes its time between reads is not the server's
  // silence.
  void pump(const std::function<bool()>& ready) {
    quiet_since = Clock::now();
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
      std::chrono::milliseconds wait = MAX_POLL;
      if (const auto until = deadline()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until->at - Clock::now());
        if (left <= std::chrono::milliseconds::zero()) {
          finished = true;
          stalled.emplace(until->wait, until->bound);
          result = CURLE_OPERATION_TIMEDOUT;
          return;
        }
        wait = std::min(wait, left);
      }
      curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
  }

  // The host the transfer was last talking to (after redirects).
  std::string host() const {
    char* url = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
    return host_of(url != nullptr ? url : request.url.c_str());
  }

  std::string failure_text() const {
    if (cancelled) return "cancelled";
    if (stopped_at_limit) return body_limit_message(request.body_limit);
    if (out_of_memory) return "io: " + os_error_text(ENOMEM);
    if (stalled) {
      const auto& [wait, bound] = *stalled;
      if (wait == Wait::head)
        return fmt::format("không nhận đủ phần đầu (header) của câu trả lời từ {} trong {} s", host(), bound.count());
      return fmt::format("không nhận được dữ liệu từ {} trong {} s", host(), bound.count());
    }
    // No other time limit is set: a time-out is the connection's.
    if (result == CURLE_OPERATION_TIMEDOUT)
      return fmt::format("không kết nối được tới {} trong {} s", host(), request.bounds.connect.count());
    // libcurl refuses a head line longer than it takes (100 KiB) as if memory ran out.
    if (result == CURLE_OUT_OF_MEMORY && !head_complete)
      return "io: the answer's head is too large (a header line passes 100 KiB)";
    if (result == CURLE_WEIRD_SERVER_REPLY && std::string_view(curl_error).find("Content-Length") != std::string_view::npos)
      return "io: Weird server reply: its Content-Length header is not a length";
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

std::optional<std::uint64_t> HttpResponse::content_length() const {
  auto length = header("Content-Length");
  if (!length) return std::nullopt;
  return declared_length(*length);
}

bool HttpResponse::over_limit() const { return state_->over_limit; }

Result<std::string_view> HttpResponse::read_some() {
  State& state = *state_;
  state.pending.erase_front(state.handed);
  state.handed = 0;
  const std::uint64_t limit = state.request.body_limit;
  if (state.delivered >= limit) {
    state.over_limit = true;
    return fail(body_limit_message(limit));
  }
  state.pump([&state] { return state.pending.size() > 0; });
  if (state.pending.size() == 0) {
    if (state.result == CURLE_OK) return std::string_view{};
    state.over_limit = state.stopped_at_limit;
    return fail(state.failure_text());
  }
  const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(state.pending.size(), limit - state.delivered));
  state.delivered += take;
  state.handed = take;
  return state.pending.text().substr(0, take);
}

Result<ByteBuffer> HttpResponse::read_body() {
  State& state = *state_;
  state.pending.erase_front(state.handed);
  state.handed = 0;
  const std::uint64_t limit = state.request.body_limit;
  if (auto announced = content_length(); announced && !gzip_encoded()) {
    // A body that keeps its word needs no second block; one that does not still grows.
    state.pending.reserve(static_cast<std::size_t>(std::min(*announced, limit)));
  }
  state.pump([] { return false; });
  const std::uint64_t received = state.delivered + state.pending.size();
  if (received >= limit) {
    state.over_limit = true;
    return fail(body_limit_message(limit));
  }
  if (state.result != CURLE_OK) {
    state.over_limit = state.stopped_at_limit;
    return fail(state.failure_text());
  }
  state.delivered = received;
  return std::move(state.pending);
}

bool reads_json_whole(const HttpResponse& response) {
  auto length = response.content_length();
  return length && !response.gzip_encoded() && *length <= WHOLE_JSON_BODY_LIMIT;
}

Result<HttpResponse> http_send(HttpRequest request) {
  auto scheme = checked_scheme(request.url);
  if (!scheme) return std::unexpected(std::move(scheme.error()));
  for (const auto& [name, value] : request.headers) {
    if (!is_header_value_safe(value))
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
  // A redirected POST is sent again as a POST with its body, whatever the status says: a
  // synthesis request never turns into a GET of something else.
  curl_easy_setopt(easy, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::chrono::milliseconds(s.request.bounds.connect).count()));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, s.curl_error);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, USER_AGENT);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, s.header_lines);
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY, no_proxy == nullptr ? "" : no_proxy);
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &State::on_request);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, &s);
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
  // An answer that breaks off inside its head after a final status line is still that
  // answer: its status counts, and the failure comes when its body is read. (libcurl refuses
  // there a Content-Length that is not a number, before any header reaches this client.)
  const bool answered =
      s.head_complete || (!s.cancelled && !s.stalled && s.status >= 200 && s.status / 100 != 3);
  if (!answered) return fail(s.failure_text());
  if (s.status >= 400 && s.status <= 599) return fail(fmt::format("http status: {}", s.status));
  return HttpResponse(std::move(state));
}

}  // namespace orvane::hub
