#include "core/common/files.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "core/common/test_support.hpp"
#include "core/common/test_tracing.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;
using testing::text_in;
using testing::wait_status_traced;
using testing::write_file;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Runs `work` in a child process and gives its wait status.
int wait_status_in_child(const std::function<int()>& work) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(work());
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// The exit status of `work` in a child process (-1 when it did not exit).
int status_in_child(const std::function<int()>& work) {
  const int status = wait_status_in_child(work);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `work` in a child process as "nobody" when the test runs as root (an unprivileged user
// is refused what root is not), and gives its exit status (-1 when it did not exit).
constexpr uid_t nobody = 65534;
int status_as_unprivileged_child(const std::function<int()>& work) {
  return status_in_child([&] {
    if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) return 2;
    return work();
  });
}

// The renames a traced child makes, each as it starts: the child, the renamed path and its new name.
using RenameHook = std::function<void(pid_t child, const std::string& from, const std::string& to)>;
std::function<void(const testing::SyscallStop&)> at_renames(const RenameHook& at_rename) {
  return [at_rename](const testing::SyscallStop& stop) {
    if (stop.returning) return;
    const auto& args = stop.args;
    if (stop.number == SYS_rename) at_rename(stop.child, text_in(stop.child, args[0]), text_in(stop.child, args[1]));
    if (stop.number == SYS_renameat || stop.number == SYS_renameat2)
      at_rename(stop.child, text_in(stop.child, args[1]), text_in(stop.child, args[3]));
  };
}

// Sets or clears an inode flag such as FS_IMMUTABLE_FL; false where the file system or the
// user cannot.
bool set_inode_flag(const fs::path& path, int flag, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | flag : flags & ~flag;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

// The names in a directory, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

TEST(ReadFileContent, ReadsWholeFilesAndGivesTheSystemsText) {
  ScratchDir dir;
  write_file(dir / "a.bin", std::string("x\0y", 3));
  EXPECT_EQ(read_file_content(dir / "a.bin").value(), bytes_of(std::string_view("x\0y", 3)));
  EXPECT_EQ(read_file_content(dir / "missing").error().text(), "No such file or directory");
  EXPECT_EQ(read_file_content(dir.path()).error().text(), "Is a directory");
}

// A device that never ends stops at the bound; a regular file is measured before it is read;
// memory that runs out is an error, not an abort.
TEST(ReadFileContent, IsBoundedAndSurvivesMemoryThatRunsOut) {
  EXPECT_EQ(read_file_content("/dev/zero", 100000).error().text(), "File too large (more than 100000 bytes)");
  ScratchDir dir;
  write_file(dir / "ten.bin", "0123456789");
  EXPECT_EQ(read_file_content(dir / "ten.bin", 10).value().size(), 10u);
  EXPECT_EQ(read_file_content(dir / "ten.bin", 9).error().text(), "File too large (more than 9 bytes)");

  const fs::path sparse = dir / "sparse.bin";
  write_file(sparse, "");
  fs::resize_file(sparse, std::uint64_t{64} << 30);
  EXPECT_EQ(read_file_content(sparse, 1 << 20).error().text(), "File too large (more than 1048576 bytes)");
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory: no address-space limit leaves it room";
#endif
  // With a few GiB of address space a 64 GiB file cannot be held.
  const int status = status_in_child([&] {
    const rlimit limit{std::uint64_t{4} << 30, std::uint64_t{4} << 30};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 2;
    auto content = read_file_content(sparse);
    return !content && content.error().text() == "Cannot allocate memory" ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

// Replacing a file does what writing it in place would: any name the system allows, the
// file's permissions, and a symbolic link to it all survive.
TEST(WriteFileReplacing, KeepsWhatAWriteInPlaceKeeps) {
  ScratchDir dir;
  const std::vector<std::uint8_t> content = bytes_of("new content");

  const fs::path longest = dir / std::string(255, 'n');
  ASSERT_TRUE(write_file_replacing(longest, content));
  EXPECT_EQ(read_file(longest), "new content");

  const fs::path private_file = dir / "private.wav";
  write_file(private_file, "old");
  fs::permissions(private_file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(write_file_replacing(private_file, content));
  EXPECT_EQ(fs::status(private_file).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  const fs::path linked = dir / "linked.wav";
  const fs::path link = dir / "link.wav";
  write_file(linked, "old");
  fs::create_symlink(linked, link);
  ASSERT_TRUE(write_file_replacing(link, content));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(linked), "new content");

  // A link to nothing yet: the file it names is created, and the link stays.
  const fs::path dangling = dir / "dangling.wav";
  fs::create_symlink("created.wav", dangling);
  ASSERT_TRUE(write_file_replacing(dangling, content));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(read_file(dir / "created.wav"), "new content");

  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
  }
}

// A pipe, named or behind a link, takes the bytes and stays a pipe.
TEST(WriteFileReplacing, WritesPipesInPlace) {
  ScratchDir dir;
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("pipe", dir / "link");
  for (const fs::path& path : {fifo, dir / "link"}) {
    // A reader that is already there (and never waits), so a write that misses the pipe shows.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(write_file_replacing(path, bytes_of("through the pipe"))) << path;
    char buffer[64] = {};
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "through the pipe") << path;
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
}

// A file that may be written in a directory that takes no new file is written in place. The
// writer is a user without rights on the directory: root drops to "nobody" in a child.
TEST(WriteFileReplacing, WritesInPlaceWhereTheDirectoryIsReadOnly) {
  ScratchDir dir;
  const fs::path file = dir / "out.wav";
  write_file(file, "old");
  fs::permissions(file, fs::perms(0666));
  const bool root = ::geteuid() == 0;
  fs::permissions(dir.path(), fs::perms(root ? 0755 : 0555));
  const int status = status_in_child([&] {
    if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) return 2;
    return write_file_replacing(file, bytes_of("new content")) ? 0 : 1;
  });
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(file), "new content");
}

// A check sees the new bytes before they take the target's name; its refusal keeps the old
// file and leaves nothing behind.
TEST(WriteFileReplacing, ACheckRunsBeforeTheNewFileTakesItsPlace) {
  ScratchDir dir;
  const fs::path target = dir / "voice.obnd";
  write_file(target, "installed");
  std::string seen;
  auto refuse = [&](const fs::path& written) -> Result<void> {
    seen = read_file(written);
    EXPECT_NE(written, target);
    EXPECT_EQ(written.parent_path(), target.parent_path());
    return fail("not a bundle");
  };
  EXPECT_EQ(write_file_replacing(target, bytes_of("broken"), refuse).error().text(), "not a bundle");
  EXPECT_EQ(seen, "broken");
  EXPECT_EQ(read_file(target), "installed");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  ASSERT_TRUE(write_file_replacing(target, bytes_of("good"), [](const fs::path&) -> Result<void> { return {}; }));
  EXPECT_EQ(read_file(target), "good");

  // Bytes under a check never go into what cannot be replaced whole, such as a pipe.
  const fs::path fifo = dir / "pipe.obnd";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  bool checked = false;
  EXPECT_FALSE(write_file_replacing(fifo, bytes_of("x"), [&](const fs::path&) -> Result<void> {
    checked = true;
    return {};
  }));
  EXPECT_FALSE(checked);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
}

// A set is written whole or not at all: a file that cannot be written leaves every target
// as it was, and the error names that file.
TEST(WriteFilesReplacing, AFailureLeavesEveryTargetAsItWas) {
  ScratchDir dir;
  write_file(dir / "a.wav", "old wav");
  write_file(dir / "real.srt", "old srt");
  fs::create_symlink("real.srt", dir / "link.srt");
  const auto wav = bytes_of("new wav");
  const auto srt = bytes_of("new srt");
  const auto json = bytes_of("{}");
  const fs::path missing = dir / "none" / "a.json";
  const FileOutput failing[] = {{dir / "a.wav", wav}, {dir / "link.srt", srt}, {missing, json}};
  const auto written = write_files_replacing(failing);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().text(), "ghi " + missing.string() + ": No such file or directory");
  EXPECT_EQ(read_file(dir / "a.wav"), "old wav");
  EXPECT_EQ(read_file(dir / "real.srt"), "old srt");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.wav", "link.srt", "real.srt"}));

  // Bytes that are not text show as U+FFFD in the message.
  const FileOutput unnamed[] = {{dir / "none" / "\xff.srt", srt}};
  EXPECT_EQ(write_files_replacing(unnamed).error().text(),
            "ghi " + (dir / "none" / "\uFFFD.srt").string() + ": No such file or directory");

  // All well: files replaced, the link kept, the pipe written in place.
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const FileOutput all[] = {{dir / "a.wav", wav}, {dir / "link.srt", srt}, {fifo, json}, {dir / "new.json", json}};
  ASSERT_TRUE(write_files_replacing(all));
  char buffer[8] = {};
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 2);
  ::close(reader);
  EXPECT_EQ(read_file(dir / "a.wav"), "new wav");
  EXPECT_EQ(read_file(dir / "real.srt"), "new srt");
  EXPECT_TRUE(fs::is_symlink(dir / "link.srt"));
  EXPECT_EQ(read_file(dir / "new.json"), "{}");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.wav", "link.srt", "new.json", "pipe", "real.srt"}));
}

// A thread of a child process that does nothing, as the threads of a runtime do, so that a signal
// for the whole process may go to it; and how a signal is sent: to the writing thread, to that
// other thread, or to the process.
enum class SentTo { writer, other_thread, process };
struct IdleThread {
  std::atomic<pid_t> id{0};
  std::jthread thread{[this](std::stop_token stop) {
    id.store(static_cast<pid_t>(::syscall(SYS_gettid)));
    while (!stop.stop_requested()) ::pause();
  }};
  IdleThread() {
    while (id.load() == 0) std::this_thread::yield();
  }
  // The child ends with _exit: no joining a thread that sleeps in pause().
  ~IdleThread() { thread.detach(); }
  void send(SentTo to, int signal_number) const {
    if (to == SentTo::writer) std::raise(signal_number);
    if (to == SentTo::other_thread) ::syscall(SYS_tgkill, ::getpid(), id.load(), signal_number);
    if (to == SentTo::process) ::kill(::getpid(), signal_number);
  }
};

// Sleeps in a child that a signal is about to end, for at most that many fifths of a second.
void wait_for_the_end(int fifths) {
  const timespec fifth{0, 200'000'000};
  for (int i = 0; i < fifths; ++i) ::nanosleep(&fifth, nullptr);
}

std::string name_of(int signal_number, SentTo to) {
  static constexpr const char* names[] = {"to the writer", "to another thread", "to the process"};
  return fmt::format("{}, {}", strsignal(signal_number), names[static_cast<int>(to)]);
}

// A signal that ends the program while a new file exists removes it first, then takes the
// action the program had for it, whichever thread it reaches; an ignored signal stays ignored.
// A handler that returns leaves the program going on: the set the signal undid fails, and the
// next one is written. The check runs while the new file exists: there the signal comes, and the
// writer waits for it.
volatile std::sig_atomic_t handled = 0;
TEST(WriteFileReplacing, ASignalThatEndsTheProgramRemovesTheNewFile) {
  enum class Before { default_action, handler, returning_handler, ignored };
  struct Case {
    int signal_number;
    Before before;
    SentTo to;
  };
  for (const Case& c : {Case{SIGTERM, Before::default_action, SentTo::writer},
                        Case{SIGINT, Before::default_action, SentTo::other_thread},
                        Case{SIGPIPE, Before::default_action, SentTo::process},
                        Case{SIGHUP, Before::handler, SentTo::other_thread},
                        Case{SIGQUIT, Before::returning_handler, SentTo::writer},
                        Case{SIGTERM, Before::ignored, SentTo::process}}) {
    ScratchDir dir;
    const fs::path target = dir / "out.wav";
    write_file(target, "old");
    const int status = wait_status_in_child([&] {
      // A shell may start the tests with SIGINT ignored.
      if (c.before == Before::default_action) std::signal(c.signal_number, SIG_DFL);
      if (c.before == Before::handler) std::signal(c.signal_number, [](int) { ::_exit(7); });
      if (c.before == Before::returning_handler) std::signal(c.signal_number, [](int) { handled = 1; });
      if (c.before == Before::ignored) std::signal(c.signal_number, SIG_IGN);
      const IdleThread idle;
      auto written = write_file_replacing(target, bytes_of("new"), [&](const fs::path&) -> Result<void> {
        idle.send(c.to, c.signal_number);
        // Taken, the signal ends the program meanwhile; else the write goes on.
        const bool ends = c.before == Before::default_action || c.before == Before::handler;
        wait_for_the_end(ends ? 50 : 1);
        return {};
      });
      if (c.before == Before::returning_handler) {
        const bool undone = !written && written.error().text() == "Interrupted system call";
        return undone && handled == 1 && write_file_replacing(target, bytes_of("again")) ? 0 : 1;
      }
      // Ignored, the signal changed nothing: the file is written and the signal still ignored.
      struct sigaction after {};
      ::sigaction(c.signal_number, nullptr, &after);
      return written && after.sa_handler == SIG_IGN ? 0 : 1;
    });
    const std::string name = name_of(c.signal_number, c.to);
    switch (c.before) {
      case Before::default_action:
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << name;
        EXPECT_EQ(read_file(target), "old") << name;
        break;
      case Before::handler:
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << name;
        EXPECT_EQ(read_file(target), "old") << name;
        break;
      case Before::returning_handler:
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
        EXPECT_EQ(read_file(target), "again") << name;
        break;
      case Before::ignored:
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
        EXPECT_EQ(read_file(target), "new") << name;
        break;
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.wav"}) << name;
  }
}

// A signal that comes as a new file is made, to the process or to a thread that does not write,
// removes it all the same: the writer lists it as it makes it. The check holds the writer after
// that, so that the signal finds the file there.
TEST(WriteFileReplacing, ASignalAsTheNewFileIsMadeRemovesIt) {
  for (const SentTo to : {SentTo::process, SentTo::other_thread}) {
    ScratchDir dir;
    const fs::path target = dir / "out.wav";
    write_file(target, "old");
    bool sent = false;
    const auto status = wait_status_traced(
        [&] {
          std::signal(SIGTERM, SIG_DFL);
          const IdleThread idle;
          (void)write_file_replacing(target, bytes_of("new"), [](const fs::path&) -> Result<void> {
            wait_for_the_end(50);
            return {};
          });
          return 1;
        },
        [&](const testing::SyscallStop& stop) {
          if (!stop.returning || stop.number != SYS_openat || stop.result < 0 || sent) return;
          if (!fs::path(text_in(stop.child, stop.args[1])).filename().string().starts_with(".orvane-")) return;
          if (to == SentTo::process) ::kill(stop.child, SIGTERM);
          // The child's idle thread: the one that is neither its first nor its signal thread.
          if (to == SentTo::other_thread) {
            for (const auto& task : fs::directory_iterator(fmt::format("/proc/{}/task", stop.child))) {
              const pid_t id = std::stoi(task.path().filename().string());
              if (id != stop.child && read_file(task.path() / "comm") != "orvane-signals\n")
                ::syscall(SYS_tgkill, stop.child, id, SIGTERM);
            }
          }
          sent = true;
        });
    if (!status) GTEST_SKIP() << "this process may not trace its child";
    const std::string name = name_of(SIGTERM, to);
    EXPECT_TRUE(sent) << name;
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << name;
    EXPECT_EQ(read_file(target), "old") << name;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.wav"}) << name;
  }
}

// A name of an open descriptor is written to the descriptor as it stands, never renamed over
// the file behind it: appended where the program's output goes, between what others wrote
// before and after it through the same descriptor, and the file stays the same file.
TEST(WriteFilesReplacing, NamesOfDescriptorsAreWrittenToTheDescriptor) {
  ScratchDir dir;
  fs::create_symlink("/dev/stdout", dir / "out-link.wav");
  struct Case {
    fs::path name;
    int fd;
    bool append;  // as `>>` opens it; else as `>` does, shared with the writer before
  };
  for (const Case& c : {Case{"/dev/stdout", 1, true}, Case{"/dev/fd/1", 1, false}, Case{"/proc/self/fd/1", 1, true},
                        Case{"/dev/stderr", 2, false}, Case{"/dev/fd/2", 2, true}, Case{"/proc/self/fd/2", 2, false},
                        Case{dir / "out-link.wav", 1, false}}) {
    const fs::path stream = dir / "stream.bin";
    write_file(stream, "BEFORE\n");
    struct stat before {};
    ASSERT_EQ(::stat(stream.c_str(), &before), 0);
    const int status = status_in_child([&] {
      const int fd = ::open(stream.c_str(), O_WRONLY | (c.append ? O_APPEND : 0));
      if (fd < 0 || ::lseek(fd, 0, SEEK_END) < 0 || ::dup2(fd, c.fd) != c.fd) return 2;
      const auto wav = bytes_of("WAV");
      const FileOutput outputs[] = {{c.name, wav}};
      if (!write_files_replacing(outputs)) return 1;
      return ::write(c.fd, "AFTER\n", 6) == 6 ? 0 : 3;
    });
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(read_file(stream), "BEFORE\nWAVAFTER\n") << c.name;
    struct stat after {};
    ASSERT_EQ(::stat(stream.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
  }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"out-link.wav", "stream.bin"}));
}

// A regular file that must be written in place (its folder takes no new file) is written
// after every pipe and device, and gets back what it held when its own write fails; the
// files of the set that were to be replaced stay as they were either way.
TEST(WriteFilesReplacing, AFileWrittenInPlaceIsWrittenLastAndPutBackOnFailure) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScratchDir dir;
  const fs::path locked = dir / "locked";
  const fs::path open = dir / "open";
  write_file(locked / "x.wav", "old x");
  write_file(open / "a.wav", "old a");
  fs::permissions(locked / "x.wav", fs::perms(0666));
  fs::permissions(open / "a.wav", fs::perms(0666));
  fs::permissions(open, fs::perms(0777));
  fs::permissions(locked, fs::perms(0555));
  const auto a = bytes_of("new a");
  const auto x = bytes_of("new x");
  const auto vtt = bytes_of("WEBVTT");
  const std::vector<std::uint8_t> large(4096, 'x');
  auto outcome = [](const Result<void>& written) { return written ? std::string("written") : written.error().text(); };

  // The device fails after the file written in place was reached: it is still as it was.
  std::string error;
  EXPECT_EQ(status_as_unprivileged_child([&] {
              const FileOutput outputs[] = {{open / "a.wav", a}, {locked / "x.wav", x}, {"/dev/full", vtt}};
              return outcome(write_files_replacing(outputs)) == "ghi /dev/full: No space left on device" ? 0 : 1;
            }),
            0);
  EXPECT_EQ(read_file(locked / "x.wav"), "old x");
  EXPECT_EQ(read_file(open / "a.wav"), "old a");

  // The file written in place passes the size a process may write: what it held comes back.
  EXPECT_EQ(status_as_unprivileged_child([&] {
              const rlimit limit{1024, 1024};
              if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
              const FileOutput outputs[] = {{open / "a.wav", a}, {locked / "x.wav", large}};
              return outcome(write_files_replacing(outputs)) == "ghi " + (locked / "x.wav").string() + ": File too large"
                         ? 0
                         : 1;
            }),
            0);
  EXPECT_EQ(read_file(locked / "x.wav"), "old x");
  EXPECT_EQ(read_file(open / "a.wav"), "old a");

  // All well: both written.
  EXPECT_EQ(status_as_unprivileged_child([&] {
              const FileOutput outputs[] = {{open / "a.wav", a}, {locked / "x.wav", x}, {"/dev/null", vtt}};
              return outcome(write_files_replacing(outputs)) == "written" ? 0 : 1;
            }),
            0);
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(read_file(locked / "x.wav"), "new x");
  EXPECT_EQ(read_file(open / "a.wav"), "new a");
  EXPECT_EQ(names_in(open), std::vector<std::string>{"a.wav"});
}

