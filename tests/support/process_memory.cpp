#include "tests/support/process_memory.hpp"

#include <fstream>
#include <stdexcept>
#include <string>

namespace orvane::testing {
namespace {

// /proc/{pid} of the process, /proc/self for 0.
std::string proc_dir(pid_t pid) { return pid == 0 ? "/proc/self" : "/proc/" + std::to_string(pid); }

std::uint64_t status_bytes(pid_t pid, const std::string& field) {
  std::ifstream status(proc_dir(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  throw std::runtime_error("no " + field + " in " + proc_dir(pid) + "/status");
}

}  // namespace

std::uint64_t resident_size(pid_t pid) { return status_bytes(pid, "VmRSS"); }

std::uint64_t reset_resident_peak(pid_t pid) {
  std::ofstream clear(proc_dir(pid) + "/clear_refs");
  clear << "5";
  clear.close();
  if (!clear) throw std::runtime_error("cannot reset the peak resident size of " + proc_dir(pid));
  return status_bytes(pid, "VmHWM");
}

std::uint64_t resident_peak(pid_t pid) { return status_bytes(pid, "VmHWM"); }

}  // namespace orvane::testing
