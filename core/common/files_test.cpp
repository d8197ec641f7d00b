#include "core/common/files.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include <gtest/gtest.h>

#include "core/common/test_support.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;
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
    constexpr uid_t nobody = 65534;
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

// A signal that ends the program while a new file exists removes it first, then takes the
// action the program had for it; an ignored signal stays ignored. The check runs while the
// new file exists: there the signal comes.
TEST(WriteFileReplacing, ASignalThatEndsTheProgramRemovesTheNewFile) {
  enum class Before { default_action, handler, ignored };
  struct Case {
    int signal_number;
    Before before;
  };
  for (const Case& c : {Case{SIGTERM, Before::default_action}, Case{SIGINT, Before::default_action},
                        Case{SIGHUP, Before::handler}, Case{SIGTERM, Before::ignored}}) {
    ScratchDir dir;
    const fs::path target = dir / "out.wav";
    write_file(target, "old");
    const int status = wait_status_in_child([&] {
      if (c.before == Before::handler) std::signal(c.signal_number, [](int) { ::_exit(7); });
      if (c.before == Before::ignored) std::signal(c.signal_number, SIG_IGN);
      auto written = write_file_replacing(target, bytes_of("new"), [&](const fs::path&) -> Result<void> {
        std::raise(c.signal_number);
        return {};
      });
      // Ignored, the signal changed nothing: the file is written and the signal still ignored.
      struct sigaction after {};
      ::sigaction(c.signal_number, nullptr, &after);
      return written && after.sa_handler == SIG_IGN ? 0 : 1;
    });
    const std::string name = strsignal(c.signal_number);
    switch (c.before) {
      case Before::default_action:
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << name;
        EXPECT_EQ(read_file(target), "old") << name;
        break;
      case Before::handler:
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << name;
        EXPECT_EQ(read_file(target), "old") << name;
        break;
      case Before::ignored:
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
        EXPECT_EQ(read_file(target), "new") << name;
        break;
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.wav"}) << name;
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
}

}  // namespace
}  // namespace orvane