// A signal while a file is written in place (here as its first piece has been written) gives
// it back what it held and leaves the rest of its set as it was. Sent to the writer, it comes
// before the next piece; sent to the process, it may find the set already whole. Never is one
// file new and another old, nor a file half new.
TEST(WriteFilesReplacing, ASignalWhileAFileIsWrittenInPlacePutsBackWhatItHeld) {
  ScratchDir dir;
  const fs::path locked = dir / "locked";
  const fs::path open = dir / "open";
  const std::string old_x(300'000, 'o');
  const std::vector<std::uint8_t> x(800'000, 'n');
  const auto a = bytes_of("new a");
  for (const SentTo to : {SentTo::writer, SentTo::process}) {
    write_file(locked / "x.wav", old_x);
    write_file(open / "a.wav", "old a");
    fs::permissions(locked / "x.wav", fs::perms(0666));
    fs::permissions(open, fs::perms(0777));
    fs::permissions(locked, fs::perms(0555));
    bool sent = false;
    const auto status = wait_status_traced(
        [&] {
          if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) return 2;
          std::signal(SIGTERM, SIG_DFL);
          const IdleThread idle;
          const FileOutput outputs[] = {{open / "a.wav", a}, {locked / "x.wav", x}};
          return write_files_replacing(outputs) ? 0 : 1;
        },
        [&](const testing::SyscallStop& stop) {
          if (sent || !stop.returning || stop.result <= 0) return;
          if (stop.number != SYS_write && stop.number != SYS_pwrite64) return;
          if (testing::descriptor_target(stop.child, stop.args[0]) != locked / "x.wav") return;
          if (to == SentTo::writer) ::syscall(SYS_tgkill, stop.child, stop.child, SIGTERM);
          if (to == SentTo::process) ::kill(stop.child, SIGTERM);
          sent = true;
        });
    fs::permissions(locked, fs::perms::owner_all);
    if (!status) GTEST_SKIP() << "this process may not trace its child";
    const std::string name = name_of(SIGTERM, to);
    EXPECT_TRUE(sent) << name;
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << name;
    const std::string x_now = read_file(locked / "x.wav");
    const std::string a_now = read_file(open / "a.wav");
    const bool old_set = x_now == old_x && a_now == "old a";
    const bool new_set = x_now == std::string(x.begin(), x.end()) && a_now == "new a";
    EXPECT_TRUE(to == SentTo::writer ? old_set : old_set || new_set)
        << name << ": x.wav has " << x_now.size() << " bytes, a.wav holds " << a_now;
    EXPECT_EQ(names_in(open), std::vector<std::string>{"a.wav"}) << name;
    EXPECT_EQ(names_in(locked), std::vector<std::string>{"x.wav"}) << name;
  }
}

// A rename that the system would refuse is found before any file changes: a sticky folder
// where the target is another user's, an immutable target, an append-only folder. The error
// names the file, and the file renamed before it in the set is still the old one.
TEST(WriteFilesReplacing, ARenameThatWouldBeRefusedIsFoundBeforeAnyFileChanges) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user and to set inode flags";
  const auto wav = bytes_of("new wav");
  const auto srt = bytes_of("new srt");
  struct Case {
    const char* name;
    std::function<bool(const fs::path& dir)> lock;  // false where the file system cannot
    std::function<void(const fs::path& dir)> unlock;
    bool unprivileged;
    const char* refused;  // the first file whose rename would be refused
  };
  const Case cases[] = {
      {"sticky folder, another user's file",
       [](const fs::path& dir) {
         fs::permissions(dir, fs::perms(01777));
         return ::chown((dir / "x.srt").c_str(), nobody - 1, nobody - 1) == 0 &&
                ::chown((dir / "x.wav").c_str(), nobody, nobody) == 0;
       },
       [](const fs::path&) {}, true, "x.srt"},
      {"immutable file", [](const fs::path& dir) { return set_inode_flag(dir / "x.srt", FS_IMMUTABLE_FL, true); },
       [](const fs::path& dir) { set_inode_flag(dir / "x.srt", FS_IMMUTABLE_FL, false); }, false, "x.srt"},
      {"append-only folder", [](const fs::path& dir) { return set_inode_flag(dir, FS_APPEND_FL, true); },
       [](const fs::path& dir) { set_inode_flag(dir, FS_APPEND_FL, false); }, false, "x.wav"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    const fs::path dir = scratch / "out";
    write_file(dir / "x.wav", "old wav");
    write_file(dir / "x.srt", "old srt");
    if (!c.lock(dir)) {
      c.unlock(dir);
      std::cout << "skipped: " << c.name << " (the file system has no such flag)\n";
      continue;
    }
    const FileOutput outputs[] = {{dir / "x.wav", wav}, {dir / "x.srt", srt}};
    auto write = [&] {
      auto written = write_files_replacing(outputs);
      return !written && written.error().text() == "ghi " + (dir / c.refused).string() + ": Operation not permitted"
                 ? 0
                 : 1;
    };
    EXPECT_EQ(c.unprivileged ? status_as_unprivileged_child(write) : write(), 0) << c.name;
    c.unlock(dir);
    EXPECT_EQ(read_file(dir / "x.wav"), "old wav") << c.name;
    EXPECT_EQ(read_file(dir / "x.srt"), "old srt") << c.name;
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"x.srt", "x.wav"})) << c.name;
  }
}

