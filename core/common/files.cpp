#include "core/common/files.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/common/ending_signals.hpp"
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

// The error number of the first write that fails, 0 once all is written; at `offset` in the file
// when given. Allocates nothing, so a signal's cleanup may use it.
int write_all_raw(int fd, std::span<const std::uint8_t> bytes, std::optional<off_t> offset = std::nullopt) {
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t left = bytes.size() - done;
    const ssize_t wrote = offset ? ::pwrite(fd, bytes.data() + done, left, *offset + static_cast<off_t>(done))
                                 : ::write(fd, bytes.data() + done, left);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  if (const int error_number = write_all_raw(fd, bytes); error_number != 0) return fail(os_error_text(error_number));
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

// The whole content of an open regular file becomes `bytes`; the error number, 0 when done.
// Allocates nothing, so a signal's cleanup may use it.
int rewrite(int fd, std::span<const std::uint8_t> bytes) {
  if (const int error_number = write_all_raw(fd, bytes, 0); error_number != 0) return error_number;
  return ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 ? 0 : errno;
}

// What a signal's cleanup finds of the sets under way, under `mutex`: the new files that exist
// under their names, and the files being written in place. A thread that holds the lock
// allocates nothing: a signal may have stopped another thread inside the allocator, and the
// cleanup waits for the lock (see EndingCleanup).
struct InPlaceFile;
struct Writing {
  std::mutex mutex;
  std::condition_variable resumed;
  std::atomic<bool> signal_being_taken{false};
  // A set begun before the last of these was undone by it.
  unsigned signals_taken = 0;
  std::list<std::string> live_temporaries;
  std::list<InPlaceFile*> files_in_place;
};
// Never destroyed: a signal may come while the program's statics are destroyed at its end.
Writing& writing = *new Writing;

// An entry of one of those lists, moved in and out of it without allocating: its node waits in
// `own` while it is not listed.
template <typename T>
struct Listing {
  std::list<T> own;
  std::optional<typename std::list<T>::iterator> at;

  Listing() = default;
  Listing(Listing&& other) noexcept : own(std::move(other.own)), at(std::exchange(other.at, std::nullopt)) {}
  Listing& operator=(Listing&&) = delete;

  void enter(std::list<T>& list) {
    at = own.begin();
    list.splice(list.end(), own);
  }
  void leave(std::list<T>& list) {
    own.splice(own.end(), list, *at);
    at.reset();
  }
};

// One step of a set that a signal's cleanup must not cut in two. The ending signals are held back
// on this thread meanwhile: one handed over from here would wait for the lock this thread holds.
class WritingStep {
 public:
  WritingStep() : lock_(writing.mutex) {
    writing.resumed.wait(lock_, [] { return !writing.signal_being_taken.load(); });
  }

 private:
  EndingSignalsHeld held_;
  std::unique_lock<std::mutex> lock_;
};

// A regular file written in place, with what it held, so that a failure or a signal before its
// set is whole can put that back.
struct InPlaceFile {
  FileDescriptor file;
  std::optional<std::vector<std::uint8_t>> held;
  bool changed = false;
  Listing<InPlaceFile*> listing;

  explicit InPlaceFile(int fd) : file(fd) {}
  InPlaceFile(InPlaceFile&&) noexcept = default;
  InPlaceFile& operator=(InPlaceFile&&) = delete;
  // Never under a step of its own thread. Dropped while listed (its set not whole), it gets back
  // what it held.
  ~InPlaceFile();
};

Result<InPlaceFile> open_in_place(const fs::path& path) {
  InPlaceFile in_place{::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY)};
  if (in_place.file.fd >= 0) {
    // Kept in memory until the set is whole: a file too large for that is left as it is.
    auto held = read_rest(in_place.file.fd, std::nullopt);
    if (!held) return std::unexpected(std::move(held.error()));
    in_place.held = std::move(*held);
    return in_place;
  }
  // A file this user may write but not read is written all the same, with nothing to put back.
  if (errno != EACCES) return fail(os_error_text(errno));
  in_place.file.fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (in_place.file.fd < 0) return fail(os_error_text(errno));
  return in_place;
}

