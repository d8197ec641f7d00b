#include "adapters/inbound/http-server/server.hpp"

#include <gtest/gtest.h>

#include <malloc.h>

#include <future>
#include <thread>
#include <stdexcept>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "adapters/inbound/http-server/info_routes.hpp"
#include "adapters/outbound/ort/model_session.hpp"
#include "core/common/log_target.hpp"
#include "core/common/test_support.hpp"
#include "tests/http_client.hpp"
#include "tests/support/process_memory.hpp"

namespace orvane::http {
namespace {

using namespace std::chrono_literals;
using testing::HttpConnection;
using testing::holds_within;
using testing::HttpReply;
using testing::request_text;
using testing::server_end_established;
using testing::test_models_dir;
using testing::reset_resident_peak;
using testing::resident_peak;
using testing::resident_size;

ServerConfig demo_config() {
  ServerConfig config;
  config.acoustic = test_models_dir() / "acoustic.onnx";
  config.vocoder = test_models_dir() / "vocoder.onnx";
  config.host = "127.0.0.1";
  config.port = 0;
  config.api_only = true;
  return config;
}

// A stream client that has stopped reading is cut off within the bound, however late a busy
// machine runs the server: then it gets what the buffers held and the end, without the done line.
void expect_cut_off_within(std::uint16_t port, HttpConnection& client, std::chrono::steady_clock::duration bound) {
  ASSERT_TRUE(holds_within([&] { return !server_end_established(port, client.local_port()); }, bound))
      << "a client that stopped reading was not cut off";
  const auto rest = client.rest_until_closed(30s);
  ASSERT_TRUE(rest) << "a client that stopped reading was not cut off";
  EXPECT_EQ(rest->find("\"type\":\"done\""), std::string::npos);
}

// The server in this process, with short bounds so that slow clients meet them quickly.
struct QuickServer {
  Runtime runtime{2, 8};
  std::uint16_t port = 0;
  explicit QuickServer(ServerLimits limits) {
    auto endpoint = start_http_api(demo_config(), runtime, limits);
    if (!endpoint) throw std::runtime_error(endpoint.error().text());
    port = endpoint->port();
  }
};

ServerLimits quick_limits() {
  ServerLimits limits;
  limits.request_timeout = 400ms;
  limits.idle_timeout = 700ms;
  limits.write_timeout = 400ms;
  return limits;
}

double seconds_until_closed(HttpConnection& connection, const std::function<void()>& keep_busy) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 5s) {
    keep_busy();
    if (connection.closed_by_server(50ms)) break;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Server, SlowAndIdleClientsAreCutOffAfterTheirBound) {
  QuickServer server(quick_limits());
  {
    // Idle between kept-alive requests.
    HttpConnection idle(server.port);
    idle.send(request_text("GET", "/api/config"));
    EXPECT_EQ(idle.read_reply().status, 200);
    const double waited = seconds_until_closed(idle, [] {});
    EXPECT_GT(waited, 0.6);
    EXPECT_LT(waited, 1.5);
  }
  {
    // A head that trickles in.
    HttpConnection slow(server.port);
    slow.send("GET /api/config HTTP/1.1\r\n");
    const double waited = seconds_until_closed(slow, [&] { slow.send("X"); });
    EXPECT_GT(waited, 0.3);
    EXPECT_LT(waited, 1.2);
  }
  {
    // A body that never completes.
    HttpConnection slow(server.port);
    slow.send("POST /api/tts HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"te");
    const double waited = seconds_until_closed(slow, [] {});
    EXPECT_LT(waited, 1.2);
  }
  HttpConnection fresh(server.port);
  fresh.send(request_text("GET", "/api/config"));
  EXPECT_EQ(fresh.read_reply().status, 200);
}

TEST(Server, AnswersExpectContinueAndKeepsTheConnection) {
  QuickServer server(ServerLimits{});
  HttpConnection connection(server.port);
  const std::string body = R"({"text": "chào"})";
  connection.send("POST /api/tts HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nExpect: 100-continue\r\n"
                  "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  // The interim answer comes before the body is sent; read_reply passes over it only once
  // the final answer is there, so look at the raw bytes first.
  ASSERT_FALSE(connection.closed_by_server(200ms));
  connection.send(body);
  auto reply = connection.read_reply();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("content-type"), "audio/wav");
  connection.send(request_text("GET", "/api/config"));
  EXPECT_EQ(connection.read_reply().status, 200);
}

TEST(Server, AStreamWhoseClientStopsReadingEndsAfterTheBoundAndFreesTheEngine) {
  ServerConfig config = demo_config();
  config.max_chars = 20000;
  ServerLimits limits;
  limits.write_timeout = 300ms;
  limits.line_send_timeout = 300ms;
  limits.stream_write_timeout = 300ms;
  Runtime runtime{2, 8};
  auto endpoint = start_http_api(config, runtime, limits);
  ASSERT_TRUE(endpoint) << endpoint.error().text();
  std::string text;
  while (text.size() < 18000) text += "Hôm nay trời đẹp, chúng ta đi chơi nhé. ";
  const std::string body = "{\"text\": \"" + text + "\", \"max_chars\": 50}";

  HttpConnection stalled(endpoint->port());
  stalled.send(request_text("POST", "/api/tts/stream", {"Content-Type: application/json"}, body));
  std::this_thread::sleep_for(200ms);
  // Waits for the engine lock, which the stalled stream gives up within its bounds.
  HttpConnection next(endpoint->port());
  next.send(request_text("POST", "/api/tts", {"Content-Type: application/json"}, R"({"text": "chào"})"));
  EXPECT_EQ(next.read_reply(false, 30s).status, 200);
  // The stream, tens of megabytes of lines, is ended by its bound, never made whole.
  expect_cut_off_within(endpoint->port(), stalled, 30s);
}

// Every write that makes progress has its own bound: a reader that takes a stream slowly but
// steadily gets all of it, though one of its lines takes several times the bound to pass,
// while a reader that stops is cut off. Small socket buffers at both ends keep the kernel
// from taking the line at once, as its megabytes of buffers otherwise would, before any
// bound counts.
TEST(Server, AStreamIsBoundedPerWriteThatMakesProgress) {
  ServerLimits limits;
  limits.write_timeout = 200ms;
  limits.line_send_timeout = 200ms;
  limits.stream_write_timeout = 200ms;
  limits.send_buffer_bytes = 16384;
  QuickServer server(limits);
  std::string text;
  while (text.size() < 600) text += "Hôm nay trời đẹp, chúng ta đi chơi nhé. ";
  // One chunk: its audio line alone is 2.2 MB.
  const std::string request = request_text("POST", "/api/tts/stream", {"Content-Type: application/json"},
                                            "{\"text\": \"" + text + "\", \"max_chars\": 1000}");
  {
    HttpConnection steady(server.port, 16384);
    steady.send(request);
    steady.throttle(16384, 6ms);  // at most 2.7 MB/s
    ASSERT_EQ(steady.read_reply(true).status, 200);
    const auto start = std::chrono::steady_clock::now();
    std::string last;
    EXPECT_NO_THROW({
      for (std::string line; !(line = steady.read_body_line(10s)).empty();) last = line;
    });
    EXPECT_EQ(last.find("{\"cancelled\":false,"), 0u) << last.substr(0, 80);
    EXPECT_GT(std::chrono::steady_clock::now() - start, 3 * limits.write_timeout);
  }
  {
    HttpConnection stopping(server.port, 16384);
    stopping.send(request);
    ASSERT_EQ(stopping.read_reply(true).status, 200);
    ASSERT_FALSE(stopping.read_body_line().empty());
    expect_cut_off_within(server.port, stopping, 10 * limits.write_timeout);
  }
}

// Answers that nobody takes hold at most the budget: to make room the server closes the
// connections whose clients have taken nothing for the write bound, while a client that
// reads, however slowly, gets its whole answer. Small socket buffers keep the kernel from taking
// the answers off the server's hands, and large blocks go back to the system as soon as they
// are freed, so that the peak counts what is in use rather than what the allocator kept of
// earlier syntheses.
TEST(Server, AnswersThatNobodyTakesStayWithinTheBudget) {
  ASSERT_EQ(mallopt(M_MMAP_THRESHOLD, 128 << 10), 1);
  ServerLimits limits;
  limits.answer_budget_bytes = 2 << 20;
  limits.write_timeout = 200ms;
  limits.send_buffer_bytes = 16384;
  QuickServer server(limits);
  std::string text;
  while (text.size() < 250) text += "Hôm nay trời đẹp, chúng ta đi chơi nhé. ";
  const std::string request =
      request_text("POST", "/api/tts", {"Content-Type: application/json"}, "{\"text\": \"" + text + "\"}");
  const auto answer_size = [](HttpConnection& client) {
    auto reply = client.read_reply(false, 60s);
    EXPECT_EQ(reply.status, 200);
    return reply.body.size();
  };
  // The working memory of one synthesis whose answer is read.
  HttpConnection first(server.port);
  const std::uint64_t idle = reset_resident_peak(0);
  first.send(request);
  const std::size_t answer = answer_size(first);
  const std::uint64_t synthesis = resident_peak(0) - idle;

  reset_resident_peak(0);
  HttpConnection slow(server.port, 16384);
  slow.send(request);
  slow.throttle(16384, 50ms);  // a few seconds for the answer
  // Read from the start, beside the connections opened below: a busy machine may take longer
  // than the write bound to open them, and a reader that waited for them would be cut off.
  auto slow_answer = std::async(std::launch::async, [&] { return answer_size(slow); });
  std::vector<std::unique_ptr<HttpConnection>> stalled;
  for (int i = 0; i < 40; ++i) {
    stalled.push_back(std::make_unique<HttpConnection>(server.port, 4096));
    stalled.back()->send(request);
  }
  HttpConnection last(server.port);
  last.send(request);
  EXPECT_EQ(answer_size(last), answer);
  EXPECT_EQ(slow_answer.get(), answer);
  const std::uint64_t rise = resident_peak(0) - idle;
  // Beyond that: the answer waiting for room, and the connections and their requests.
  EXPECT_LT(rise, synthesis + limits.answer_budget_bytes + answer + (4 << 20))
      << "40 answers of " << answer << " bytes raised the peak by " << rise << ", one synthesis by " << synthesis;
  EXPECT_TRUE(stalled.front()->closed_by_server(2s));
}

std::string sentences(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "Hôm nay trời đẹp, chúng ta đi chơi nhé. ";
  return text;
}

// By default one chunk however long the text, so that a synthesis is one long run.
std::string synthesis_request(const std::string& route, std::size_t text_bytes, std::size_t max_chars = 5000) {
  return request_text("POST", route, {"Content-Type: application/json"},
                      "{\"text\": \"" + sentences(text_bytes) + "\", \"max_chars\": " + std::to_string(max_chars) + "}");
}

// Clients that ask and never read, their receive buffers kept small.
std::vector<std::unique_ptr<HttpConnection>> clients_that_do_not_read(std::uint16_t port, int count,
                                                                      const std::string& request) {
  std::vector<std::unique_ptr<HttpConnection>> clients;
  for (int i = 0; i < count; ++i) {
    clients.push_back(std::make_unique<HttpConnection>(port, 4096));
    clients.back()->send(request);
  }
  return clients;
}

std::uint16_t start_server(Runtime& runtime, const ServerLimits& limits) {
  ServerConfig config = demo_config();
  config.max_chars = 20000;
  auto endpoint = start_http_api(config, runtime, limits);
  if (!endpoint) throw std::runtime_error(endpoint.error().text());
  return endpoint->port();
}

// The kernel grows a connection's send buffer to megabytes and wakes a writer only once a
// third of it has drained, which takes a slow reader longer than the write bound: what
// counts is that the client acknowledges bytes. With the kernel's own buffer sizes, a client
// that reads steadily (here about 650 kB in each bound, in pieces) gets its whole answer, and
// one that stops reading is cut off.
TEST(Server, ASteadySlowReaderGetsTheWholeAnswerWithTheKernelsOwnBuffers) {
  ServerLimits limits;
  limits.write_timeout = 1s;
  limits.stream_write_timeout = 1s;
  Runtime runtime{2, 8};
  const std::uint16_t port = start_server(runtime, limits);

  HttpConnection steady(port);
  steady.send(synthesis_request("/api/tts", 3000));
  steady.throttle(16384, 25ms);
  const auto reply = steady.read_reply(false, 120s);
  EXPECT_EQ(reply.status, 200);
  EXPECT_GT(reply.body.size(), 6u << 20) << "more than the kernel's buffers hold";
  EXPECT_EQ(reply.body.size(), std::stoul(reply.header("content-length")));

  HttpConnection stopping(port);
  stopping.send(synthesis_request("/api/tts/stream", 3000));
  ASSERT_EQ(stopping.read_reply(true, 60s).status, 200);
  ASSERT_NE(stopping.read_body_line(60s).find("\"type\":\"units\""), std::string::npos);  // the audio follows
  expect_cut_off_within(port, stopping, 10 * limits.write_timeout);
}

// At low rates a reader's acknowledgements come in steps: on loopback its window reopens
// about 64 KB at a time, every 4 s at 16 KB/s and every 8 s at 8 KB/s. Two such readers fill
// the budget with answers larger than the kernel's buffers (its own sizes) while a small
// synthesis waits for room: it is answered 503 after the room wait, no reader is closed to
// make room, and each, once it speeds up, gets its whole answer.
TEST(Server, AClientThatReadsSlowlyIsNeverClosedToMakeRoom) {
  ServerLimits limits;
  limits.answer_budget_bytes = 8 << 20;
  limits.answer_room_wait = 12s;
  Runtime runtime{2, 8};
  const std::uint16_t port = start_server(runtime, limits);
  struct SlowReader {
    std::unique_ptr<HttpConnection> connection;
    std::future<HttpReply> reply;
  };
  std::vector<SlowReader> readers;
  for (const std::size_t piece : {2048, 1024}) {
    auto connection = std::make_unique<HttpConnection>(port);
    connection->send(synthesis_request("/api/tts", 3000));
    connection->throttle(piece, 125ms);
    auto reply = std::async(std::launch::async, [client = connection.get()] { return client->read_reply(false, 300s); });
    readers.push_back({std::move(connection), std::move(reply)});
  }
  std::this_thread::sleep_for(1s);
  HttpConnection next(port);
  next.send(synthesis_request("/api/tts", 100));
  EXPECT_EQ(next.read_reply(false, 60s).status, 503) << "a reader was closed to make room";
  for (SlowReader& reader : readers) {
    reader.connection->throttle(65536, 0ms);
    HttpReply reply;
    ASSERT_NO_THROW(reply = reader.reply.get()) << "a reader was cut off";
    EXPECT_EQ(reply.status, 200);
    EXPECT_GT(reply.body.size(), limits.answer_budget_bytes / 2);
    EXPECT_EQ(reply.body.size(), std::stoul(reply.header("content-length")));
  }
}

// A stream whose client stops reading lets the engine go while its lines wait for the
// client: behind three such streams a small synthesis is answered at once, not after their
// bounds one after the other; each of them still ends after the write bound.
TEST(Server, StreamsWhoseClientsDoNotReadDoNotHoldTheEngine) {
  ServerLimits limits;
  limits.write_timeout = 12s;
  limits.line_send_timeout = 12s;
  limits.stream_write_timeout = 12s;
  Runtime runtime{2, 8};
  const std::uint16_t port = start_server(runtime, limits);
  const std::string stream = synthesis_request("/api/tts/stream", 18000, 50);
  auto stalled = clients_that_do_not_read(port, 3, stream);
  std::this_thread::sleep_for(1s);
  const auto start = std::chrono::steady_clock::now();
  HttpConnection next(port);
  next.send(synthesis_request("/api/tts", 100));
  EXPECT_EQ(next.read_reply(false, 120s).status, 200);
  const auto answered = std::chrono::steady_clock::now();
  // Had it waited for even the first stream's bound, it would take all of that bound but the
  // second the streams had before it; on a busy machine the synthesis alone may take seconds.
  EXPECT_LT(answered - start, limits.write_timeout - 2s) << "the synthesis waited for the streams' bounds";
  // Each stream had stalled when it let the engine go, before the synthesis was answered: each
  // is cut off within the bound of that, with what the buffers held and without the done line.
  for (auto& client : stalled) {
    expect_cut_off_within(port, *client, answered + limits.write_timeout + 3s - std::chrono::steady_clock::now());
  }
}

// A stream whose client does not read keeps its synthesis, and that synthesis's working
// memory, which the budget does not count: so no more streams than the bound are synthesized
// at once, whatever the number of their clients. The others wait for a slot and, finding
// none within the room wait, are answered 503 with Retry-After, as a synthesis that finds no
// room is; meanwhile a client that reads gets its whole stream, and a whole answer is not held
// up behind the streams that wait. The kernel's own buffer sizes at both ends.
TEST(Server, StreamsBeyondTheBoundAreAnswered503WhileAReaderIsServed) {
  ServerLimits limits;
  limits.streams_at_once = 2;
  limits.answer_room_wait = 3s;
  limits.line_send_timeout = 15s;  // the streams that get a slot keep it meanwhile
  Runtime runtime{2, 8};
  const std::uint16_t port = start_server(runtime, limits);
  const std::string stream = synthesis_request("/api/tts/stream", 3000, 300);
  HttpConnection reader(port);
  reader.send(stream);
  ASSERT_EQ(reader.read_reply(true, 60s).status, 200);
  std::vector<std::unique_ptr<HttpConnection>> stalled;
  for (int i = 0; i < 12; ++i) {
    stalled.push_back(std::make_unique<HttpConnection>(port));
    stalled.back()->send(stream);
  }
  HttpConnection whole(port);
  whole.send(synthesis_request("/api/tts", 100));
  EXPECT_EQ(whole.read_reply(false, 60s).status, 200);
  std::string last;
  for (std::string line; !(line = reader.read_body_line(60s)).empty();) last = line;
  EXPECT_EQ(last.find("{\"cancelled\":false,"), 0u) << last.substr(0, 80);

  // One stream got the slot left beside the reader, and perhaps one more the reader's once
  // its stream was made.
  int admitted = 0;
  for (auto& client : stalled) {
    const HttpReply head = client->read_reply(true, 60s);
    if (head.status == 200) {
      ++admitted;
      continue;
    }
    EXPECT_EQ(head.status, 503);
    EXPECT_EQ(head.header("retry-after"), "30");
  }
  EXPECT_GE(admitted, 1);
  EXPECT_LE(admitted, 2);
}

// Answers that nobody takes fill the budget: a synthesis, whole or streamed, then waits for
// room before it takes the engine, and after the bound it is answered 503 with Retry-After,
// every waiting request on its own (a synthesis that waited for room holding the engine kept
// every later one waiting too; a stream had its head at once and its first line only once
// room came, however late). Once room comes back, syntheses go on.
TEST(Server, ASynthesisThatFindsNoRoomIsAnswered503WithoutHoldingTheEngine) {
  ServerLimits limits;
  limits.answer_budget_bytes = 1 << 20;
  limits.write_timeout = 60s;  // nothing closed to make room
  limits.answer_room_wait = 1500ms;
  limits.send_buffer_bytes = 16384;
  Runtime runtime{2, 8};
  const std::uint16_t port = start_server(runtime, limits);
  const std::string request = synthesis_request("/api/tts", 300);
  auto stalled = clients_that_do_not_read(port, 2, request);
  // Both answers made and held, their heads sent: the budget is full.
  for (auto& client : stalled) ASSERT_EQ(client->read_reply(true, 60s).status, 200);

  std::vector<std::unique_ptr<HttpConnection>> waiting;
  for (const char* route : {"/api/tts", "/api/tts/stream", "/api/tts"}) {
    waiting.push_back(std::make_unique<HttpConnection>(port));
    waiting.back()->send(synthesis_request(route, 300));
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto& client : waiting) {
    const auto reply = client->read_reply(false, 20s);
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.header("retry-after"), "60");
    EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(reply.body, "Máy chủ đang bận (quá nhiều câu trả lời chưa được nhận), thử lại sau 60 giây");
    EXPECT_FALSE(reply.has_header("transfer-encoding"));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "the 503s waited for each other";

  stalled.clear();  // their connections end, and their answers go
  HttpConnection next(port);
  next.send(request);
  EXPECT_EQ(next.read_reply(false, 30s).status, 200);
}

// A request whose client closed or reset its connection while it waited for the engine is
// dropped unmade: behind a long synthesis, twelve abandoned long ones cost nothing, one-shot
// or streamed, whether their clients closed in order after taking what had come (a stream's
// head, when it came at once) or reset. A client that only shut its sending side still gets
// its answer, or its stream.
TEST(Server, ARequestWhoseClientHasGoneIsNeverSynthesized) {
  Runtime runtime{2, 8};
  const std::uint16_t port = start_server(runtime, ServerLimits{});
  const std::string long_request = synthesis_request("/api/tts", 4000);
  const auto timed_answer = [&](HttpConnection& client) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.read_reply(false, 300s).status, 200);
    return std::chrono::steady_clock::now() - start;
  };
  HttpConnection warm_up(port);
  warm_up.send(synthesis_request("/api/tts", 100));
  timed_answer(warm_up);
  HttpConnection first(port);
  first.send(long_request);
  const auto one_synthesis = timed_answer(first);

