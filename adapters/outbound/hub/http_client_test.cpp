#include "adapters/outbound/hub/http_client.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <stop_token>
#include <thread>

#include "adapters/outbound/hub/hub_client.hpp"
#include "adapters/outbound/hub/remote_client.hpp"
#include "adapters/outbound/hub/test_support.hpp"
#include "core/common/test_support.hpp"
#include "tests/support/process_memory.hpp"

namespace orvane::hub {
namespace {

using namespace testing;

std::string outcome(Result<HttpResponse> response) {
  if (!response) return response.error().text();
  auto body = response->read_body();
  return body ? "body " + std::string(body->text()) : body.error().text();
}

Result<HttpResponse> get(std::string url, std::uint64_t limit = DEFAULT_BODY_LIMIT) {
  HttpRequest request;
  request.url = std::move(url);
  request.body_limit = limit;
  return http_send(std::move(request));
}

// A server whose "/hop/{n}" redirects to "/hop/{n-1}" and "/hop/0" answers "end".
FakeHandler hops() {
  return [](const FakeRequest& request) {
    const int n = std::stoi(request.target.substr(5));
    return n == 0 ? reply_with(200, "end") : redirect_to("/hop/" + std::to_string(n - 1));
  };
}

TEST(HttpClient, FollowsUpToTenRedirectsOverHttpOnly) {
  FakeHttpServer server(hops());
  EXPECT_EQ(outcome(get(server.base() + "/hop/10")), "body end");
  EXPECT_EQ(outcome(get(server.base() + "/hop/11")), "too many redirects");

  FakeHttpServer elsewhere([](const FakeRequest&) { return redirect_to("file:///etc/passwd"); });
  EXPECT_EQ(outcome(get(elsewhere.base() + "/x")), "redirect failed");
  FakeHttpServer ftp([](const FakeRequest&) { return redirect_to("ftp://127.0.0.1/x"); });
  EXPECT_EQ(outcome(get(ftp.base() + "/x")), "redirect failed");
}

// The Authorization header goes to the host it was meant for, never on to another one.
TEST(HttpClient, KeepsTheAuthorizationHeaderOnItsHost) {
  FakeHttpServer target([](const FakeRequest&) { return reply_with(200, "there"); });
  const std::string other_host = "http://localhost:" + std::to_string(target.port()) + "/landing";
  FakeHttpServer origin([&](const FakeRequest& request) {
    if (request.target == "/same") return redirect_to("/landing");
    if (request.target == "/landing") return reply_with(200, "here");
    return redirect_to(request.target == "/other-port" ? target.base() + "/landing" : other_host);
  });
  for (const std::string path : {"/same", "/other-port", "/other-host"}) {
    HttpRequest request;
    request.url = origin.base() + path;
    request.set_header("Authorization", "Bearer secret");
    ASSERT_TRUE(http_send(std::move(request))) << path;
  }
  const auto here = origin.requests();
  ASSERT_EQ(here.size(), 4u);
  for (const auto& request : here) EXPECT_EQ(request.header("Authorization"), "Bearer secret") << request.target;
  const auto there = target.requests();
  ASSERT_EQ(there.size(), 2u);
  for (const auto& request : there) EXPECT_EQ(request.header("Authorization"), std::nullopt);
}

TEST(HttpClient, AnErrorStatusIsAFailure) {
  FakeHttpServer server([](const FakeRequest& request) {
    return reply_with(std::stoi(request.target.substr(1)), "the server's own text");
  });
  EXPECT_EQ(outcome(get(server.base() + "/404")), "http status: 404");
  EXPECT_EQ(outcome(get(server.base() + "/503")), "http status: 503");
  EXPECT_EQ(outcome(get(server.base() + "/204")), "body ");
}

// Whatever the framing, a body never reads whole once it reaches the cap.
TEST(HttpClient, HoldsEveryBodyToItsCap) {
  const std::string limit_text = "the response body is larger than request limit: 10000";
  const std::string under(9999, 'a');
  const std::string at(10000, 'a');
  auto chunked = [](std::string body) {
    FakeReply reply = reply_with(200, std::move(body));
    reply.framing = FakeReply::Framing::chunked;
    return reply;
  };
  auto gzipped = [](std::string body) {
    FakeReply reply = reply_with(200, std::move(body));
    reply.gzip = true;
    return reply;
  };
  auto until_close = [](std::string body) {
    FakeReply reply = reply_with(200, std::move(body));
    reply.framing = FakeReply::Framing::until_close;
    return reply;
  };
  const std::vector<std::pair<FakeReply, std::string>> cases = {
      {reply_with(200, under), "body " + under},
      {reply_with(200, at), limit_text},
      {chunked(under), "body " + under},
      {chunked(std::string(50000, 'a')), limit_text},
      {until_close(std::string(50000, 'a')), limit_text},
      {gzipped(under), "body " + under},
      {gzipped(std::string(1 << 20, 'a')), limit_text},  // a few hundred bytes inflating to 1 MiB
  };
  for (const auto& [reply, expected] : cases) {
    FakeHttpServer server([&reply](const FakeRequest&) { return reply; });
    EXPECT_EQ(outcome(get(server.base(), 10000)), expected);
  }
}

// libcurl refuses a Content-Length that is not a number inside the answer's head. The
// answer's status still counts, and the failure comes as the body's.
TEST(HttpClient, AHeadBrokenAfterItsStatusIsStillTheAnswer) {
  auto lying = [](int status, std::string length) {
    FakeReply reply = reply_with(status, "body");
    reply.content_length = "";
    reply.framing = FakeReply::Framing::until_close;
    reply.headers = {{"Content-Length", std::move(length)}};
    return reply;
  };
  for (const std::string length : {"abc", "-1", ""}) {
    FakeReply ok = lying(200, length);
    FakeHttpServer server([&](const FakeRequest& request) { return request.target == "/404" ? lying(404, length) : ok; });
    auto response = get(server.base());
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->status(), 200);
    EXPECT_EQ(outcome(std::move(response)), "io: Weird server reply: its Content-Length header is not a length")
        << length;
    EXPECT_EQ(outcome(get(server.base() + "/404")), "http status: 404") << length;
  }
}

TEST(HttpClient, RefusesBeforeSendingWhatCannotBeSentSafely) {
  FakeHttpServer server([](const FakeRequest&) { return reply_with(200, "x"); });
  const std::pair<std::string, std::string> addresses[] = {
      {"ftp://127.0.0.1/x", "bad uri: only http and https addresses are supported"},
      {"file:///etc/passwd", "bad uri: only http and https addresses are supported"},
      {"/api/tts", "bad uri: Bad scheme"},
      {server.base() + "/a\r\nHost: evil", "bad uri: the address holds a blank or a control character"},
      {server.base() + "/a b", "bad uri: the address holds a blank or a control character"},
  };
  for (const auto& [url, expected] : addresses) EXPECT_EQ(outcome(get(url)), expected) << url;
  const std::string values[] = {"Bearer a\r\nX-Injected: 1", "Bearer a\nb", std::string("Bearer a\0b", 10)};
  for (const auto& value : values) {
    HttpRequest request;
    request.url = server.base();
    request.set_header("Authorization", value);
    auto response = http_send(std::move(request));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().text(), "bad header: the value of Authorization holds a control character");
  }
  EXPECT_TRUE(server.requests().empty());