// A rename that fails all the same (here the new file vanishes just before it) puts back the
// files already replaced, and removes the one that replaced nothing.
TEST(WriteFilesReplacing, AFailedRenamePutsBackTheFilesAlreadyReplaced) {
  ScratchDir dir;
  write_file(dir / "a.wav", "old a");
  write_file(dir / "b.srt", "old b");
  write_file(dir / "c.vtt", "old c");
  const auto content = bytes_of("new");
  const fs::path b = dir / "b.srt";
  const auto status = wait_status_traced(
      [&] {
        const FileOutput outputs[] = {{dir / "new.json", content}, {dir / "a.wav", content}, {b, content}, {dir / "c.vtt", content}};
        auto written = write_files_replacing(outputs);
        return !written && written.error().text() == "ghi " + b.string() + ": No such file or directory" ? 0 : 1;
      },
      at_renames([&](pid_t, const std::string& from, const std::string& to) {
        if (to == b.string()) ::unlink(from.c_str());
      }));
  if (!status) GTEST_SKIP() << "this process may not trace its child";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_EQ(read_file(dir / "a.wav"), "old a");
  EXPECT_EQ(read_file(dir / "b.srt"), "old b");
  EXPECT_EQ(read_file(dir / "c.vtt"), "old c");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.wav", "b.srt", "c.vtt"}));
}

