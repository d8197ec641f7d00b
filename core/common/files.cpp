#include "core/common/files.hpp"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "core/common/unicode.hpp"

namespace orvane {

namespace fs = std::filesystem;

namespace {

// Symbolic links followed before giving up, as the kernel does (ELOOP).
constexpr int MAX_LINK_HOPS = 40;

constexpr std::string_view TEMPORARY_PREFIX = ".orvane-";
constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";

std::string temporary_name(unsigned counter) {
  return fmt::format("{}{}-{}{}", TEMPORARY_PREFIX, ::getpid(), counter, TEMPORARY_SUFFIX);
}

// The process that made a temporary of that name, if the name is one.
std::optional<pid_t> temporary_owner(std::string_view name) {
  if (!name.starts_with(TEMPORARY_PREFIX) || !name.ends_with(TEMPORARY_SUFFIX)) return std::nullopt;
  name.remove_prefix(TEMPORARY_PREFIX.size());
  name.remove_suffix(TEMPORARY_SUFFIX.size());
  const auto dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto all_digits = [](std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!all_digits(name.substr(0, dash)) || !all_digits(name.substr(dash + 1))) return std::nullopt;
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + dash, pid);
  if (ec != std::errc() || pid <= 0) return std::nullopt;
  return pid;
}

struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now, so that a failure to close can be reported.
  int close() {
    int result = ::close(fd);
    fd = -1;
    return result;
  }
};

Result<std::vector<std::uint8_t>> read_bounded(const fs::path& path, std::optional<std::uint64_t> max_bytes) {
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return fail(os_error_text(errno));
  struct stat info {};
  const bool sized = ::fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode);
  const std::uint64_t size = sized ? static_cast<std::uint64_t>(info.st_size) : 0;
  // A regular file may still grow while it is read, and some (under /proc) report no size.
  const std::uint64_t limit = max_bytes.value_or(std::max(size, MAX_UNSIZED_READ_BYTES));
  auto too_large = [&] { return fail(fmt::format("{} (more than {} bytes)", os_error_text(EFBIG), limit)); };
  if (size > limit) return too_large();
  std::vector<std::uint8_t> data;
  std::array<std::uint8_t, 65536> chunk;
  try {
    data.reserve(static_cast<std::size_t>(size));
    for (;;) {
      ssize_t got = ::read(file.fd, chunk.data(), chunk.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        return fail(os_error_text(errno));
      }
      if (got == 0) break;
      if (static_cast<std::uint64_t>(got) > limit - data.size()) return too_large();
      if (data.capacity() - data.size() < static_cast<std::size_t>(got)) {
        // Grow by doubling, but never far past the limit.
        data.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max<std::uint64_t>(data.capacity() * 2, chunk.size()), limit)));
      }
      data.insert(data.end(), chunk.begin(), chunk.begin() + got);
    }
  } catch (const std::bad_alloc&) {
    return fail(os_error_text(ENOMEM));
  } catch (const std::length_error&) {
    return fail(os_error_text(ENOMEM));
  }
  return data;
}

// The path that the symbolic links at `path` end at; it may not exist (a dangling link).
Result<fs::path> follow_links(fs::path path) {
  for (int hops = 0; hops < MAX_LINK_HOPS; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::error_code ec;
    fs::path target = fs::read_symlink(path, ec);
    if (ec) return fail(os_error_text(ec.value()));
    path = target.is_absolute() ? std::move(target) : path.parent_path() / target;
  }
  return fail(os_error_text(ELOOP));
}

Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    done += static_cast<std::size_t>(wrote);
  }
  return {};
}

// Opens what the path names (without creating it) and writes the bytes into it. A regular
// file is emptied first and flushed after; a pipe or a device just takes the bytes.
Result<void> write_in_place(const fs::path& path, std::span<const std::uint8_t> bytes, bool regular) {
  FileDescriptor file{::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (regular ? O_TRUNC : 0))};
  if (file.fd < 0) return fail(os_error_text(errno));
  if (auto written = write_all(file.fd, bytes); !written) return written;
  if (regular && ::fsync(file.fd) != 0) return fail(os_error_text(errno));
  if (file.close() != 0) return fail(os_error_text(errno));
  return {};
}