  for (const char* route : {"/api/tts", "/api/tts/stream"}) {
    HttpConnection holder(port);
    holder.send(long_request);
    std::this_thread::sleep_for(200ms);  // the holder has the engine
    std::vector<std::unique_ptr<HttpConnection>> leaving;
    for (int i = 0; i < 12; ++i) {
      leaving.push_back(std::make_unique<HttpConnection>(port));
      leaving.back()->send(synthesis_request(route, 4000));
    }
    HttpConnection half_closed(port);
    half_closed.send(synthesis_request(route, 100));
    half_closed.shutdown_sending();
    std::this_thread::sleep_for(300ms);
    for (std::size_t i = 0; i < leaving.size(); ++i) {
      if (i % 3 == 0) {
        leaving[i]->reset();
      } else {
        leaving[i]->take_what_arrived();
        leaving[i]->close();
      }
    }
    // Twelve more long syntheses, or the first piece of eight streams, would take several
    // times as long as one synthesis.
    const auto start = std::chrono::steady_clock::now();
    const auto head = half_closed.read_reply(std::string_view(route) == "/api/tts/stream", 300s);
    EXPECT_EQ(head.status, 200) << route;
    std::string last;
    if (std::string_view(route) == "/api/tts/stream") {
      for (std::string line; !(line = half_closed.read_body_line(300s)).empty();) last = line;
      EXPECT_EQ(last.find("{\"cancelled\":false,"), 0u) << last.substr(0, 80);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3 * one_synthesis) << route;
    EXPECT_EQ(holder.read_reply(false, 300s).status, 200) << route;
  }
}

