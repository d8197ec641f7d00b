#include "adapters/inbound/http-server/state.hpp"

#include <malloc.h>

#include <exception>
#include <future>
#include <utility>

#include <boost/asio/async_result.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "adapters/inbound/http-server/answer_text.hpp"

namespace orvane::http {

namespace asio = boost::asio;

EngineLease::EngineLease(EngineLock* lock) : lock_(lock), exceptions_at_hold_(std::uncaught_exceptions()) {}

EngineLease::EngineLease(EngineLease&& other) noexcept
    : lock_(std::exchange(other.lock_, nullptr)), held_(other.held_), exceptions_at_hold_(std::uncaught_exceptions()) {}

EngineLease::~EngineLease() {
  if (lock_ != nullptr && held_) lock_->release(std::uncaught_exceptions() > exceptions_at_hold_);
}

bool EngineLease::poisoned() const {
  std::lock_guard guard(lock_->mutex_);
  return lock_->poisoned_;
}

ort::Engine& EngineLease::engine() const { return lock_->engine_; }

bool EngineLease::release_while(const std::function<bool()>& wait) {
  lock_->release(false);
  held_ = false;
  if (!wait()) return false;
  lock_->take_blocking();
  held_ = true;
  return !poisoned();
}

EngineLock::EngineLock(ort::Engine engine) : engine_(std::move(engine)) {}

asio::awaitable<EngineLease> EngineLock::acquire() {
  co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
      [this](auto handler) {
        auto resume = [handler = std::move(handler)]() mutable {
          auto executor = asio::get_associated_executor(handler);
          asio::post(executor, std::move(handler));
        };
        std::unique_lock guard(mutex_);
        if (held_) {
          waiters_.push_back(std::move(resume));
          return;
        }
        held_ = true;
        guard.unlock();
        resume();
      },
      asio::use_awaitable);
  co_return EngineLease(this);
}

bool EngineLock::free() {
  std::lock_guard guard(mutex_);
  return !held_;
}

bool EngineLock::poisoned() {
  std::lock_guard guard(mutex_);
  return poisoned_;
}

void EngineLock::take_blocking() {
  std::promise<void> passed;
  std::future<void> taken = passed.get_future();
  {
    std::lock_guard guard(mutex_);
    if (!held_) {
      held_ = true;
      return;
    }
    waiters_.push_back([&passed] { passed.set_value(); });
  }
  taken.wait();
}

void EngineLock::release(bool poison) {
  std::unique_lock guard(mutex_);
  if (poison) poisoned_ = true;
  if (waiters_.empty()) {
    held_ = false;
    return;
  }
  auto next = std::move(waiters_.front());
  waiters_.pop_front();
  guard.unlock();
  next();  // the lock passes on without being free in between
}

void give_back_free_memory_when_idle(const ServerContext& context, const asio::any_io_executor& executor) {
  const std::uint64_t ended = ++context.state->syntheses_ended;
  auto trim_when_idle = [](std::shared_ptr<ServerState> state, BlockingPool* pool,
                           std::uint64_t ended) -> asio::awaitable<void> {
    asio::steady_timer timer(co_await asio::this_coro::executor, memory_trim_delay);
    boost::system::error_code ec;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    // A synthesis that ended since, or one still running, leaves the trim to its own end.
    if (state->syntheses_ended == ended && state->engine.free()) {
      pool->submit([](std::uint64_t) {
        malloc_trim(0);
        give_back_kept_answer_memory();
      });
    }
  };
  asio::co_spawn(executor, trim_when_idle(context.state, context.pool, ended), asio::detached);
}

asio::awaitable<RoomWait> wait_for_answer_room(AnswerBudget& budget, std::uint64_t place,
                                               std::chrono::steady_clock::time_point deadline,
                                               std::function<bool()> client_gone) {
  // Room comes back as clients take their answers, which the budget does not announce: asking
  // again this often costs one lock and one comparison.
  constexpr std::chrono::milliseconds ask_again{50};
  asio::steady_timer timer(co_await asio::this_coro::executor);
  RoomWait outcome = RoomWait::room;
  for (;;) {
    if (client_gone()) {
      outcome = RoomWait::client_gone;
      break;
    }
    if (budget.has_room(place)) break;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      outcome = RoomWait::timed_out;
      break;
    }
    timer.expires_at(std::min(now + ask_again, deadline));
    boost::system::error_code ec;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  budget.stop_waiting(place);
  co_return outcome;
}

asio::awaitable<SynthesisTurn> take_synthesis_turn(const ServerContext& context, std::function<bool()> client_gone) {
  ServerState& state = *context.state;
  const auto deadline = std::chrono::steady_clock::now() + context.limits.answer_room_wait;
  const std::uint64_t place = state.answers.take_place();
  for (;;) {
    const RoomWait waited = co_await wait_for_answer_room(state.answers, place, deadline, client_gone);
    if (waited != RoomWait::room) co_return SynthesisTurn{std::nullopt, waited};
    EngineLease lease = co_await state.engine.acquire();
    if (client_gone()) co_return SynthesisTurn{std::nullopt, RoomWait::client_gone};
    if (state.answers.has_room()) co_return SynthesisTurn{std::move(lease), RoomWait::room};
  }
}

}  // namespace orvane::http