// The signals that end the program and on which the new files are removed first.
constexpr std::array<int, 6> CLEANUP_SIGNALS = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ};
// New files that a signal can remove, at once; a further one is written without that care.
constexpr std::size_t TEMPORARY_SLOTS = 16;

// A new file's path where the signal handler can read it: taken, filled, then ready.
enum SlotState : int { SLOT_FREE, SLOT_FILLING, SLOT_READY };
struct TemporarySlot {
  std::atomic<int> state{SLOT_FREE};
  std::array<char, PATH_MAX> path{};
};
static_assert(std::atomic<int>::is_always_lock_free);

std::array<TemporarySlot, TEMPORARY_SLOTS> temporary_slots;
// The actions the handler replaced, and which of them it replaced; changed under the mutex.
std::array<struct sigaction, CLEANUP_SIGNALS.size()> actions_before{};
std::array<bool, CLEANUP_SIGNALS.size()> cleanup_installed{};
std::mutex cleanup_mutex;
std::size_t slots_in_use = 0;

// Async-signal-safe: removes the new files, then lets the signal take the action it had.
void remove_temporaries_on_signal(int signal_number) {
  const int saved_errno = errno;
  for (const TemporarySlot& slot : temporary_slots) {
    if (slot.state.load(std::memory_order_acquire) == SLOT_READY) ::unlink(slot.path.data());
  }
  for (std::size_t i = 0; i < CLEANUP_SIGNALS.size(); ++i) {
    if (CLEANUP_SIGNALS[i] == signal_number) ::sigaction(signal_number, &actions_before[i], nullptr);
  }
  // The signal is blocked while this handler runs: raised again, it reaches that action as
  // soon as the handler returns.
  ::raise(signal_number);
  errno = saved_errno;
}

bool is_cleanup_handler(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == remove_temporaries_on_signal;
}

// Under the mutex, when the first new file is registered. Ignored signals stay ignored.
void install_cleanup() {
  struct sigaction handler {};
  handler.sa_handler = remove_temporaries_on_signal;
  handler.sa_flags = SA_RESTART;
  sigemptyset(&handler.sa_mask);
  for (int signal_number : CLEANUP_SIGNALS) sigaddset(&handler.sa_mask, signal_number);
  for (std::size_t i = 0; i < CLEANUP_SIGNALS.size(); ++i) {
    struct sigaction current {};
    cleanup_installed[i] = false;
    if (::sigaction(CLEANUP_SIGNALS[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
    // Put back by someone who had saved it: the action from before is still the one kept.
    if (is_cleanup_handler(current)) {
      cleanup_installed[i] = true;
      continue;
    }
    actions_before[i] = current;
    cleanup_installed[i] = ::sigaction(CLEANUP_SIGNALS[i], &handler, nullptr) == 0;
  }
}

// Under the mutex, when the last new file is gone: the actions are those from before, unless
// the program has set others meanwhile.
void remove_cleanup() {
  for (std::size_t i = 0; i < CLEANUP_SIGNALS.size(); ++i) {
    struct sigaction current {};
    if (!cleanup_installed[i] || ::sigaction(CLEANUP_SIGNALS[i], nullptr, &current) != 0) continue;
    if (is_cleanup_handler(current)) ::sigaction(CLEANUP_SIGNALS[i], &actions_before[i], nullptr);
    cleanup_installed[i] = false;
  }
}

// Puts the path where a signal finds it; null when every slot is taken or the path is too long.
TemporarySlot* register_temporary(const fs::path& path) {
  const std::string& name = path.native();
  if (name.size() >= PATH_MAX) return nullptr;
  for (TemporarySlot& slot : temporary_slots) {
    int expected = SLOT_FREE;
    if (!slot.state.compare_exchange_strong(expected, SLOT_FILLING)) continue;
    std::memcpy(slot.path.data(), name.c_str(), name.size() + 1);
    {
      std::lock_guard lock(cleanup_mutex);
      if (slots_in_use++ == 0) install_cleanup();
    }
    slot.state.store(SLOT_READY, std::memory_order_release);
    return &slot;
  }
  return nullptr;
}

void release_temporary(TemporarySlot* slot) {
  if (slot == nullptr) return;
  slot->state.store(SLOT_FREE, std::memory_order_release);
  std::lock_guard lock(cleanup_mutex);
  if (--slots_in_use == 0) remove_cleanup();
}

// Holds the cleanup signals back from the calling thread while a new file is made and
// registered, so that none comes between the two.
struct CleanupSignalsHeld {
  sigset_t before{};
  CleanupSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : CLEANUP_SIGNALS) sigaddset(&held, signal_number);
    ::pthread_sigmask(SIG_BLOCK, &held, &before);
  }
  ~CleanupSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before, nullptr); }
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;
};

