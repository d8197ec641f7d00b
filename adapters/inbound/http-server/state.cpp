/*
 * Hands the one engine to requests one at a time, and decides when a request may start a
 * synthesis. EngineLock keeps a queue of waiters. Coroutines wait through acquire and are resumed
 * on their own executor, while a thread already on the blocking pool waits through take_blocking.
 * Release hands the lock straight to the front waiter. An EngineLease releases when destroyed and
 * poisons the lock if it dies during unwinding. Turns are taken by polling: a request waits in
 * line for answer room (a stream first for a slot), then for the engine, all under one deadline.
 */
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

// The count of exceptions in flight now is the baseline. The destructor poisons only when more are
// in flight than this, so a lease made inside a catch block and destroyed normally does not
// poison.
EngineLease::EngineLease(EngineLock* lock) : lock_(lock), exceptions_at_hold_(std::uncaught_exceptions()) {}

// The baseline is taken afresh, so only an unwinding that begins after the move poisons, not one
// already under way. held_ is copied so that a lease that let go in release_while is not released
// again by its new owner.
EngineLease::EngineLease(EngineLease&& other) noexcept
    : lock_(std::exchange(other.lock_, nullptr)), held_(other.held_), exceptions_at_hold_(std::uncaught_exceptions()) {}

EngineLease::~EngineLease() {
  // A moved-from lease has a null lock and gives nothing back. A lease whose release_while
  // answered false no longer holds and gives nothing back either.
  if (lock_ != nullptr && held_) lock_->release(std::uncaught_exceptions() > exceptions_at_hold_);
}

bool EngineLease::poisoned() const {
  // Read under the lock's mutex, because release may set the flag from another thread at the same
  // moment.
  std::lock_guard guard(lock_->mutex_);
  return lock_->poisoned_;
}

ort::Engine& EngineLease::engine() const { return lock_->engine_; }

bool EngineLease::release_while(const std::function<bool()>& wait) {
  // Released without poison, since letting go here is no failure. The next waiter, if any, is
  // handed the lock before `wait` even runs.
  lock_->release(false);
  held_ = false;
  if (!wait()) return false;
  // Queues behind everyone who asked meanwhile, so this thread may block until they have all
  // released.
  lock_->take_blocking();
  held_ = true;
  return !poisoned();
}

EngineLock::EngineLock(ort::Engine engine) : engine_(std::move(engine)) {}

asio::awaitable<EngineLease> EngineLock::acquire() {
  // The handler is always posted to its executor, never called inline. The coroutine therefore
  // resumes there, not inside release on whatever thread let the lock go.
  co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
      [this](auto handler) {
        auto resume = [handler = std::move(handler)]() mutable {
          auto executor = asio::get_associated_executor(handler);
          asio::post(executor, std::move(handler));
        };
        std::unique_lock guard(mutex_);
        if (held_) {
          // While the lock is held the coroutine stays suspended in the queue. held_ stays true
          // until a release finds the queue empty.
          waiters_.push_back(std::move(resume));
          return;
        }
        held_ = true;
        guard.unlock();
        resume();
      },
      asio::use_awaitable);
  // Built only after resumption, when this caller already owns the lock: either it set held_
  // itself or release passed the lock on.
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
  // The promise turns the queued callback into something a plain thread can block on.
  std::promise<void> passed;
  std::future<void> taken = passed.get_future();
  {
    std::lock_guard guard(mutex_);
    if (!held_) {
      held_ = true;
      return;
    }
    // Capturing the local promise by reference relies on this function not returning until the
    // future is satisfied.
    waiters_.push_back([&passed] { passed.set_value(); });
  }
  taken.wait();
}

void EngineLock::release(bool poison) {
  std::unique_lock guard(mutex_);
  // Poison is only ever set, never cleared.
  if (poison) poisoned_ = true;
  if (waiters_.empty()) {
    held_ = false;
    return;
  }
  auto next = std::move(waiters_.front());
  waiters_.pop_front();
  // The front waiter is removed under the mutex but called after unlocking, so its callback never
  // runs with this mutex held.
  guard.unlock();
  next();  // the lock passes on without being free in between
}

void give_back_free_memory_when_idle(const ServerContext& context, const asio::any_io_executor& executor) {
  // Each end bumps the counter and remembers its value. If one synthesis ends at count 7 and
  // another ends three seconds later at 8, the first timer finds 8, not 7, and leaves the trim to
  // the second.
  const std::uint64_t ended = ++context.state->syntheses_ended;
  auto trim_when_idle = [](std::shared_ptr<ServerState> state, BlockingPool* pool,
                           std::uint64_t ended) -> asio::awaitable<void> {
    asio::steady_timer timer(co_await asio::this_coro::executor, memory_trim_delay);
    boost::system::error_code ec;
    // A timer error is ignored; the idle check below still decides.
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    // A synthesis that ended since, or one still running, leaves the trim to its own end.
    if (state->syntheses_ended == ended && state->engine.free()) {
      // The trim is submitted to the blocking pool, so the executor that ran the timer does not do
      // it.
      pool->submit([](std::uint64_t) {
        malloc_trim(0);
        give_back_kept_answer_memory();
      });
    }
  };
  // Detached: nothing awaits it. The coroutine keeps the state alive through its own copy of the
  // shared pointer.
  asio::co_spawn(executor, trim_when_idle(context.state, context.pool, ended), asio::detached);
}