// What the file held, back (flushed unless `flush` is false); nothing is allocated.
void put_back(InPlaceFile& in_place, bool flush = true) {
  if (in_place.changed && in_place.held && rewrite(in_place.file.fd, *in_place.held) == 0 && flush)
    (void)::fsync(in_place.file.fd);
  in_place.changed = false;
}

InPlaceFile::~InPlaceFile() {
  if (!listing.at) return;
  const WritingStep step;
  put_back(*this);
  listing.leave(writing.files_in_place);
}

// The pieces in which a file is written in place: a signal's cleanup waits for one at most.
constexpr std::size_t IN_PLACE_PIECE = std::size_t{1} << 18;

// A set being written; undone by a signal's cleanup once `writing.signals_taken` has moved on.
struct SetUnderWay {
  unsigned begun = 0;
  // Under a step.
  bool undone() const { return writing.signals_taken != begun; }
};

// Writes the file in place, piece by piece; the error number, 0 when all is written and flushed.
int write_in_place(InPlaceFile& in_place, std::span<const std::uint8_t> bytes, const SetUnderWay& set) {
  const int fd = in_place.file.fd;
  for (std::size_t done = 0;;) {
    const WritingStep step;
    if (set.undone()) return EINTR;
    in_place.changed = true;
    const std::size_t size = std::min(IN_PLACE_PIECE, bytes.size() - done);
    if (size == 0) {
      if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
      break;
    }
    const int error_number = write_all_raw(fd, bytes.subspan(done, size), static_cast<off_t>(done));
    if (error_number != 0) return error_number;
    done += size;
  }
  return ::fsync(fd) == 0 ? 0 : errno;
}

// On the signal thread, before the signal's action: every file written in place gets back what
// it held and every new file is removed. The lock stays taken, so that no set goes a step further
// before that action, which mostly ends the program. Allocates nothing.
void undo_writes(int) {
  writing.signal_being_taken.store(true);
  writing.mutex.lock();
  ++writing.signals_taken;
  // No flush: the page cache reaches the disk after the program has ended.
  for (InPlaceFile* in_place : writing.files_in_place) put_back(*in_place, false);
  for (const std::string& path : writing.live_temporaries) ::unlink(path.c_str());
}

// The program goes on after the signal (a handler of its own returned): the sets it undid fail at
// their next step.
void resume_writes(int) {
  writing.signal_being_taken.store(false);
  writing.mutex.unlock();
  writing.resumed.notify_all();
}

SetUnderWay begin_set() {
  // From before its first new file, a signal is taken with the cleanup, whichever thread it
  // reaches. (Where no thread can be started for that, the set is written without it.)
  (void)add_ending_cleanup({undo_writes, resume_writes});
  const WritingStep step;
  return SetUnderWay{writing.signals_taken};
}