// A new file beside a target, removed when dropped unless it was renamed into place.
struct Temporary {
  fs::path path;
  int fd = -1;
  TemporarySlot* slot = nullptr;
  bool renamed = false;

  Temporary() = default;
  Temporary(Temporary&& other) noexcept
      : path(std::move(other.path)),
        fd(std::exchange(other.fd, -1)),
        slot(std::exchange(other.slot, nullptr)),
        renamed(std::exchange(other.renamed, true)) {}
  Temporary& operator=(Temporary&&) = delete;
  ~Temporary() {
    if (fd >= 0) ::close(fd);
    // Removed before its slot is freed: a signal in between finds it either way.
    if (!renamed) ::unlink(path.c_str());
    release_temporary(slot);
  }
};

// A directory that refuses new files may still hold a file that can be written in place.
bool refuses_new_files(int error_number) {
  return error_number == EACCES || error_number == EPERM || error_number == EROFS;
}

// Makes a new, empty file beside `target`; the error number when none can be made.
std::expected<Temporary, int> open_temporary(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const CleanupSignalsHeld held;
  Temporary temporary;
  for (;;) {
    // A fixed-length name: the target's own name may already be as long as a name can be.
    temporary.path = dir / temporary_name(counter++);
    temporary.fd = ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (temporary.fd >= 0) break;
    if (errno != EEXIST) {
      const int error_number = errno;
      temporary.renamed = true;  // nothing of ours to remove
      return std::unexpected(error_number);
    }
  }
  temporary.slot = register_temporary(temporary.path);
  return temporary;
}

// The bytes into the new file, flushed; it takes the permissions of the file it replaces.
Result<void> fill_temporary(Temporary& temporary, std::span<const std::uint8_t> bytes,
                            std::optional<mode_t> permissions) {
  if (permissions && ::fchmod(temporary.fd, *permissions) != 0) return fail(os_error_text(errno));
  if (auto written = write_all(temporary.fd, bytes); !written) return written;
  if (::fsync(temporary.fd) != 0) return fail(os_error_text(errno));
  const int fd = std::exchange(temporary.fd, -1);
  if (::close(fd) != 0) return fail(os_error_text(errno));
  return {};
}

Result<void> rename_into_place(Temporary& temporary, const fs::path& target) {
  if (::rename(temporary.path.c_str(), target.c_str()) != 0) return fail(os_error_text(errno));
  temporary.renamed = true;
  return {};
}

// Where and how the bytes for a path are written.
struct Destination {
  fs::path target;                       // what a rename replaces (links followed), or what is written in place
  std::optional<mode_t> replaced_mode;   // the permissions of the regular file a rename replaces
  bool in_place = false;
  bool regular = false;                  // written in place: a regular file, emptied first and flushed after
};

Result<Destination> destination_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return fail(os_error_text(errno));
    // Nothing there yet: through a dangling link, the file it names is created.
    auto target = follow_links(path);
    if (!target) return std::unexpected(std::move(target.error()));
    return Destination{std::move(*target)};
  }
  if (!S_ISREG(info.st_mode)) return Destination{path, std::nullopt, true, false};
  auto target = follow_links(path);
  if (!target) return std::unexpected(std::move(target.error()));
  // Links that the kernel resolves itself (/proc/self/fd/1 to a file since deleted) name no
  // path that leads back to the file: such a file is written in place.
  struct stat target_info {};
  if (::stat(target->c_str(), &target_info) != 0 || target_info.st_dev != info.st_dev ||
      target_info.st_ino != info.st_ino)
    return Destination{path, std::nullopt, true, true};
  return Destination{std::move(*target), info.st_mode & 07777};
}