// A signal that comes between two renames of a set waits until the set is whole, then ends
// the program as it would have: the files are all new, and no new file is left behind. So
// too when another thread of the program (as the terminal UI has) is the one that receives it.
// (The writer waits after the set: a program that ends on its own as the set is whole may end
// before the signal does.)
TEST(WriteFilesReplacing, ASignalBetweenTwoRenamesWaitsForTheWholeSet) {
  for (const bool other_thread : {false, true}) {
    for (const int signal_number : {SIGTERM, SIGINT}) {
      ScratchDir dir;
      for (const char* name : {"a.wav", "b.srt", "c.vtt"}) write_file(dir / name, "old");
      const auto content = bytes_of("new");
      const fs::path b = dir / "b.srt";
      bool sent = false;
      const auto status = wait_status_traced(
          [&] {
            std::signal(signal_number, SIG_DFL);  // a shell may start the tests with SIGINT ignored
            // Not traced: a signal for the process goes to it while the writer holds it back.
            std::optional<std::jthread> idle;
            if (other_thread) idle.emplace([](std::stop_token stop) {
              while (!stop.stop_requested()) ::pause();
            });
            const FileOutput outputs[] = {{dir / "a.wav", content}, {b, content}, {dir / "c.vtt", content}};
            const int outcome = write_files_replacing(outputs) ? 0 : 1;
            wait_for_the_end(50);
            if (idle) ::_exit(outcome);  // no joining a thread that sleeps in pause()
            return outcome;
          },
          at_renames([&](pid_t child, const std::string&, const std::string& to) {
            if (to != b.string() || sent) return;
            ::kill(child, signal_number);
            sent = true;
          }));
      if (!status) GTEST_SKIP() << "this process may not trace its child";
      const std::string name = std::string(strsignal(signal_number)) + (other_thread ? ", other thread" : "");
      EXPECT_TRUE(sent) << name;
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number) << name;
      for (const char* file : {"a.wav", "b.srt", "c.vtt"}) EXPECT_EQ(read_file(dir / file), "new") << name << " " << file;
      EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.wav", "b.srt", "c.vtt"})) << name;
    }
  }
}