// SIGPIPE and SIGXFSZ held back on the writing thread for a whole set: a write into a pipe that
// nobody reads, or past the size this process may write, then fails with EPIPE or EFBIG, which the
// set reports once every file is back, instead of ending the program in the middle. What such a
// write raised on this thread is taken before they are let through again; sent to the whole
// process, they go to another thread meanwhile.
class WriteFaultsHeld {
 public:
  WriteFaultsHeld() {
    const sigset_t faults = signal_set(WRITE_FAULTS);
    ::pthread_sigmask(SIG_BLOCK, &faults, &before_);
  }
  ~WriteFaultsHeld() {
    for (int signal_number : WRITE_FAULTS) {
      sigset_t pending;
      // Held back by the caller already: what is pending is the caller's.
      if (sigismember(&before_, signal_number) || ::sigpending(&pending) != 0 || !sigismember(&pending, signal_number))
        continue;
      const sigset_t one = signal_set({&signal_number, 1});
      const timespec now{0, 0};
      (void)::sigtimedwait(&one, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  WriteFaultsHeld(const WriteFaultsHeld&) = delete;
  WriteFaultsHeld& operator=(const WriteFaultsHeld&) = delete;

 private:
  static constexpr std::array<int, 2> WRITE_FAULTS = {SIGPIPE, SIGXFSZ};
  sigset_t before_{};
};

// A new file beside a target, removed when dropped unless it has been renamed.
struct Temporary {
  fs::path path;
  int fd = -1;
  // In `writing.live_temporaries` while the path holds the new file.
  Listing<std::string> listing;

  Temporary() = default;
  Temporary(Temporary&& other) noexcept
      : path(std::move(other.path)), fd(std::exchange(other.fd, -1)), listing(std::move(other.listing)) {}
  Temporary& operator=(Temporary&&) = delete;
  // Never under a step of its own thread.
  ~Temporary() {
    if (fd >= 0) ::close(fd);
    if (!listing.at) return;
    const WritingStep step;
    ::unlink(path.c_str());
    listing.leave(writing.live_temporaries);
  }
};

// A directory that refuses new files may still hold a file that can be written in place.
bool refuses_new_files(int error_number) {
  return error_number == EACCES || error_number == EPERM || error_number == EROFS;
}
// Makes a new, empty file beside `target`; the error number when none can be made.
std::expected<Temporary, int> open_temporary(const fs::path& target, const SetUnderWay& set) {
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  Temporary temporary;
  for (;;) {
    // A fixed-length name: the target's own name may already be as long as a name can be.
    temporary.path = dir / temporary_name();
    temporary.listing.own.assign(1, temporary.path.native());
    const WritingStep step;
    if (set.undone()) return std::unexpected(EINTR);
    temporary.fd = ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (temporary.fd >= 0) {
      // Listed as it is made: no signal's cleanup comes between.
      temporary.listing.enter(writing.live_temporaries);
      return temporary;
    }
    if (errno != EEXIST) return std::unexpected(errno);
  }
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
// A new file to be renamed over its target; once it is, the file it replaced (if any) waits under
// `aside` until the whole set is in place.
struct Renaming {
  std::size_t index = 0;  // of the output
  Temporary* temporary = nullptr;
  const fs::path* target = nullptr;
  fs::path spare;  // where the replaced file steps aside on a file system that cannot exchange two names
  const fs::path* aside = nullptr;
  bool placed = false;
};

// Under the step of the renames: the new file in its target's place; the error number when it
// cannot be.
int put_in_place(Renaming& renaming) {
  Temporary& temporary = *renaming.temporary;
  const char* from = temporary.path.c_str();
  const char* to = renaming.target->c_str();
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) {
    renaming.aside = &temporary.path;  // its name holds the replaced file now
  } else if (errno == ENOENT) {        // nothing to replace
    if (::rename(from, to) != 0) return errno;
  } else if (errno != EINVAL && errno != ENOSYS) {
    return errno;
  } else {
    // A file system that cannot exchange two names: the replaced file steps aside first.
    if (::rename(to, renaming.spare.c_str()) != 0) return errno;
    if (::rename(from, to) != 0) {
      const int error_number = errno;
      (void)::rename(renaming.spare.c_str(), to);
      return error_number;
    }
    renaming.aside = &renaming.spare;
  }
  temporary.listing.leave(writing.live_temporaries);
  renaming.placed = true;
  return 0;
}

// The replaced file back in its place, or the new one removed where it replaced nothing.
bool take_back(const Renaming& renaming) {
  if (renaming.aside) return ::rename(renaming.aside->c_str(), renaming.target->c_str()) == 0;
  return ::unlink(renaming.target->c_str()) == 0;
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
                                                   bool may_write_in_place, const SetUnderWay& set) {
  if (destination.way != Way::replace) {
    if (!may_write_in_place) return fail(os_error_text(EEXIST));
    return std::nullopt;
  }
  auto temporary = open_temporary(destination.target, set);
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
  auto os_failure = [](std::size_t index, int error_number) {
    return std::unexpected(OutputFailure{index, Error{os_error_text(error_number), {}}});
  };
  const WriteFaultsHeld faults_held;
  const SetUnderWay set = begin_set();
  std::vector<Planned> planned;
  planned.reserve(outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    auto destination = destination_of(outputs[i].path);
    if (!destination) return failure(i, std::move(destination.error()));
    // Before a new file is made: in a folder that refuses the rename, it could not be removed either.
    if (destination->way == Way::replace) {
      if (auto refused = foreseen_rename_error(destination->target)) return os_failure(i, *refused);
    }
    // Bytes that must pass a check first go nowhere they cannot be taken back from.
    auto temporary = prepare_temporary(*destination, outputs[i].bytes, !check, set);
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

  // The files written in place are listed for a signal's cleanup before the first of them
  // changes, and stay listed until the set is whole or they have what they held again.
  for (Planned& plan : planned) {
    if (plan.in_place) plan.in_place->listing.own.assign(1, &*plan.in_place);
  }
  {
    const WritingStep step;
    for (Planned& plan : planned) {
      if (plan.in_place) plan.in_place->listing.enter(writing.files_in_place);
    }
  }
  // Under a step.
  auto release_in_place = [&planned](bool whole) {
    for (Planned& plan : planned) {
      if (!plan.in_place) continue;
      if (!whole) put_back(*plan.in_place);
      plan.in_place->listing.leave(writing.files_in_place);
    }
  };
  for (std::size_t i = 0; i < planned.size(); ++i) {
    if (!planned[i].in_place) continue;
    if (const int error_number = write_in_place(*planned[i].in_place, outputs[i].bytes, set); error_number != 0) {
      {
        const WritingStep step;
        release_in_place(false);
      }
      return os_failure(i, error_number);
    }
  }

  // The renames, all in one step; what they need is made before it.
  std::vector<Renaming> renamings;
  for (std::size_t i = 0; i < planned.size(); ++i) {
    Planned& plan = planned[i];
    if (!plan.temporary) continue;
    renamings.push_back({i, &*plan.temporary, &plan.destination.target,
                         plan.temporary->path.parent_path() / temporary_name()});
  }
  std::optional<std::size_t> first_index;
  if (!renamings.empty()) first_index = renamings.front().index;
  const Renaming* failed = nullptr;
  int failed_error = 0;
  std::vector<const Renaming*> kept_aside;  // replaced files that could not go back
  kept_aside.reserve(renamings.size());
  const bool undoable = !renamings.empty() || std::ranges::any_of(planned, [](const Planned& plan) {
    return plan.in_place.has_value();
  });
  {
    const WritingStep step;
    if (undoable && set.undone()) failed_error = EINTR;
    for (Renaming& renaming : renamings) {
      if (failed_error != 0) break;
      failed_error = put_in_place(renaming);
      if (failed_error != 0) failed = &renaming;
    }
    for (auto renaming = renamings.rbegin(); failed_error != 0 && renaming != renamings.rend(); ++renaming) {
      if (renaming->placed && !take_back(*renaming) && renaming->aside) kept_aside.push_back(&*renaming);
    }
    for (const Renaming& renaming : renamings) {
      if (failed_error == 0 && renaming.aside) ::unlink(renaming.aside->c_str());
    }
    release_in_place(failed_error == 0);
  }
  if (failed_error == 0) return {};
  OutputFailure failure_of_set{failed ? failed->index : first_index.value_or(0),
                               Error{os_error_text(failed_error), {}}};
  for (const Renaming* renaming : kept_aside) {
    // A file that cannot go back is kept, and the error says where.
    failure_of_set.error.message += fmt::format(" (nội dung cũ của {} vẫn nằm ở {})",
                                                unicode::repair_utf8(renaming->target->native()),
                                                unicode::repair_utf8(renaming->aside->native()));
  }
  return std::unexpected(std::move(failure_of_set));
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

bool is_terminal_output(const fs::path& path) {
  if (auto fd = descriptor_behind(path)) return ::isatty(*fd) == 1;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  // Opened without waiting and without becoming the process's terminal.
  const FileDescriptor device{::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
  return device.fd >= 0 && ::isatty(device.fd) == 1;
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