// Answers live in memory of their own: once their clients are gone, the system has it back
// at once, not after the server has rested (the C library's heaps keep what is freed in
// them, and each blocking thread has its own), but for the last one freed, which the next
// answer takes over.
TEST(Server, AnswersGoBackToTheSystemAsSoonAsTheirClientsAreGone) {
  ServerLimits limits;
  limits.send_buffer_bytes = 16384;
  limits.write_timeout = 600s;  // no answer is cut off while the others are made, however slowly
  Runtime runtime{2, 8};
  const std::uint16_t port = start_server(runtime, limits);
  const std::string request = synthesis_request("/api/tts", 2000);
  auto stalled = clients_that_do_not_read(port, 12, request);
  // Each answer is made and held once its head has come (the server may take up the requests
  // in any order); one more, read whole, tells their size.
  for (auto& client : stalled) ASSERT_EQ(client->read_reply(true, 300s).status, 200);
  HttpConnection last(port);
  last.send(request);
  const std::size_t answer = last.read_reply(false, 300s).body.size();
  const auto answered = std::chrono::steady_clock::now();
  const std::uint64_t held = resident_size(0);
  stalled.clear();
  // The server's threads see the connections end when a busy machine lets them; it gives back
  // what it keeps only after resting for memory_trim_delay from the last synthesis, before
  // `answered`, so memory kept until then is not back within half of that.
  std::uint64_t freed = 0;
  EXPECT_TRUE(holds_within(
      [&] {
        freed = held - std::min(held, resident_size(0));
        return freed > 10 * answer;
      },
      memory_trim_delay / 2 - (std::chrono::steady_clock::now() - answered)))
      << "twelve answers of " << answer << " bytes gone, " << freed << " bytes given back";
}

