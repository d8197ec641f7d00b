#include "adapters/inbound/http-server/answer_budget.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace orvane::http {
namespace {

using namespace std::chrono_literals;

// Without sockets nothing can be closed to make room: a take waits until room is given back,
// or gives up when its share is closed; an answer larger than the whole bound still passes
// alone, or it would wait for ever.
TEST(AnswerBudget, ATakeWaitsForRoomOrForItsShareToClose) {
  AnswerBudget budget(100, 40ms);
  AnswerShare held(budget);
  ASSERT_TRUE(held.take(60));

  AnswerShare waiting(budget);
  auto taken = std::async(std::launch::async, [&] { return waiting.take(50); });
  EXPECT_EQ(taken.wait_for(200ms), std::future_status::timeout);
  held.give_back(20);
  ASSERT_EQ(taken.wait_for(2s), std::future_status::ready);
  EXPECT_TRUE(taken.get());

  AnswerShare closing(budget);
  auto refused = std::async(std::launch::async, [&] { return closing.take(50); });
  EXPECT_EQ(refused.wait_for(200ms), std::future_status::timeout);
  closing.close();
  ASSERT_EQ(refused.wait_for(2s), std::future_status::ready);
  EXPECT_FALSE(refused.get());
  EXPECT_FALSE(closing.take(1));

  held.give_back(40);
  waiting.give_back(50);
  AnswerShare large(budget);
  EXPECT_TRUE(large.take(1000));
}

}  // namespace
}  // namespace orvane::http