  std::uint16_t closed_port = 0;
  { closed_port = FakeHttpServer([](const FakeRequest&) { return FakeReply{}; }).port(); }
  EXPECT_EQ(outcome(get("http://127.0.0.1:" + std::to_string(closed_port))), "connection failed");
}

TEST(HttpClient, TakesProxiesFromTheEnvironment) {
  FakeHttpServer proxy([](const FakeRequest&) { return reply_with(200, "via proxy"); });
  {
    ScopedEnv env("HTTP_PROXY", proxy.base());
    EXPECT_EQ(outcome(get("http://hub.invalid/api/models")), "body via proxy");
    ScopedEnv bypass("NO_PROXY", "hub.invalid");
    EXPECT_EQ(outcome(get("http://hub.invalid/api/models")), "host not found");
  }
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, "http://hub.invalid/api/models");
}

// A stop ends a call wherever it stands, and a body cut short by it never reads as whole.
TEST(HttpClient, AStopEndsTheCallAtOnce) {
  std::stop_source stopped;
  stopped.request_stop();
  FakeHttpServer server([](const FakeRequest&) { return reply_with(200, "x"); });
  HttpRequest early;
  early.url = server.base();
  early.stop = stopped.get_token();
  EXPECT_EQ(outcome(http_send(std::move(early))), "cancelled");
  EXPECT_TRUE(server.requests().empty());

  // A server that never answers, and one that stops in the middle of the body.
  std::atomic<bool> released = false;
  FakeHttpServer silent([&](const FakeRequest&) {
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return FakeReply{};
  });
  const FakeReply half = stalled_after(500, 200, std::string(1000, 'a'));
  FakeHttpServer stalled([&](const FakeRequest&) { return half; });
  for (const FakeHttpServer* hanging : {&silent, &stalled}) {
    std::stop_source stop;
    HttpRequest request;
    request.url = hanging->base();
    request.stop = stop.get_token();
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(outcome(http_send(std::move(request))), "cancelled");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    stopper.join();
  }
  released = true;
}

