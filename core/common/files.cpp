#include "core/common/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

namespace orvane {

namespace fs = std::filesystem;

std::string os_error_text(int error_number) { return std::system_category().message(error_number); }

Result<std::vector<std::uint8_t>> read_file_content(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  std::vector<std::uint8_t> data;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) data.reserve(static_cast<std::size_t>(info.st_size));
  std::array<std::uint8_t, 65536> chunk;
  for (;;) {
    ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      int error_number = errno;
      ::close(fd);
      return fail(os_error_text(error_number));
    }
    if (got == 0) break;
    data.insert(data.end(), chunk.begin(), chunk.begin() + got);
  }
  ::close(fd);
  return data;
}

Result<void> write_file_replacing(const fs::path& path, std::span<const std::uint8_t> bytes,
                                  const std::function<Result<void>(const fs::path&)>& check) {
  static std::atomic<unsigned> counter{0};
  // Through a symbolic link the file it names is replaced, and the link stays.
  std::error_code ec;
  fs::path target = path;
  if (fs::is_symlink(path, ec)) {
    if (fs::path resolved = fs::weakly_canonical(path, ec); !ec) target = std::move(resolved);
  }
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // A replaced file keeps its permissions, as a write in place would.
  struct stat existing {};
  const bool replaces_file = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  fs::path temporary;
  int fd = -1;
  while (fd < 0) {
    // A fixed-length name: the target's own name may already be as long as a name can be.
    temporary = dir / fmt::format(".orvane-{}-{}.tmp", ::getpid(), counter++);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return fail(os_error_text(errno));
  }
  auto abandon = [&](int error_number) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return fail(os_error_text(error_number));
  };
  if (replaces_file && ::fchmod(fd, existing.st_mode & 07777) != 0) return abandon(errno);
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (::fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    int error_number = errno;
    ::unlink(temporary.c_str());
    return fail(os_error_text(error_number));
  }
  if (check) {
    if (auto checked = check(temporary); !checked) {
      ::unlink(temporary.c_str());
      return checked;
    }
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int error_number = errno;
    ::unlink(temporary.c_str());
    return fail(os_error_text(error_number));
  }
  return {};
}

}  // namespace orvane
