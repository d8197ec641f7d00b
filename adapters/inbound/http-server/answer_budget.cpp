/*
 * Counts the bytes of answers waiting for their clients under one budget-wide mutex and bound.
 * Each AnswerShare registers itself in the budget's list on construction and leaves it on
 * destruction. A take checks the budget's total against the bound; when it would pass,
 * close_stalled reads each sending socket's unacknowledged queue, treats any change as progress,
 * and shuts down the sockets stalled longest. Waiting takes sleep on one condition variable, woken
 * by give_back, close and share destruction, and also wake after look_again, because stall ages
 * change without any call. Sending ties a socket to a share only while an answer is written.
 */
#include "adapters/inbound/http-server/answer_budget.hpp"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

#include <utility>  // before Asio, whose awaitable.hpp uses std::exchange
#include <boost/asio/ip/tcp.hpp>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/common/log_target.hpp"

namespace orvane::http {

// SIOCOUTQ is Linux's count of bytes still in the send queue, sent or not, that the peer has not
// acknowledged; a failed ioctl, such as on a descriptor that is not a socket, gives -1.
int unacknowledged_bytes(int socket) {
  int queued = 0;
  return ::ioctl(socket, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

namespace {

// "address:port" of the socket's peer, or "client" once the connection has none.
std::string peer_text(int socket) {
  boost::asio::ip::tcp::endpoint peer;
  // getpeername fills the endpoint's own storage and reports the length it used; resizing to it
  // lets Asio tell an IPv4 peer from an IPv6 one when printing.
  socklen_t size = static_cast<socklen_t>(peer.capacity());
  if (::getpeername(socket, peer.data(), &size) != 0) return "client";
  peer.resize(size);
  std::ostringstream text;
  text << peer;  // Asio writes an IPv6 address in brackets
  return text.str();
}

}  // namespace

void log_stalled_client(int socket, std::chrono::milliseconds bound) {
  const auto log = spdlog::get(std::string(own_log_target));
  if (!log) return;
  // With a 30 s bound, the log reports 128 KiB (131072 >> 10) and 131072 / 30 ≈ 4369 bytes per
  // second as the slowest reading that passes.
  const double seconds = std::chrono::duration<double>(bound).count();
  log->info(
      "{}: đóng kết nối vì client không nhận thêm byte nào trong {} giây; hệ thống của client chỉ báo đã nhận khi "
      "bộ đệm nhận của nó vơi đi gần hết ({} KiB theo mặc định của Linux), nên client đọc chậm hơn khoảng {} "
      "byte/giây cũng bị coi là đã ngừng đọc",
      peer_text(socket), seconds, default_client_receive_buffer >> 10,
      static_cast<std::uint64_t>(static_cast<double>(default_client_receive_buffer) / seconds));
}

AnswerBudget::AnswerBudget(std::size_t bound, std::chrono::milliseconds stall_age)
    : bound_(bound), stall_age_(stall_age) {}

bool AnswerBudget::has_room() {
  std::lock_guard lock(mutex_);
  // The excess asked for is one byte past the bound, so that closing it brings the total under the
  // bound: with 120 held and a bound of 100, shares holding at least 21 bytes are closed, leaving
  // 99.
  if (held_ < bound_) return true;
  close_stalled(held_ - bound_ + 1, Clock::now());
  return false;
}

std::uint64_t AnswerBudget::take_place() {
  std::lock_guard lock(mutex_);
  return line_.take_place();
}

// Joins the line before anything else; only the head reaches the bound check, and it stays in line
// even after finding room, until stop_waiting removes its place.
bool AnswerBudget::has_room(std::uint64_t place) {
  {
    std::lock_guard lock(mutex_);
    if (!line_.first(place)) return false;
  }
  return has_room();
}

void AnswerBudget::stop_waiting(std::uint64_t place) {
  std::lock_guard lock(mutex_);
  line_.leave(place);
}

std::chrono::milliseconds AnswerBudget::look_again() const {
  // A quarter of the stall age, but at least 10 ms: a 40 ms stall age gives 10 ms, and so does 20
  // ms, whose quarter of 5 ms is raised.
  return std::max(stall_age_ / 4, std::chrono::milliseconds(10));
}

void AnswerBudget::close_stalled(std::size_t excess, Clock::time_point now) {
  // However many callers find no room, the sockets are read at most once per half look_again: a 30
  // s stall age gives look_again 7500 ms, so at most one look every 3750 ms.
  if (now - last_look_ < look_again() / 2) return;
  last_look_ = now;
  std::size_t closing = 0;
  std::vector<AnswerShare*> stalled;
  for (AnswerShare* share : shares_) {
    // Shares holding nothing are never closed to make room; shares already shut down count toward
    // the excess, since their bytes leave when their connections end.
    if (share->bytes_ == 0) continue;
    if (share->shut_down_) {  // its bytes go as soon as its connection has ended
      closing += share->bytes_;
      continue;
    }
    if (share->socket_ < 0) continue;  // not being sent yet
    share->look_for_progress(now);
    if (now - share->stalled_since_ >= stall_age_) stalled.push_back(share);
  }
  // Oldest stall first, so the clients that have taken nothing for longest are closed before any
  // others.
  std::ranges::sort(stalled, [](const AnswerShare* a, const AnswerShare* b) {
    return a->stalled_since_ < b->stalled_since_;
  });
  for (AnswerShare* share : stalled) {
    // Bytes of connections already closing count as well, so one call closes only as many
    // connections as the excess needs.
    if (closing >= excess) break;
    // The write that waits on it fails at once; the connection then ends and its answer goes.
    log_stalled_client(share->socket_, stall_age_);
    ::shutdown(share->socket_, SHUT_RDWR);
    // Marks the share so that a later cut_off by its writer returns false and the connection is
    // not logged a second time.
    share->shut_down_ = true;
    closing += share->bytes_;
  }
}

AnswerShare::AnswerShare(AnswerBudget& budget) : budget_(budget) {
  std::lock_guard lock(budget_.mutex_);
  budget_.shares_.push_back(this);
}

AnswerShare::~AnswerShare() {
  {
    std::lock_guard lock(budget_.mutex_);
    // Whatever the share still holds leaves the total here, so dropping a share without give_back
    // still frees its room.
    budget_.held_ -= bytes_;
    std::erase(budget_.shares_, this);
  }
  budget_.room_.notify_all();
}

AnswerShare::Take AnswerShare::take_locked(std::size_t bytes) {
  if (closed_) return Take::closed;
  // The `held_ != 0` test lets one answer larger than the whole bound pass when nothing else is
  // held. Bound 100: holding 0, a take of 1000 is taken; holding 60, a take of 50 reaches 110,
  // asks close_stalled for 10 bytes, and reports full.
  if (budget_.held_ != 0 && budget_.held_ + bytes > budget_.bound_) {
    budget_.close_stalled(budget_.held_ + bytes - budget_.bound_, AnswerBudget::Clock::now());
    return Take::full;
  }
  hold_locked(bytes);
  return Take::taken;
}

void AnswerShare::hold_locked(std::size_t bytes) {
  // An answer that had nothing left to send starts its stall clock now.
  if (bytes_ == 0) stalled_since_ = AnswerBudget::Clock::now();
  bytes_ += bytes;
  budget_.held_ += bytes;
}

AnswerShare::Take AnswerShare::try_take(std::size_t bytes) {
  std::lock_guard lock(budget_.mutex_);
  return take_locked(bytes);
}

AnswerShare::Take AnswerShare::take(std::size_t bytes, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(budget_.mutex_);
  for (;;) {
    const Take took = take_locked(bytes);
    const auto now = AnswerBudget::Clock::now();
    // Taken and closed return at once; full returns only at the deadline. The wait releases the
    // mutex and lasts look_again or the time left, whichever is shorter.
    if (took != Take::full || now >= deadline) return took;
    // Stall ages and socket queues change without a call here: look at them again after a
    // while.
    budget_.room_.wait_for(lock, std::min<AnswerBudget::Clock::duration>(budget_.look_again(), deadline - now));
  }
}

void AnswerShare::hold(std::size_t bytes) {
  std::lock_guard lock(budget_.mutex_);
  hold_locked(bytes);
}

void AnswerShare::give_back(std::size_t bytes) {
  {
    std::lock_guard lock(budget_.mutex_);
    // The amount is clamped to what this share holds, so giving back too much cannot underflow
    // either count.
    bytes = std::min(bytes, bytes_);
    bytes_ -= bytes;
    budget_.held_ -= bytes;
  }
  budget_.room_.notify_all();
}

void AnswerShare::close() {
  {
    std::lock_guard lock(budget_.mutex_);
    // Waiting takes are woken after the lock is released, and see closed_ on their next
    // take_locked.
    closed_ = true;
  }
  budget_.room_.notify_all();
}

void AnswerShare::note_progress() {
  std::lock_guard lock(budget_.mutex_);
  // Resets the stall clock and records the current queue, so the next look compares against what
  // remains after this progress.
  stalled_since_ = AnswerBudget::Clock::now();
  if (socket_ >= 0) unacknowledged_ = unacknowledged_bytes(socket_);
}

bool AnswerShare::cut_off() {
  std::lock_guard lock(budget_.mutex_);
  // std::exchange returns the flag's old value: only the first of cut_off and the budget's
  // shutdown sees it false, and only that one logs the connection.
  return !std::exchange(shut_down_, true);
}

void AnswerShare::look_for_progress(AnswerBudget::Clock::time_point now) {
  const int queued = unacknowledged_bytes(socket_);
  // Any change in the queue counts as progress; a socket whose queue stays unknown (-1 both times)
  // keeps its stall clock running.
  if (queued == unacknowledged_) return;
  unacknowledged_ = queued;
  stalled_since_ = now;
}

AnswerShare::Sending::Sending(AnswerShare& share, int socket) : share_(share) {
  std::lock_guard lock(share_.budget_.mutex_);
  // From now on close_stalled reads this socket; the queue recorded here is the baseline for the
  // first change it sees, and the destructor's -1 makes it skip the share again.
  share_.socket_ = socket;
  share_.unacknowledged_ = unacknowledged_bytes(socket);
}

AnswerShare::Sending::~Sending() {
  std::lock_guard lock(share_.budget_.mutex_);
  share_.socket_ = -1;
}

}  // namespace orvane::http