using std::chrono::milliseconds;
using std::chrono::seconds;

// How a call ends and how long it took.
struct Timed {
  std::string outcome;
  std::chrono::steady_clock::duration took;
};

Timed timed_get(const std::string& url, WaitBounds bounds, std::stop_token stop = {}) {
  HttpRequest request;
  request.url = url;
  request.bounds = bounds;
  request.stop = std::move(stop);
  const auto start = std::chrono::steady_clock::now();
  std::string ended = outcome(http_send(std::move(request)));
  return {std::move(ended), std::chrono::steady_clock::now() - start};
}

// A server that says nothing ends a call once a bound has passed, a second late at most: no
// status line within the bound for the answer, no next byte within the bound for silence,
// whether the head or the body stalls. An answer that keeps moving is never cut, however
// long it takes, and a call without a bound for its answer waits until it is stopped, behind a
// redirect too; but an interim answer, or a redirect whose body does not come, has begun the
// answer, and falls silent no longer than the bound for silence.
TEST(HttpClient, WaitsForASilentServerOnlyAsLongAsItsBounds) {
  FakeReply trickle = reply_with(200, std::string(8, 'a'));
  trickle.pace = milliseconds(200);
  FakeHttpServer server([&](const FakeRequest& request) {
    if (request.target == "/silent") return FakeReply{.silent = true};
    if (request.target == "/slow") return trickle;
    if (request.target == "/moved") return redirect_to("/silent");
    if (request.target == "/moved-no-body") return redirect_then_silence("/silent");
    if (request.target == "/interim") return FakeReply{.silent = true, .interim = 102};
    return stalled_after(request.target == "/head" ? 0 : 50, 200, std::string(100, 'a'));
  });
  const WaitBounds short_bounds{.connect = seconds(1), .answer = seconds(1), .silence = seconds(1)};
  const std::string stalled = fmt::format("không nhận được dữ liệu từ 127.0.0.1:{} trong 1 s", server.port());
  for (const std::string path : {"/silent", "/head", "/half", "/moved"}) {
    const Timed call = timed_get(server.base() + path, short_bounds);
    EXPECT_EQ(call.outcome, stalled) << path;
    EXPECT_GE(call.took, seconds(1)) << path;
    EXPECT_LT(call.took, seconds(2)) << path;
  }
  const Timed slow = timed_get(server.base() + "/slow", short_bounds);
  EXPECT_EQ(slow.outcome, "body " + std::string(8, 'a'));
  EXPECT_GE(slow.took, milliseconds(1500));

  WaitBounds unbounded_answer = short_bounds;
  unbounded_answer.answer.reset();
  for (const std::string path : {"/moved", "/moved-no-body", "/interim"}) {
    std::stop_source stop;
    std::thread stopper([&] {
      std::this_thread::sleep_for(milliseconds(1500));
      stop.request_stop();
    });
    const Timed patient = timed_get(server.base() + path, unbounded_answer, stop.get_token());
    stopper.join();
    if (path == "/moved") {
      EXPECT_EQ(patient.outcome, "cancelled");
      EXPECT_GE(patient.took, milliseconds(1500));
    } else {
      EXPECT_EQ(patient.outcome, stalled) << path;
      EXPECT_GE(patient.took, seconds(1)) << path;
    }
  }
}

