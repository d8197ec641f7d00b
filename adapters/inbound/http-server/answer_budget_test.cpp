#include "adapters/inbound/http-server/answer_budget.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <string>
#include <thread>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "core/common/log_target.hpp"

namespace orvane::http {
namespace {

using namespace std::chrono_literals;

// Without sockets nothing can be closed to make room: a take waits until room is given back,
// gives up when its share is closed, or finds the budget still full at its deadline; an answer
// larger than the whole bound still passes alone, or it would wait for ever.
TEST(AnswerBudget, ATakeWaitsForRoomUntilItsShareClosesOrItsDeadline) {
  using Take = AnswerShare::Take;
  const auto in = [](auto wait) { return std::chrono::steady_clock::now() + wait; };
  AnswerBudget budget(100, 40ms);
  AnswerShare held(budget);
  ASSERT_EQ(held.take(60, in(1s)), Take::taken);

  AnswerShare waiting(budget);
  auto taken = std::async(std::launch::async, [&] { return waiting.take(50, in(60s)); });
  EXPECT_EQ(taken.wait_for(200ms), std::future_status::timeout);
  held.give_back(20);
  ASSERT_EQ(taken.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(taken.get(), Take::taken);

  AnswerShare closing(budget);
  auto refused = std::async(std::launch::async, [&] { return closing.take(50, in(60s)); });
  EXPECT_EQ(refused.wait_for(200ms), std::future_status::timeout);
  closing.close();
  ASSERT_EQ(refused.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(refused.get(), Take::closed);
  EXPECT_EQ(closing.take(1, in(1s)), Take::closed);

  AnswerShare late(budget);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(late.take(50, in(300ms)), Take::full);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);

  held.give_back(40);
  waiting.give_back(50);
  AnswerShare large(budget);
  EXPECT_EQ(large.take(1000, in(1s)), Take::taken);
}

// A TCP connection on 127.0.0.1 whose client never reads: the server's end is `server`.
struct StalledConnection {
  int client = -1;
  int server = -1;
  StalledConnection() {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), size);
    server = ::accept(listener, nullptr, nullptr);
    ::close(listener);
  }
  ~StalledConnection() {
    ::close(client);
    ::close(server);
  }
};

// A stalled connection is closed either by its writer, whose bound has passed, or by the
// budget, to make room; both may come at once, and the connection is logged once.
TEST(AnswerBudget, AStalledConnectionIsLoggedOnceWhoeverClosesItFirst) {
  auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
  spdlog::register_logger(std::make_shared<spdlog::logger>(std::string(own_log_target), lines));
  AnswerBudget budget(100, 20ms);
  StalledConnection first;
  StalledConnection second;
  AnswerShare cut_by_writer(budget);
  AnswerShare closed_by_budget(budget);
  cut_by_writer.hold(30);
  closed_by_budget.hold(100);
  {
    AnswerShare::Sending sending_first(cut_by_writer, first.server);
    AnswerShare::Sending sending_second(closed_by_budget, second.server);
    std::this_thread::sleep_for(50ms);  // both stalled for longer than the stall age
    EXPECT_TRUE(cut_by_writer.cut_off());  // its writer logs it
    EXPECT_FALSE(budget.has_room());       // the budget closes the other one and logs it
    EXPECT_FALSE(closed_by_budget.cut_off());
    EXPECT_FALSE(cut_by_writer.cut_off());
  }
  spdlog::drop(std::string(own_log_target));
  const auto logged = lines->last_formatted();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find(": đóng kết nối vì client không nhận thêm byte nào"), std::string::npos) << logged[0];
  char byte = 0;
  EXPECT_EQ(::recv(second.client, &byte, 1, 0), 0) << "the budget did not shut the connection down";
}

}  // namespace
}  // namespace orvane::http