// The last line of a stream, and whether its body ended properly (the last chunk came).
struct StreamEnd {
  std::string last_line;
  bool complete = false;
};

StreamEnd read_stream_to_its_end(HttpConnection& client) {
  StreamEnd end;
  try {
    EXPECT_EQ(client.read_reply(true, 60s).status, 200);
    for (std::string line; !(line = client.read_body_line(60s)).empty();) end.last_line = line;
    end.complete = true;
  } catch (const std::runtime_error&) {
  }
  return end;
}

// A stream's waits count what its client takes, as a whole answer's do: with the kernel's own
// buffers, which it grows to megabytes, a reader at about 1 MB/s sees a write of its stream
// finish only every second or so, far apart beyond the bound, while it acknowledges bytes all
// along; it gets every line and the done line. A client that stops reading is still cut off
// after the bound, without its done line.
TEST(Server, AStreamReadSteadilyIsNeverCutThoughItsWritesFinishFarApart) {
  ServerLimits limits;
  limits.write_timeout = 500ms;
  limits.line_send_timeout = 500ms;
  limits.stream_write_timeout = 500ms;
  Runtime runtime{2, 8};
  const std::uint16_t port = start_server(runtime, limits);
  const std::string stream = synthesis_request("/api/tts/stream", 3000, 100);
  HttpConnection steady(port);
  steady.send(stream);
  steady.throttle(65536, 64ms);
  const auto start = std::chrono::steady_clock::now();
  const StreamEnd end = read_stream_to_its_end(steady);
  EXPECT_TRUE(end.complete) << "the stream was cut off";
  EXPECT_EQ(end.last_line.find("{\"cancelled\":false,"), 0u) << end.last_line.substr(0, 80);
  EXPECT_GT(std::chrono::steady_clock::now() - start, 8 * limits.write_timeout) << "the reader was not slow";

  HttpConnection stopping(port);
  stopping.send(stream);
  ASSERT_EQ(stopping.read_reply(true, 60s).status, 200);
  ASSERT_FALSE(stopping.read_body_line(60s).empty());
  expect_cut_off_within(port, stopping, 10 * limits.write_timeout);
}

