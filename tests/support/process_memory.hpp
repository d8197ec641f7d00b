#pragma once
// The resident size of a process as Linux reports it, for tests that bound the memory a
// call may take: its peak (VmHWM) can be reset to the present size, then read again; and the
// page faults that bringing memory in took.

#include <cstdint>
#include <sys/types.h>

namespace orvane::testing {

// The process's present resident size (VmRSS), in bytes. A pid of 0 is this process.
std::uint64_t resident_size(pid_t pid);
// Resets the process's peak resident size to its present one and returns that, in bytes.
std::uint64_t reset_resident_peak(pid_t pid);
// The process's peak resident size since it started or since the last reset, in bytes.
std::uint64_t resident_peak(pid_t pid);

// The process's minor page faults so far: pages it touched for the first time since they
// were mapped. A pid of 0 is this process.
std::uint64_t minor_faults(pid_t pid);

// How far `run` raised this process's peak resident size, in bytes.
template <class F>
std::uint64_t resident_peak_rise(F&& run) {
  const std::uint64_t before = reset_resident_peak(0);
  run();
  const std::uint64_t after = resident_peak(0);
  return after > before ? after - before : 0;
}

}  // namespace orvane::testing
