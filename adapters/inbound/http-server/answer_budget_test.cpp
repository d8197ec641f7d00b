#include "adapters/inbound/http-server/answer_budget.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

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

}  // namespace
}  // namespace orvane::http