// A stream the server ends says so in its last line where the connection still carries it:
// a client that takes nothing for the line bound, and for a whole answer's write bound too,
// then reads again gets what was queued, then the stall line, then the body's proper end,
// for its connection waits longer; a client that never reads again is let go after that.
TEST(Server, AStreamEndedForItsStalledClientEndsWithAnErrorLine) {
  ServerLimits limits;
  limits.write_timeout = 200ms;
  limits.line_send_timeout = 200ms;
  limits.stream_write_timeout = 8s;
  limits.send_buffer_bytes = 16384;
  Runtime runtime{2, 8};
  const std::uint16_t port = start_server(runtime, limits);
  HttpConnection leaving(port, 16384);
  leaving.send(synthesis_request("/api/tts/stream", 3000, 50));
  HttpConnection pausing(port, 16384);
  pausing.send(synthesis_request("/api/tts/stream", 3000, 50));
  // Long enough for the lines to fill the channel and for the line bound to pass many times.
  std::this_thread::sleep_for(4s);
  const StreamEnd end = read_stream_to_its_end(pausing);
  EXPECT_TRUE(end.complete) << "the body did not end properly";
  EXPECT_TRUE(end.last_line ==
              "{\"message\":\"Máy chủ đã dừng luồng vì client không nhận dữ liệu nào trong 1 giây\","
              "\"type\":\"error\"}\n")
      << end.last_line.substr(0, 100);
  expect_cut_off_within(port, leaving, 4 * limits.stream_write_timeout);
}

