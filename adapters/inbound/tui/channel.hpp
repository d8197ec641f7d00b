#pragma once
// An unbounded first-in-first-out queue between threads: any number of senders, one receiver.
// A send never blocks. When the receiver is gone a send drops its message and says so; when
// every sender is gone the receiver still gets what is queued, then learns that nothing more
// will come.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace orvane::tui {

namespace channel_detail {

template <class T>
struct Shared {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<T> queue;
  std::size_t senders = 1;
  bool receiver_alive = true;
};

}  // namespace channel_detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
  Sender(const Sender& other) : shared_(other.shared_) {
    std::lock_guard lock(shared_->mutex);
    ++shared_->senders;
  }
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(shared_, other.shared_);
    return *this;
  }
  ~Sender() { release(); }

  // False (and the message dropped) when the receiver is gone.
  bool send(T message) const {
    {
      std::lock_guard lock(shared_->mutex);
      if (!shared_->receiver_alive) return false;
      shared_->queue.push_back(std::move(message));
    }
    shared_->arrived.notify_one();
    return true;
  }

 private:
  void release() {
    if (!shared_) return;
    bool last = false;
    {
      std::lock_guard lock(shared_->mutex);
      last = --shared_->senders == 0;
    }
    if (last) shared_->arrived.notify_all();
    shared_.reset();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    std::swap(shared_, other.shared_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->receiver_alive = false;
    shared_->queue.clear();
  }

  // The next message if one is waiting; never waits.
  std::optional<T> try_receive() {
    std::lock_guard lock(shared_->mutex);
    return take_front();
  }

  // Waits for the next message; none once every sender is gone and the queue is empty.
  std::optional<T> receive() {
    std::unique_lock lock(shared_->mutex);
    shared_->arrived.wait(lock, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
    return take_front();
  }

 private:
  std::optional<T> take_front() {
    if (shared_->queue.empty()) return std::nullopt;
    std::optional<T> message(std::move(shared_->queue.front()));
    shared_->queue.pop_front();
    return message;
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
struct Channel {
  Sender<T> sender;
  Receiver<T> receiver;
};

template <class T>
Channel<T> make_channel() {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  return {Sender<T>(shared), Receiver<T>(std::move(shared))};
}

}  // namespace orvane::tui
