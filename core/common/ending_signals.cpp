#include "core/common/ending_signals.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>
#include <system_error>
#include <thread>

namespace orvane {

namespace {

using Work = void (*)(int);

// Registered work, in slots; written under `registry_mutex`, read by the signal thread without it.
constexpr std::size_t WORK_SLOTS = 4;
std::array<std::atomic<Work>, WORK_SLOTS> cleans{};
std::array<std::atomic<Work>, WORK_SLOTS> resumes{};
std::mutex registry_mutex;

// The process whose signal thread takes the signals (none before the first start, and none in a
// child of fork, which has no such thread), and that thread.
std::atomic<pid_t> taking_process{0};
std::atomic<pid_t> signal_thread{0};
// How many signals' actions have returned; a thread that handed a signal over waits for the next.
std::atomic<unsigned> actions_returned{0};
// The action each signal had before it was taken over, in the order of ENDING_SIGNALS.
std::array<struct sigaction, ENDING_SIGNALS.size()> actions_before{};

std::size_t index_of(int signal_number) {
  std::size_t i = 0;
  while (i + 1 < ENDING_SIGNALS.size() && ENDING_SIGNALS[i] != signal_number) ++i;
  return i;
}

sigset_t ending_set() { return signal_set(ENDING_SIGNALS); }

bool is_ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

void hand_over(int signal_number);

bool is_hand_over(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == hand_over;
}

// The handler on every thread. Async-signal-safe: it hands the signal to the signal thread and
// waits until its action has been taken, which mostly ends the program.
void hand_over(int signal_number) {
  const int saved_errno = errno;
  const pid_t process = ::getpid();
  const unsigned returned = actions_returned.load();
  if (taking_process.load() == process && ::syscall(SYS_tgkill, process, signal_thread.load(), signal_number) == 0) {
    const timespec pause{0, 1'000'000};
    while (actions_returned.load() == returned) ::nanosleep(&pause, nullptr);
  } else {
    // No thread takes it in this process: the action from before, as soon as this handler
    // returns (the signal is held back until then).
    ::sigaction(signal_number, &actions_before[index_of(signal_number)], nullptr);
    ::raise(signal_number);
  }
  errno = saved_errno;
}

// On the signal thread, which holds every ending signal back: the work, then the signal's action
// (the program's own when it set one after the takeover), taken here.
void take(int signal_number) {
  struct sigaction current {};
  ::sigaction(signal_number, nullptr, &current);
  const struct sigaction action = is_hand_over(current) ? actions_before[index_of(signal_number)] : current;
  if (!is_ignored(action)) {
    std::array<Work, WORK_SLOTS> to_resume{};
    for (std::size_t i = 0; i < WORK_SLOTS; ++i) {
      const Work clean = cleans[i].load();
      if (clean == nullptr) continue;
      to_resume[i] = resumes[i].load();
      clean(signal_number);
    }
    const sigset_t one = signal_set({&signal_number, 1});
    ::sigaction(signal_number, &action, nullptr);
    ::raise(signal_number);
    // Let through, the signal takes its action now: the default one ends the program here.
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::pthread_sigmask(SIG_BLOCK, &one, nullptr);
    ::sigaction(signal_number, &current, nullptr);
    for (Work resume : to_resume) {
      if (resume != nullptr) resume(signal_number);
    }
  }
  actions_returned.fetch_add(1);
}

[[noreturn]] void take_signals() {
  ::pthread_setname_np(::pthread_self(), "orvane-signals");
  signal_thread.store(static_cast<pid_t>(::syscall(SYS_gettid)));
  const sigset_t ending = ending_set();
  for (;;) {
    const int signal_number = ::sigwaitinfo(&ending, nullptr);
    if (signal_number > 0) take(signal_number);
  }
}

// Under `registry_mutex`: the signal thread of this process, started when there is none.
bool start_taking() {
  const pid_t process = ::getpid();
  if (taking_process.load() == process) return true;
  signal_thread.store(0);
  try {
    // The thread starts with the signals held back, as it must always hold them.
    const EndingSignalsHeld held;
    std::thread(take_signals).detach();
  } catch (const std::system_error&) {
    return false;
  }
  while (signal_thread.load() == 0) std::this_thread::yield();
  taking_process.store(process);
  return true;
}

// Under `registry_mutex`: every ending signal not ignored goes to `hand_over`, its action kept.
void take_over() {
  struct sigaction handler {};
  handler.sa_handler = hand_over;
  handler.sa_flags = SA_RESTART;
  handler.sa_mask = ending_set();
  for (std::size_t i = 0; i < ENDING_SIGNALS.size(); ++i) {
    struct sigaction current {};
    if (::sigaction(ENDING_SIGNALS[i], nullptr, &current) != 0 || is_hand_over(current) || is_ignored(current))
      continue;
    actions_before[i] = current;
    ::sigaction(ENDING_SIGNALS[i], &handler, nullptr);
  }
}

}  // namespace

sigset_t signal_set(std::span<const int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : signals) sigaddset(&set, signal_number);
  return set;
}

bool add_ending_cleanup(EndingCleanup cleanup) {
  std::lock_guard lock(registry_mutex);
  if (!start_taking()) return false;
  bool registered = false;
  for (const auto& clean : cleans) registered = registered || clean.load() == cleanup.clean;
  for (std::size_t i = 0; i < WORK_SLOTS && !registered; ++i) {
    if (cleans[i].load() != nullptr) continue;
    resumes[i].store(cleanup.resume);
    cleans[i].store(cleanup.clean);
    registered = true;
  }
  if (!registered) return false;
  take_over();
  return true;
}

void remove_ending_cleanup(EndingCleanup cleanup) {
  std::lock_guard lock(registry_mutex);
  for (auto& clean : cleans) {
    if (clean.load() == cleanup.clean) clean.store(nullptr);
  }
}

EndingSignalsHeld::EndingSignalsHeld() {
  const sigset_t ending = ending_set();
  ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace orvane