// A client that takes nothing for the write bound is closed, and the log says so with what
// it means for one that reads slowly: the slowest reading the bound lets pass with a default
// receive buffer.
TEST(Server, ClosingAStalledClientIsLoggedWithTheSlowestReadingThatPasses) {
  auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
  spdlog::register_logger(std::make_shared<spdlog::logger>(std::string(own_log_target), lines));
  ServerLimits limits;
  limits.write_timeout = 500ms;
  limits.send_buffer_bytes = 16384;
  QuickServer server(limits);
  HttpConnection stalled(server.port, 4096);
  stalled.send(synthesis_request("/api/tts", 2000));
  holds_within([&] { return !lines->last_formatted().empty(); }, 60s);
  spdlog::drop(std::string(own_log_target));
  const auto logged = lines->last_formatted();
  ASSERT_EQ(logged.size(), 1u) << "the client was not closed";
  EXPECT_NE(logged[0].find("127.0.0.1:"), std::string::npos) << logged[0];
  EXPECT_NE(logged[0].find(": đóng kết nối vì client không nhận thêm byte nào trong 0.5 giây;"), std::string::npos)
      << logged[0];
  EXPECT_NE(logged[0].find("chậm hơn khoảng 262144 byte/giây"), std::string::npos) << logged[0];
}