// A head is held to one bound as a whole from its status line (libcurl shows no byte of a
// line before the line is whole). One that comes a byte every 150 ms, each of its lines
// within the bound for silence, ends at the bound for the head and says so, even on a call
// that waits for its answer without a bound; a slow head that completes within it is read
// with its body.
TEST(HttpClient, BoundsAHeadAsAWhole) {
  FakeReply dribbled = reply_with(200, "body");
  dribbled.head_pace = milliseconds(150);  // 57 bytes, none of its lines longer than 19
  FakeReply slow = dribbled;
  slow.head_pace = milliseconds(20);
  FakeHttpServer server([&](const FakeRequest& request) { return request.target == "/dribbled" ? dribbled : slow; });
  const WaitBounds bounds{.connect = seconds(1), .answer = std::nullopt, .head = seconds(2), .silence = seconds(3)};

  const Timed cut = timed_get(server.base() + "/dribbled", bounds);
  EXPECT_EQ(cut.outcome,
            fmt::format("không nhận đủ phần đầu (header) của câu trả lời từ 127.0.0.1:{} trong 2 s", server.port()));
  // The status line took 17 bytes, 2.55 s; then the rest of the head had 2 s.
  EXPECT_GE(cut.took, milliseconds(4500));
  EXPECT_LT(cut.took, seconds(8));

  const Timed read = timed_get(server.base() + "/slow", bounds);
  EXPECT_EQ(read.outcome, "body body");
  EXPECT_GE(read.took, milliseconds(1100));
}

// A connection that is never accepted ends at the connection's bound: the listener's queue is
// full, so the system drops the call's connection request unanswered.
TEST(HttpClient, GivesUpOnAConnectionAtItsBound) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  std::vector<int> waiting;
  for (int i = 0; i < 3; ++i) {
    waiting.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    ::connect(waiting.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  std::this_thread::sleep_for(milliseconds(100));
  const std::string url = fmt::format("http://127.0.0.1:{}/", ntohs(address.sin_port));
  const Timed call = timed_get(url, WaitBounds{.connect = seconds(1)});
  EXPECT_EQ(call.outcome, fmt::format("không kết nối được tới 127.0.0.1:{} trong 1 s", ntohs(address.sin_port)));
  EXPECT_LT(call.took, seconds(2));
  for (int fd : waiting) ::close(fd);
  ::close(listener);
}

TEST(HttpClient, ShowsAnAddressWithoutItsPassword) {
  const std::pair<std::string, std::string> addresses[] = {
      {"http://user:secret@host:8080/base", "http://user:***@host:8080/base"},
      {"https://user:p@ss:w@host/", "https://user:***@host/"},
      {"http://user@host:8080", "http://user@host:8080"},
      {"http://host:8080/a@b:c", "http://host:8080/a@b:c"},
      {"http://[::1]:8080/", "http://[::1]:8080/"},
      {"user:secret@host", "user:***@host"},
  };
  for (const auto& [url, shown] : addresses) EXPECT_EQ(displayed_url(url), shown) << url;
}

// A head line longer than libcurl takes is said to be one.
TEST(HttpClient, NamesAHeadTooLargeToRead) {
  FakeHttpServer server([](const FakeRequest&) { return reply_with(200, "x", {{"X-Padding", std::string(2 << 20, 'p')}}); });
  EXPECT_EQ(outcome(get(server.base())), "io: the answer's head is too large (a header line passes 100 KiB)");
}

struct Listing {
  std::vector<std::string> names;
};

}  // namespace
}  // namespace orvane::hub

namespace orvane::json {
template <>
struct Record<hub::Listing> {
  static constexpr std::string_view name = "Listing";
  static const Fields<hub::Listing>& fields() {
    static const Fields<hub::Listing> f{required("names", &hub::Listing::names)};
    return f;
  }
};
}  // namespace orvane::json

