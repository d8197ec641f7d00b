#include "core/common/files.hpp"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/common/unicode.hpp"

namespace orvane {

namespace fs = std::filesystem;

namespace {

// Symbolic links followed before giving up, as the kernel does (ELOOP).
constexpr int MAX_LINK_HOPS = 40;

constexpr std::string_view TEMPORARY_PREFIX = ".orvane-";
constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";

std::atomic<unsigned> temporary_counter{0};

// A name of this process's that no other file of it has.
std::string temporary_name() {
  return fmt::format("{}{}-{}{}", TEMPORARY_PREFIX, ::getpid(), temporary_counter++, TEMPORARY_SUFFIX);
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
  explicit FileDescriptor(int fd = -1) : fd(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;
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

// What is left to read from an open file, within the bound (when none, a regular file is read
// whole and anything else up to MAX_UNSIZED_READ_BYTES).
Result<std::vector<std::uint8_t>> read_rest(int fd, std::optional<std::uint64_t> max_bytes) {
  struct stat info {};
  const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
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
      ssize_t got = ::read(fd, chunk.data(), chunk.size());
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

Result<std::vector<std::uint8_t>> read_bounded(const fs::path& path, std::optional<std::uint64_t> max_bytes) {
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return fail(os_error_text(errno));
  return read_rest(file.fd, max_bytes);
}

// The descriptor a name stands for, as the system names them: /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N.
std::optional<int> named_descriptor(const fs::path& path) {
  static constexpr std::pair<std::string_view, int> STANDARD_STREAMS[] = {
      {"/dev/stdin", STDIN_FILENO}, {"/dev/stdout", STDOUT_FILENO}, {"/dev/stderr", STDERR_FILENO}};
  const std::string name = path.lexically_normal().native();
  for (const auto& [stream, fd] : STANDARD_STREAMS) {
    if (name == stream) return fd;
  }
  for (std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!name.starts_with(folder)) continue;
    const std::string_view digits = std::string_view(name).substr(folder.size());
    int fd = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (ec == std::errc() && end == digits.data() + digits.size() && fd >= 0) return fd;
  }
  return std::nullopt;
}

// The path that the symbolic links at `path` end at; it may not exist (a dangling link). With
// `stop_at`, the first path on the way that it accepts.
Result<fs::path> follow_links(fs::path path, bool (*stop_at)(const fs::path&) = nullptr) {
  for (int hops = 0; hops < MAX_LINK_HOPS; ++hops) {
    if (stop_at != nullptr && stop_at(path)) return path;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::error_code ec;
    fs::path target = fs::read_symlink(path, ec);
    if (ec) return fail(os_error_text(ec.value()));
    path = target.is_absolute() ? std::move(target) : path.parent_path() / target;
  }
  return fail(os_error_text(ELOOP));
}

// The descriptor that a path names, itself or through its links.
std::optional<int> descriptor_behind(const fs::path& path) {
  auto reached = follow_links(path, [](const fs::path& hop) { return named_descriptor(hop).has_value(); });
  return reached ? named_descriptor(*reached) : std::nullopt;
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

// Opens what the path names (without creating it), a pipe, a device or a terminal, and
// writes the bytes into it.
Result<void> write_to_device(const fs::path& path, std::span<const std::uint8_t> bytes) {
  FileDescriptor file{::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) return fail(os_error_text(errno));
  if (auto written = write_all(file.fd, bytes); !written) return written;
  if (file.close() != 0) return fail(os_error_text(errno));
  return {};
}

// Writes to an open descriptor where it stands, after what the program's own stream for it
// holds; a regular file behind it is flushed.
Result<void> write_to_descriptor(int fd, std::span<const std::uint8_t> bytes) {
  if (fd == STDOUT_FILENO) std::fflush(stdout);
  if (fd == STDERR_FILENO) std::fflush(stderr);
  if (auto written = write_all(fd, bytes); !written) return written;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fsync(fd) != 0) return fail(os_error_text(errno));
  return {};
}

// The whole content of an open regular file becomes `bytes`, flushed.
Result<void> overwrite(int fd, std::span<const std::uint8_t> bytes) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return fail(os_error_text(errno));
  if (auto written = write_all(fd, bytes); !written) return written;
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0) return fail(os_error_text(errno));
  return {};
}

// A regular file written in place, with what it held when it could be read, so that a
// failure later in its set can put that back.
struct InPlaceFile {
  FileDescriptor file;
  std::optional<std::vector<std::uint8_t>> held;
  bool changed = false;
};

Result<InPlaceFile> open_in_place(const fs::path& path) {
  InPlaceFile in_place{FileDescriptor{::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY)}};
  if (in_place.file.fd >= 0) {
    if (auto held = read_rest(in_place.file.fd, std::nullopt)) in_place.held = std::move(*held);
    return in_place;
  }
  // A file this user may write but not read is written all the same, with nothing to put back.
  if (errno != EACCES) return fail(os_error_text(errno));
  in_place.file.fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (in_place.file.fd < 0) return fail(os_error_text(errno));
  return in_place;
}

Result<void> write_in_place(InPlaceFile& in_place, std::span<const std::uint8_t> bytes) {
  in_place.changed = true;
  return overwrite(in_place.file.fd, bytes);
}

void put_back(InPlaceFile& in_place) {
  if (in_place.changed && in_place.held) (void)overwrite(in_place.file.fd, *in_place.held);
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
// Sets whose renames are under way. Their threads hold the signals back; a signal that comes
// to another thread meanwhile is left for the last of them to raise once the renames are done,
// since what they keep aside meanwhile is theirs to remove or put back.
std::atomic<int> renames_under_way{0};
std::atomic<int> deferred_signal{0};

// Async-signal-safe: removes the new files, then lets the signal take the action it had.
void remove_temporaries_on_signal(int signal_number) {
  const int saved_errno = errno;
  // Left first, then looked at: either the renames' end takes it, or this handler does.
  deferred_signal.store(signal_number, std::memory_order_seq_cst);
  if (renames_under_way.load(std::memory_order_seq_cst) > 0 || deferred_signal.exchange(0) == 0) {
    errno = saved_errno;
    return;
  }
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

// The renames of one set, which no signal may cut in two: held back on this thread, left by
// the others' handlers, and handled once the set is whole.
struct RenamesUnderWay {
  CleanupSignalsHeld held;
  RenamesUnderWay() { renames_under_way.fetch_add(1, std::memory_order_seq_cst); }
  ~RenamesUnderWay() {
    renames_under_way.fetch_sub(1, std::memory_order_seq_cst);
    // Raised on this thread, it comes once `held` lets it through.
    if (const int signal_number = deferred_signal.exchange(0); signal_number != 0) ::raise(signal_number);
  }
  RenamesUnderWay(const RenamesUnderWay&) = delete;
  RenamesUnderWay& operator=(const RenamesUnderWay&) = delete;
};

// A new file beside a target, removed when dropped unless its name no longer holds it.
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
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const CleanupSignalsHeld held;
  Temporary temporary;
  for (;;) {
    // A fixed-length name: the target's own name may already be as long as a name can be.
    temporary.path = dir / temporary_name();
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

// The error number a rename of a new file over `target` would meet, where it can be known
// before: an immutable or append-only target or folder, a sticky folder where neither the
// target nor the folder belongs to the writer, a mount on the target. The new file lies in the
// target's folder, so the rename never crosses file systems. None when no target is there.
std::optional<int> foreseen_rename_error(const fs::path& target) {
  struct statx file {};
  struct statx folder {};
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (::statx(AT_FDCWD, target.c_str(), AT_SYMLINK_NOFOLLOW, STATX_UID, &file) != 0 ||
      ::statx(AT_FDCWD, dir.c_str(), 0, STATX_MODE | STATX_UID, &folder) != 0)
    return std::nullopt;
  auto has = [](const struct statx& info, std::uint64_t attributes) {
    return (info.stx_attributes & info.stx_attributes_mask & attributes) != 0;
  };
  constexpr std::uint64_t unchangeable = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  if (has(file, unchangeable) || has(folder, unchangeable)) return EPERM;
  if (has(file, STATX_ATTR_MOUNT_ROOT)) return EBUSY;
  const uid_t writer = ::geteuid();
  if ((folder.stx_mode & S_ISVTX) != 0 && writer != 0 && file.stx_uid != writer && folder.stx_uid != writer)
    return EPERM;
  return std::nullopt;
}

// A new file renamed over its target. The file it replaced, if any, waits under `aside` until
// the whole set is in place.
struct Placement {
  fs::path target;
  std::optional<fs::path> aside;
};

Result<Placement> put_in_place(Temporary& temporary, const fs::path& target) {
  const char* from = temporary.path.c_str();
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    temporary.renamed = true;  // its name holds the replaced file now
    return Placement{target, temporary.path};
  }
  if (errno == ENOENT) {  // nothing to replace
    if (::rename(from, target.c_str()) != 0) return fail(os_error_text(errno));
    temporary.renamed = true;
    return Placement{target, std::nullopt};
  }
  if (errno != EINVAL && errno != ENOSYS) return fail(os_error_text(errno));
  // A file system that cannot exchange two names: the replaced file steps aside first.
  fs::path aside = temporary.path.parent_path() / temporary_name();
  if (::rename(target.c_str(), aside.c_str()) != 0) return fail(os_error_text(errno));
  if (::rename(from, target.c_str()) != 0) {
    const int error_number = errno;
    (void)::rename(aside.c_str(), target.c_str());
    return fail(os_error_text(error_number));
  }
  temporary.renamed = true;
  return Placement{target, std::move(aside)};
}

// The replaced file back in its place, or the new one removed where it replaced nothing.
bool take_back(const Placement& placement) {
  if (placement.aside) return ::rename(placement.aside->c_str(), placement.target.c_str()) == 0;
  return ::unlink(placement.target.c_str()) == 0;
}

// How the bytes for a path are written.
enum class Way : std::uint8_t {
  replace,     // to a new file, renamed over the target
  in_place,    // into the regular file itself
  device,      // into the pipe, device or terminal the path opens
  descriptor,  // to the open descriptor the path names
};

struct Destination {
  Way way = Way::replace;
  fs::path target;                       // what a rename replaces (links followed), or what is opened in place
  std::optional<mode_t> replaced_mode;   // the permissions of the regular file a rename replaces
  int descriptor = -1;
};

Result<Destination> destination_of(const fs::path& path) {
  if (auto fd = descriptor_behind(path)) return Destination{Way::descriptor, path, std::nullopt, *fd};
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return fail(os_error_text(errno));
    // Nothing there yet: through a dangling link, the file it names is created.
    auto target = follow_links(path);
    if (!target) return std::unexpected(std::move(target.error()));
    return Destination{Way::replace, std::move(*target)};
  }
  if (!S_ISREG(info.st_mode)) return Destination{Way::device, path};
  auto target = follow_links(path);
  if (!target) return std::unexpected(std::move(target.error()));
  // Links that the kernel resolves itself (/proc/{pid}/fd/N to a file since deleted) name no
  // path that leads back to the file: such a file is written in place.
  struct stat target_info {};
  if (::stat(target->c_str(), &target_info) != 0 || target_info.st_dev != info.st_dev ||
      target_info.st_ino != info.st_ino)
    return Destination{Way::in_place, path};
  return Destination{Way::replace, std::move(*target), info.st_mode & 07777};
}

// The new file for a destination, holding the bytes; none when the destination is written
// otherwise, as a regular file is whose directory takes no new file (unless
// `may_write_in_place` is false, which makes that a failure).
Result<std::optional<Temporary>> prepare_temporary(Destination& destination, std::span<const std::uint8_t> bytes,
                                                   bool may_write_in_place) {
  if (destination.way != Way::replace) {
    if (!may_write_in_place) return fail(os_error_text(EEXIST));
    return std::nullopt;
  }
  auto temporary = open_temporary(destination.target);
  if (!temporary) {
    if (!may_write_in_place || !destination.replaced_mode || !refuses_new_files(temporary.error()))
      return fail(os_error_text(temporary.error()));
    destination.way = Way::in_place;
    return std::nullopt;
  }
  if (auto filled = fill_temporary(*temporary, bytes, destination.replaced_mode); !filled)
    return std::unexpected(std::move(filled.error()));
  return std::optional<Temporary>(std::move(*temporary));
}

// Which output of a set failed, and the operating system's text.
struct OutputFailure {
  std::size_t index;
  Error error;
};

// The one writer behind both public ones (see write_files_replacing for the steps); the check,
// when given, runs on each new file before anything else is written.
std::expected<void, OutputFailure> write_outputs(std::span<const FileOutput> outputs, const FileCheck& check) {
  struct Planned {
    Destination destination;
    std::optional<Temporary> temporary;
    std::optional<InPlaceFile> in_place;
  };
  auto failure = [](std::size_t index, Error error) { return std::unexpected(OutputFailure{index, std::move(error)}); };
  std::vector<Planned> planned;
  planned.reserve(outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    auto destination = destination_of(outputs[i].path);
    if (!destination) return failure(i, std::move(destination.error()));
    // Before a new file is made: in a folder that refuses the rename, it could not be removed either.
    if (destination->way == Way::replace) {
      if (auto refused = foreseen_rename_error(destination->target)) return failure(i, Error{os_error_text(*refused), {}});
    }
    // Bytes that must pass a check first go nowhere they cannot be taken back from.
    auto temporary = prepare_temporary(*destination, outputs[i].bytes, !check);
    if (!temporary) return failure(i, std::move(temporary.error()));
    Planned& plan = planned.emplace_back(std::move(*destination), std::move(*temporary));
    if (plan.temporary && check) {
      if (auto checked = check(plan.temporary->path); !checked) return failure(i, std::move(checked.error()));
    } else if (plan.destination.way == Way::in_place) {
      auto opened = open_in_place(plan.destination.target);
      if (!opened) return failure(i, std::move(opened.error()));
      plan.in_place.emplace(std::move(*opened));
    }
  }

  // What has nothing to take back first; a failure here leaves every file untouched.
  for (std::size_t i = 0; i < planned.size(); ++i) {
    const Destination& destination = planned[i].destination;
    Result<void> written;
    if (destination.way == Way::descriptor) written = write_to_descriptor(destination.descriptor, outputs[i].bytes);
    if (destination.way == Way::device) written = write_to_device(destination.target, outputs[i].bytes);
    if (!written) return failure(i, std::move(written.error()));
  }
  auto put_back_in_place = [&planned] {
    for (Planned& plan : planned) {
      if (plan.in_place) put_back(*plan.in_place);
    }
  };
  for (std::size_t i = 0; i < planned.size(); ++i) {
    if (!planned[i].in_place) continue;
    if (auto written = write_in_place(*planned[i].in_place, outputs[i].bytes); !written) {
      put_back_in_place();
      return failure(i, std::move(written.error()));
    }
  }

  std::optional<OutputFailure> failed;
  {
    const RenamesUnderWay under_way;
    std::vector<Placement> placed;
    for (std::size_t i = 0; i < planned.size() && !failed; ++i) {
      if (!planned[i].temporary) continue;
      auto placement = put_in_place(*planned[i].temporary, planned[i].destination.target);
      if (placement) {
        placed.push_back(std::move(*placement));
      } else {
        failed = OutputFailure{i, std::move(placement.error())};
      }
    }
    for (auto placement = placed.rbegin(); failed && placement != placed.rend(); ++placement) {
      // A file that cannot go back is kept, and the error says where.
      if (!take_back(*placement) && placement->aside) {
        failed->error.message += fmt::format(" (nội dung cũ của {} vẫn nằm ở {})",
                                             unicode::repair_utf8(placement->target.native()),
                                             unicode::repair_utf8(placement->aside->native()));
      }
    }
    for (const Placement& placement : placed) {
      if (!failed && placement.aside) ::unlink(placement.aside->c_str());
    }
  }
  if (failed) {
    put_back_in_place();
    return std::unexpected(std::move(*failed));
  }
  return {};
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
  const FileOutput output[] = {{path, bytes}};
  auto written = write_outputs(output, check);
  if (!written) return std::unexpected(std::move(written.error().error));
  return {};
}

Result<void> write_files_replacing(std::span<const FileOutput> outputs) {
  auto written = write_outputs(outputs, {});
  if (written) return {};
  const FileOutput& output = outputs[written.error().index];
  return fail(fmt::format("ghi {}: {}",
                          output.name.empty() ? unicode::repair_utf8(output.path.native()) : std::string(output.name),
                          written.error().error.text()));
}

bool outputs_collide(const fs::path& a, const fs::path& b) {
  if (descriptor_behind(a) && descriptor_behind(b)) return false;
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