// Health reads the facts kept from loading: it answers while a synthesis holds the engine,
// and still tells of a poisoned engine lock.
TEST(Server, HealthAnswersWithoutTheEngineLockAndTellsOfAPoisonedOne) {
  auto engine = ort::load_engine_from_files(test_models_dir() / "acoustic.onnx", test_models_dir() / "vocoder.onnx");
  ASSERT_TRUE(engine) << engine.error().text();
  ort::ModelInfo model = engine->info;
  auto state = std::shared_ptr<ServerState>(new ServerState{
      "models", std::nullopt, EngineLock(std::move(*engine)), std::move(model), 3000, 1.5f, AnswerBudget(1 << 20, 1s)});
  Runtime runtime(1, 2);
  const ServerContext context{state, &runtime.pool(), ServerLimits{}};
  auto answers = asio::co_spawn(
      runtime.io(),
      [&]() -> asio::awaitable<std::pair<Response, Response>> {
        EngineLease held = co_await state->engine.acquire();
        Request request;
        Response while_held = co_await handle_healthz(request, context);
        auto fail_holding = [lease = std::move(held)]() mutable -> int {
          EngineLease failing = std::move(lease);
          throw std::runtime_error("engine failed");
        };
        (void)co_await run_blocking(runtime.pool(), std::move(fail_holding));
        Response poisoned = co_await handle_healthz(request, context);
        co_return std::pair{std::move(while_held), std::move(poisoned)};
      },
      asio::use_future);
  ASSERT_EQ(answers.wait_for(10s), std::future_status::ready) << "health waited for the engine";
  const auto [healthy, poisoned] = answers.get();
  EXPECT_EQ(healthy.result_int(), 200);
  EXPECT_EQ(healthy.body().substr(0, 31), "{\"ok\":true,\"sample_rate\":24000,");
  EXPECT_EQ(poisoned.result_int(), 500);
  EXPECT_EQ(poisoned.body(), "engine lock");
}

