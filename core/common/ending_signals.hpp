#pragma once
// The signals that end the program from outside: SIGHUP, SIGINT, SIGQUIT, SIGTERM, and SIGPIPE
// and SIGXFSZ. Once work is registered that must be done before the program ends (new files
// removed, files written in place put back, the terminal restored), whichever thread such a
// signal reaches hands it to one thread of its own; that thread runs the registered work and
// then takes the action the signal had: the default one, which ends the program, or a handler
// the program had set. A signal the program ignores stays ignored. The thread the signal reached
// waits meanwhile, so nothing it would do comes between the work and the end.

#include <array>
#include <csignal>
#include <span>

namespace orvane {

inline constexpr std::array<int, 6> ENDING_SIGNALS = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ};

// The set of the given signals. Async-signal-safe.
sigset_t signal_set(std::span<const int> signals);

// Work the signal thread does before a signal's action (`clean`), and after it when the program
// goes on (`resume`, when given: a handler that returned). It runs while the thread the signal
// reached waits, maybe inside the C library and holding its locks: it must not allocate memory,
// nor take a lock that a thread may hold without holding back the ending signals.
struct EndingCleanup {
  void (*clean)(int signal_number) = nullptr;
  void (*resume)(int signal_number) = nullptr;
};

// Registers the work once (by its `clean`), starting the signal thread the first time, and takes
// over every ending signal that the program does not ignore and that is not taken already: a
// handler the program set meanwhile becomes the action taken after the work. False when no
// thread can be started: the signals then keep their actions, without the work.
bool add_ending_cleanup(EndingCleanup cleanup);
void remove_ending_cleanup(EndingCleanup cleanup);

// Holds the ending signals back from the calling thread while it lives: a thread that holds
// what the work needs (a lock) is not stopped there by a signal it would hand over.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

}  // namespace orvane
