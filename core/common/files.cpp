#include "core/common/files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <new>
#include <optional>
#include <system_error>

#include <fmt/format.h>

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

// Writes a new file beside `target`, lets `check` examine it, and renames it over the
// target. `existing` describes the regular file being replaced, null when there is none.
Result<void> replace_by_rename(const fs::path& target, std::span<const std::uint8_t> bytes,
                               const struct stat* existing, const FileCheck& check) {
  static std::atomic<unsigned> counter{0};
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::path temporary;
  FileDescriptor file;
  while (file.fd < 0) {
    // A fixed-length name: the target's own name may already be as long as a name can be.
    temporary = dir / temporary_name(counter++);
    file.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.fd >= 0 || errno == EEXIST) continue;
    // A directory that takes no new file may still hold a file that can be written, unless
    // the new bytes must pass a check before they may replace it.
    if (existing != nullptr && !check && (errno == EACCES || errno == EPERM || errno == EROFS))
      return write_in_place(target, bytes, true);
    return fail(os_error_text(errno));
  }
  auto finished = [&]() -> Result<void> {
    // A replaced file keeps its permissions, as a write in place would.
    if (existing != nullptr && ::fchmod(file.fd, existing->st_mode & 07777) != 0) return fail(os_error_text(errno));
    if (auto written = write_all(file.fd, bytes); !written) return written;
    if (::fsync(file.fd) != 0) return fail(os_error_text(errno));
    if (file.close() != 0) return fail(os_error_text(errno));
    if (check) {
      if (auto checked = check(temporary); !checked) return checked;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(os_error_text(errno));
    return {};
  }();
  if (!finished) {
    if (file.fd >= 0) file.close();
    ::unlink(temporary.c_str());
  }
  return finished;
}

}  // namespace

std::string os_error_text(int error_number) { return std::system_category().message(error_number); }

Result<std::vector<std::uint8_t>> read_file_content(const fs::path& path) { return read_bounded(path, std::nullopt); }

Result<std::vector<std::uint8_t>> read_file_content(const fs::path& path, std::uint64_t max_bytes) {
  return read_bounded(path, max_bytes);
}

Result<void> write_file_replacing(const fs::path& path, std::span<const std::uint8_t> bytes,
                                  const FileCheck& check) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return fail(os_error_text(errno));
    // Nothing there yet: through a dangling link, the file it names is created.
    auto target = follow_links(path);
    if (!target) return std::unexpected(std::move(target.error()));
    return replace_by_rename(*target, bytes, nullptr, check);
  }
  if (!S_ISREG(info.st_mode)) {
    // Bytes that must pass a check first cannot go into a pipe or a device.
    if (check) return fail(os_error_text(EEXIST));
    return write_in_place(path, bytes, false);
  }
  auto target = follow_links(path);
  if (!target) return std::unexpected(std::move(target.error()));
  // Links that the kernel resolves itself (/proc/self/fd/1 to a file since deleted) name no
  // path that leads back to the file: such a file is written in place.
  struct stat target_info {};
  if (::stat(target->c_str(), &target_info) != 0 || target_info.st_dev != info.st_dev ||
      target_info.st_ino != info.st_ino) {
    if (check) return fail(os_error_text(EEXIST));
    return write_in_place(path, bytes, true);
  }
  return replace_by_rename(*target, bytes, &info, check);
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