// The new file for a destination, holding the bytes; none when the destination is written in
// place, as a regular file is whose directory takes no new file (unless `may_write_in_place`
// is false, which makes that a failure).
Result<std::optional<Temporary>> prepare_temporary(Destination& destination, std::span<const std::uint8_t> bytes,
                                                   bool may_write_in_place) {
  if (destination.in_place) {
    if (!may_write_in_place) return fail(os_error_text(EEXIST));
    return std::nullopt;
  }
  auto temporary = open_temporary(destination.target);
  if (!temporary) {
    if (!may_write_in_place || !destination.replaced_mode || !refuses_new_files(temporary.error()))
      return fail(os_error_text(temporary.error()));
    destination.in_place = true;
    destination.regular = true;
    return std::nullopt;
  }
  if (auto filled = fill_temporary(*temporary, bytes, destination.replaced_mode); !filled)
    return std::unexpected(std::move(filled.error()));
  return std::optional<Temporary>(std::move(*temporary));
}

// Where a path leads once links (dangling ones too), "." and ".." are resolved; empty when
// the links go round.
fs::path resolved_path(const fs::path& path) {
  auto followed = follow_links(path);
  if (!followed) return {};
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(fs::absolute(*followed, ec), ec);
  return ec ? fs::path() : resolved;
}

}  // namespace

std::string os_error_text(int error_number) { return std::system_category().message(error_number); }

Result<std::vector<std::uint8_t>> read_file_content(const fs::path& path) { return read_bounded(path, std::nullopt); }

Result<std::vector<std::uint8_t>> read_file_content(const fs::path& path, std::uint64_t max_bytes) {
  return read_bounded(path, max_bytes);
}

Result<void> write_file_replacing(const fs::path& path, std::span<const std::uint8_t> bytes,
                                  const FileCheck& check) {
  auto destination = destination_of(path);
  if (!destination) return std::unexpected(std::move(destination.error()));
  // Bytes that must pass a check first go nowhere they cannot be taken back from.
  auto temporary = prepare_temporary(*destination, bytes, !check);
  if (!temporary) return std::unexpected(std::move(temporary.error()));
  if (!*temporary) return write_in_place(destination->target, bytes, destination->regular);
  if (check) {
    if (auto checked = check((*temporary)->path); !checked) return checked;
  }
  return rename_into_place(**temporary, destination->target);
}

Result<void> write_files_replacing(std::span<const FileOutput> outputs) {
  struct Planned {
    const FileOutput* output;
    Destination destination;
    std::optional<Temporary> temporary;
  };
  auto failed = [](const FileOutput& output, const Error& error) {
    return fail(fmt::format("ghi {}: {}", unicode::repair_utf8(output.path.native()), error.text()));
  };
  std::vector<Planned> planned;
  planned.reserve(outputs.size());
  for (const FileOutput& output : outputs) {
    auto destination = destination_of(output.path);
    if (!destination) return failed(output, destination.error());
    auto temporary = prepare_temporary(*destination, output.bytes, true);
    if (!temporary) return failed(output, temporary.error());
    planned.emplace_back(&output, std::move(*destination), std::move(*temporary));
  }
  for (const Planned& plan : planned) {
    if (plan.temporary) continue;
    if (auto written = write_in_place(plan.destination.target, plan.output->bytes, plan.destination.regular);
        !written)
      return failed(*plan.output, written.error());
  }
  for (Planned& plan : planned) {
    if (!plan.temporary) continue;
    if (auto renamed = rename_into_place(*plan.temporary, plan.destination.target); !renamed)
      return failed(*plan.output, renamed.error());
  }
  return {};
}

bool outputs_collide(const fs::path& a, const fs::path& b) {
  struct stat a_info {};
  struct stat b_info {};
  const bool a_exists = ::stat(a.c_str(), &a_info) == 0;
  const bool b_exists = ::stat(b.c_str(), &b_info) == 0;
  if (a_exists && b_exists)
    return a_info.st_dev == b_info.st_dev && a_info.st_ino == b_info.st_ino && S_ISREG(a_info.st_mode);
  if (a_exists || b_exists) return false;
  const fs::path resolved = resolved_path(a);
  return !resolved.empty() && resolved == resolved_path(b);
}

void remove_stale_temporaries(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator listing(dir, ec);
  if (ec) return;
  for (auto entry = fs::begin(listing); entry != fs::end(listing); entry.increment(ec)) {
    if (ec) return;
    const auto owner = temporary_owner(entry->path().filename().native());
    // A process that is still there (or that this one may not signal) may yet rename it.
    if (!owner || ::kill(*owner, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::lstat(entry->path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(entry->path().c_str());
  }
}

}  // namespace orvane
