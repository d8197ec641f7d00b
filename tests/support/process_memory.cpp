/*
 * Reads a process's memory figures from Linux /proc. The sizes come from the kB fields of its
 * status file, turned into bytes. The peak is reset by writing to clear_refs, and minor faults are
 * parsed from the stat line. Every call opens the file afresh.
 */
#include "tests/support/process_memory.hpp"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

namespace orvane::testing {
namespace {

// /proc/{pid} of the process, /proc/self for 0.
std::string proc_dir(pid_t pid) { return pid == 0 ? "/proc/self" : "/proc/" + std::to_string(pid); }

std::uint64_t status_bytes(pid_t pid, const std::string& field) {
  std::ifstream status(proc_dir(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // For a line like "VmRSS:   1234 kB", stoull skips the blanks and stops at " kB", giving 1234
    // * 1024 = 1263616 bytes.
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
  // Checked after close, so a failed write is caught too.
  if (!clear) throw std::runtime_error("cannot reset the peak resident size of " + proc_dir(pid));
  return status_bytes(pid, "VmHWM");
}

std::uint64_t resident_peak(pid_t pid) { return status_bytes(pid, "VmHWM"); }

std::uint64_t minor_faults(pid_t pid) {
  // /proc/{pid}/stat: the command in parentheses, then the state and the fields after it;
  // minflt is the tenth field of the line.
  std::ifstream stat(proc_dir(pid) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The last ')' is used because the command itself may hold one; the +2 skips ") " so the stream
  // starts at field 3.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string skipped;
  // Skips fields 3 to 9, leaving field 10 as the next to read.
  for (int field = 3; field < 10; ++field) fields >> skipped;
  std::uint64_t faults = 0;
  if (!(fields >> faults)) throw std::runtime_error("no minor faults in " + proc_dir(pid) + "/stat");
  return faults;
}

}  // namespace orvane::testing