TEST(EngineLockTest, AHolderThatFailsPoisonsTheLockForEveryLaterHolder) {
  auto engine = ort::load_engine_from_files(test_models_dir() / "acoustic.onnx", test_models_dir() / "vocoder.onnx");
  ASSERT_TRUE(engine) << engine.error().text();
  EngineLock lock(std::move(*engine));
  Runtime runtime(1, 2);
  auto outcome = asio::co_spawn(
                     runtime.io(),
                     [&]() -> asio::awaitable<std::pair<TaskOutcome<int>, bool>> {
                       EngineLease first = co_await lock.acquire();
                       const bool was_poisoned = first.poisoned();
                       auto fail_holding = [lease = std::move(first)]() mutable -> int {
                         EngineLease held = std::move(lease);
                         throw std::runtime_error("engine failed");
                       };
                       auto failed = co_await run_blocking(runtime.pool(), std::move(fail_holding));
                       EngineLease second = co_await lock.acquire();
                       co_return std::pair{std::move(failed), !was_poisoned && second.poisoned()};
                     },
                     asio::use_future)
                     .get();
  ASSERT_FALSE(outcome.first);
  EXPECT_NE(outcome.first.error().find("panicked with message \"engine failed\""), std::string::npos);
  EXPECT_TRUE(outcome.second);
}

}  // namespace
}  // namespace orvane::http