TEST(OutputsCollide, SameFileByAnyNameButNotAPipeOrDevice) {
  ScratchDir dir;
  write_file(dir / "a.wav", "x");
  fs::create_symlink("a.wav", dir / "link.wav");
  fs::create_hard_link(dir / "a.wav", dir / "hard.wav");
  fs::create_directory(dir / "sub");
  fs::create_symlink("later.srt", dir / "dangling.srt");
  fs::create_directory_symlink("sub", dir / "subdir");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const testing::ScopedCurrentDir inside(dir.path());
  struct Case {
    const char* a;
    const char* b;
    bool collide;
  };
  for (const Case& c : {Case{"a.wav", "./a.wav", true}, Case{"a.wav", "link.wav", true},
                        Case{"a.wav", "hard.wav", true}, Case{"a.wav", "sub/../a.wav", true},
                        Case{"new.srt", "./sub/../new.srt", true}, Case{"dangling.srt", "later.srt", true},
                        Case{"subdir/x.srt", "sub/x.srt", true}, Case{"a.wav", "b.wav", false},
                        Case{"x.srt", "sub/x.srt", false}, Case{"pipe", "./pipe", false},
                        Case{"/dev/null", "/dev/null", false}}) {
    EXPECT_EQ(outputs_collide(c.a, c.b), c.collide) << c.a << " " << c.b;
    EXPECT_EQ(outputs_collide(c.b, c.a), c.collide) << c.b << " " << c.a;
  }
  EXPECT_TRUE(outputs_collide(dir / "a.wav", "link.wav"));

  // Names of descriptors write in turn where those lead, even into one file; a file that is
  // also named by its path would be replaced under them.
  const int status = status_in_child([&] {
    const int fd = ::open((dir / "a.wav").c_str(), O_WRONLY | O_APPEND);
    if (fd < 0 || ::dup2(fd, 1) != 1 || ::dup2(fd, 2) != 2) return 2;
    const bool descriptors = !outputs_collide("/dev/stdout", "/dev/fd/1") && !outputs_collide("/dev/stdout", "/dev/stderr");
    const bool file = outputs_collide("/dev/stdout", "a.wav") && outputs_collide("hard.wav", "/proc/self/fd/2");
    return descriptors && file ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace orvane
