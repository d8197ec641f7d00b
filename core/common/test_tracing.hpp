#pragma once
// A helper shared by the test programs (never by the system itself): a child process stopped at
// each system call of its first thread, so that a test can act at an exact point of a write (send
// a signal, remove a file) and see what follows.

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace orvane::testing {

// A traced child at a system call: as it enters (`returning` false) or as it returns, with the
// arguments it entered with.
struct SyscallStop {
  pid_t child = 0;
  bool returning = false;
  long number = -1;
  std::array<std::uint64_t, 6> args{};
  std::int64_t result = 0;
};

// Runs `work` in a child process that this one traces (`work` may replace the child by a program):
// each system call of the child's first thread stops as it enters and as it returns, and `at_stop`
// may act before the child goes on; the signals the child gets are passed on. Other threads of the
// child run freely. Gives the child's wait status, or none where this process may not trace it.
inline std::optional<int> wait_status_traced(const std::function<int()>& work,
                                             const std::function<void(const SyscallStop&)>& at_stop) {
  constexpr int untraceable = 99;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(untraceable);
    ::raise(SIGSTOP);
    ::_exit(work());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) return std::nullopt;
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  SyscallStop stop{.child = child};
  long signal_to_deliver = 0;
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, child, nullptr, signal_to_deliver);
    signal_to_deliver = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) || WIFSIGNALED(status)) return status;
    if (status >> 16 != 0) continue;  // an event (the program replacing the child), not a signal
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal_to_deliver = WSTOPSIG(status);  // a signal the child gets: passed on
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) continue;
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      stop.returning = false;
      stop.number = static_cast<long>(info.entry.nr);
      for (std::size_t i = 0; i < stop.args.size(); ++i) stop.args[i] = info.entry.args[i];
    } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
      stop.returning = true;
      stop.result = info.exit.rval;
    } else {
      continue;
    }
    at_stop(stop);
  }
}

// The text at `address` in a traced child.
inline std::string text_in(pid_t pid, std::uint64_t address) {
  char buffer[PATH_MAX] = {};
  const int memory = ::open(fmt::format("/proc/{}/mem", pid).c_str(), O_RDONLY | O_CLOEXEC);
  if (memory < 0) return {};
  const ssize_t got = ::pread(memory, buffer, sizeof buffer - 1, static_cast<off_t>(address));
  ::close(memory);
  return got > 0 ? std::string(buffer) : std::string();
}

// What an open descriptor of a process names.
inline std::filesystem::path descriptor_target(pid_t pid, std::uint64_t fd) {
  std::error_code ec;
  return std::filesystem::read_symlink(fmt::format("/proc/{}/fd/{}", pid, fd), ec);
}

}  // namespace orvane::testing