StreamSlot::~StreamSlot() {
  if (slots_ != nullptr) slots_->give_back();
}

std::uint64_t StreamSlots::take_place() {
  std::lock_guard lock(mutex_);
  return line_.take_place();
}

std::optional<StreamSlot> StreamSlots::try_take(std::uint64_t place) {
  std::lock_guard lock(mutex_);
  // Being first in line keeps arrival order even when a slot is free. With bound 16 and 16 taken,
  // even the first in line is refused.
  if (!line_.first(place) || taken_ >= bound_) return std::nullopt;
  ++taken_;
  return StreamSlot(this);
}

void StreamSlots::stop_waiting(std::uint64_t place) {
  std::lock_guard lock(mutex_);
  line_.leave(place);
}

void StreamSlots::give_back() {
  std::lock_guard lock(mutex_);
  --taken_;
}

namespace {

using Clock = std::chrono::steady_clock;

// Waits, without a thread, until `ready` answers true, the client has gone, or the deadline
// has passed.
asio::awaitable<RoomWait> wait_until(const std::function<bool()>& ready, Clock::time_point deadline,
                                     const std::function<bool()>& client_gone) {
  // Room and slots come back as clients take their answers and streams end, which nothing
  // announces: asking again this often costs one lock and one comparison.
  constexpr std::chrono::milliseconds ask_again{50};
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (;;) {
    // The client is checked before readiness, so a gone client is reported even when room has
    // come.
    if (client_gone()) co_return RoomWait::client_gone;
    if (ready()) co_return RoomWait::room;
    const auto now = Clock::now();
    if (now >= deadline) co_return RoomWait::timed_out;
    // If the deadline is 20 ms away, the timer waits 20 ms, not 50, and the next pass answers
    // timed_out unless ready.
    timer.expires_at(std::min(now + ask_again, deadline));
    boost::system::error_code ec;
    // A timer error is ignored: the loop simply checks everything again.
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
}

asio::awaitable<SynthesisTurn> take_turn(const ServerContext& context, const std::function<bool()>& client_gone,
                                         Clock::time_point deadline) {
  ServerState& state = *context.state;
  const std::uint64_t place = state.answers.take_place();
  // Named, not temporaries in the co_await expressions: GCC 12 destroys such temporaries
  // twice.
  const std::function<bool()> room = [&] { return state.answers.has_room(place); };
  for (;;) {
    const RoomWait waited = co_await wait_until(room, deadline, client_gone);
    // Leaves the line whatever the outcome, so a request that timed out or lost its client does
    // not hold up those behind it.
    state.answers.stop_waiting(place);
    if (waited != RoomWait::room) co_return SynthesisTurn{std::nullopt, std::nullopt, waited};
    // The engine is asked for only once room was found.
    EngineLease lease = co_await state.engine.acquire();
    if (client_gone()) co_return SynthesisTurn{std::nullopt, std::nullopt, RoomWait::client_gone};
    // Room is checked again, without a place, because answers finished while waiting for the
    // engine may have used it. If there is none, the lease is released as it leaves scope, and the
    // wait repeats under the same deadline.
    if (state.answers.has_room()) co_return SynthesisTurn{std::move(lease), std::nullopt, RoomWait::room};
  }
}

}  // namespace

asio::awaitable<SynthesisTurn> take_synthesis_turn(const ServerContext& context, std::function<bool()> client_gone) {
  // One deadline, fixed here, bounds room and engine together.
  co_return co_await take_turn(context, client_gone, Clock::now() + context.limits.answer_room_wait);
}

asio::awaitable<SynthesisTurn> take_stream_turn(const ServerContext& context, std::function<bool()> client_gone) {
  StreamSlots& slots = context.state->streams;
  const auto deadline = Clock::now() + context.limits.answer_room_wait;
  const std::uint64_t place = slots.take_place();
  std::optional<StreamSlot> slot;
  const std::function<bool()> free_slot = [&] {
    // The predicate keeps the slot it takes, so the poll that succeeds is the one held; failed
    // tries leave it empty.
    slot = slots.try_take(place);
    return slot.has_value();
  };
  const RoomWait waited = co_await wait_until(free_slot, deadline, client_gone);
  slots.stop_waiting(place);
  if (waited != RoomWait::room) co_return SynthesisTurn{std::nullopt, std::nullopt, waited};
  // The same deadline is used, so time spent waiting for a slot comes out of the wait for room and
  // engine.
  SynthesisTurn turn = co_await take_turn(context, client_gone, deadline);
  // Without a lease, the slot stays in the local and is given back when the coroutine ends.
  if (turn.lease) turn.slot = std::move(slot);
  co_return turn;
}

}  // namespace orvane::http