namespace orvane::hub {
namespace {

using namespace testing;

std::string json_outcome(const FakeReply& reply) {
  FakeHttpServer server([&reply](const FakeRequest&) { return reply; });
  auto response = get(server.base());
  if (!response) return response.error().text();
  const bool whole = reads_json_whole(*response);
  auto listing = read_json_body<Listing>(*response);
  return std::string(whole ? "whole: " : "streamed: ") +
         (listing ? std::to_string(listing->names.size()) + " names" : listing.error().text());
}

// A JSON answer of a known, modest length is taken whole; any other is read as it arrives.
// A body cut short tells the two apart: whole, the cut is the client's failure alone; while
// streaming, the JSON reading fails where it stood.
TEST(HttpClient, ReadsJsonWholeOnlyWhenAnnouncedSmallAndPlain) {
  std::string document = R"({"names":[)";
  std::size_t names = 1;
  for (; document.size() < WHOLE_JSON_BODY_LIMIT - 20; ++names) document += R"("abcdefghijklmnopqrstuvwxyz",)";
  document += R"("end"]})";
  auto padded_to = [&](std::size_t size) {
    FakeReply reply = reply_with(200, document + std::string(size - document.size(), ' '));
    return reply;
  };
  const std::string count = std::to_string(names) + " names";
  EXPECT_EQ(json_outcome(padded_to(WHOLE_JSON_BODY_LIMIT)), "whole: " + count);
  EXPECT_EQ(json_outcome(padded_to(WHOLE_JSON_BODY_LIMIT + 1)), "streamed: " + count);
  FakeReply unannounced = reply_with(200, document);
  unannounced.framing = FakeReply::Framing::chunked;
  EXPECT_EQ(json_outcome(unannounced), "streamed: " + count);
  FakeReply gzipped = reply_with(200, document);
  gzipped.gzip = true;
  EXPECT_EQ(json_outcome(gzipped), "streamed: " + count);

  FakeReply cut_whole = padded_to(WHOLE_JSON_BODY_LIMIT);
  cut_whole.send_only = 20;
  EXPECT_EQ(json_outcome(cut_whole), "whole: io: Transferred a partial file");
  FakeReply cut_streamed = padded_to(WHOLE_JSON_BODY_LIMIT + 1);
  cut_streamed.send_only = 20;
  EXPECT_EQ(json_outcome(cut_streamed), "streamed: json: io: Transferred a partial file at line 1 column 20");

  FakeReply syntax = reply_with(200, R"({"names":["a",])");
  EXPECT_EQ(json_outcome(syntax), "whole: json: trailing comma at line 1 column 15");
}

// Streamed, a fault near the start ends the reading at once: the rest is never waited for.
TEST(HttpClient, StreamedJsonStopsAtItsFirstFault) {
  FakeReply hanging = stalled_after(50, 200, R"({"names":["a",x)" + std::string(100, ' '));
  hanging.content_length = std::to_string(DEFAULT_BODY_LIMIT - 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(json_outcome(hanging), "streamed: json: expected value at line 1 column 15");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(HttpClient, JsonBodiesAreCappedAtTenMebibytes) {
  FakeReply huge = reply_with(200, R"({"names":[")" + std::string(DEFAULT_BODY_LIMIT, 'a') + R"("]})");
  huge.framing = FakeReply::Framing::chunked;
  EXPECT_EQ(json_outcome(huge),
            "streamed: json: the response body is larger than request limit: 10485760 at line 1 column 10485760");
}

// A compressed body is held to the cap as it inflates, not only as it arrives: a tenth of
// a megabyte of gzip that inflates to 128 MiB raises the process's peak by little more than
// the cap, whichever call reads it.
TEST(HttpClient, CompressedBodiesStayWithinTheCapInMemory) {
  constexpr std::size_t inflated = 128u << 20;
  const FakeReply zeros = gzip_bomb(inflated);
  const FakeReply blanks = gzip_bomb(inflated, ' ');  // JSON that never ends
  FakeHttpServer server([&](const FakeRequest& request) { return request.target.ends_with("/zeros.obnd") ? zeros : blanks; });
  const std::string over_cap = body_limit_message(DEFAULT_BODY_LIMIT);
  const HubSite site{server.base(), 4u << 20};
  const auto client = RemoteTtsClient::create(server.base(), std::nullopt);
  const std::pair<std::string, std::function<std::string()>> calls[] = {
      {"the response body is larger than request limit: 1048576",
       [&] { return outcome(get(server.base(), 1u << 20)); }},
      {"json: the response body is larger than request limit: 1048576 at line 1 column 1048576",
       [&] {
         auto response = get(server.base(), 1u << 20);
         return response ? read_json_body<Listing>(*response).error().text() : response.error().text();
       }},
      {"parse HuggingFace search: json: " + over_cap + " at line 1 column 10485760",
       [&] { return hf_search_models("x", 1, site).error().text(); }},
      {"model vượt giới hạn tải", [&] { return hf_download_bundle("o/n", "zeros.obnd", site).error().text(); }},
      {"read /api/tts: " + over_cap,
       [&] { return client.synthesize_wav(HttpTtsRequest::with_defaults()).error().text(); }},
      {"parse /api/tts karaoke: json: " + over_cap + " at line 1 column 10485760",
       [&] { return client.synthesize_karaoke(HttpTtsRequest::with_defaults()).error().text(); }},
  };
  for (const auto& [expected, call] : calls) {
    std::string failure;
    const std::uint64_t rise = resident_peak_rise([&] { failure = call(); });
    EXPECT_EQ(failure, expected);
    EXPECT_LT(rise, 40u << 20) << expected;
  }
}

}  // namespace
}  // namespace orvane::hub
