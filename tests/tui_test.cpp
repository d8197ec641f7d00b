// The terminal UI as a user runs it: the real program in a shell inside a private tmux server
// (80 x 24, UTF-8), keys sent with send-keys and the screen read back with capture-pane.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/program.hpp"

extern char** environ;

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Runs a command (looked up on PATH) and returns its standard output. A command that leaves a
// process behind (the tmux server) must not capture it: that process would hold the pipe open.
std::string run_command(const std::vector<std::string>& args, bool capture = true) {
  std::vector<char*> argv;
  std::vector<std::string> texts = args;
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  if (spawned != 0) {
    close(out_pipe[0]);
    throw std::runtime_error("spawn " + args[0]);
  }
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(out_pipe[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  close(out_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

std::string shell_quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string program() {
  const char* path = std::getenv("ORVANE_PROGRAM");
  if (path == nullptr) throw std::runtime_error("ORVANE_PROGRAM is not set");
  return path;
}

// A shell in a tmux server of its own, removed with the object.
class TmuxShell {
 public:
  explicit TmuxShell(const fs::path& dir) : dir_(dir), socket_(dir / "tmux.sock") {
    write_file(dir / "tmux.conf", "set -g default-terminal tmux-256color\n");
    tmux({"-f", (dir / "tmux.conf").string(), "new-session", "-d", "-x", "80", "-y", "24", "-c", dir.string(), "-e",
          "LANG=C.UTF-8", "-e", "LC_ALL=C.UTF-8", "/bin/sh"},
         false);
  }
  ~TmuxShell() { tmux({"kill-server"}); }
  TmuxShell(const TmuxShell&) = delete;
  TmuxShell& operator=(const TmuxShell&) = delete;

  // A command line typed into the shell; `expect_exit` waits for its exit status.
  void run(const std::string& command_line) {
    ++commands_;
    type(command_line + "; echo EXIT" + std::to_string(commands_) + ":$?");
    keys({"Enter"});
  }
  void expect_exit(int status) { expect("EXIT" + std::to_string(commands_) + ":" + std::to_string(status) + "\n"); }
  void keys(const std::vector<std::string>& names) {
    std::vector<std::string> args{"send-keys"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
  }
  void type(const std::string& text) { tmux({"send-keys", "-l", text}); }
  std::string screen() { return tmux({"capture-pane", "-p"}); }
  std::string format(const std::string& text) { return tmux({"display-message", "-p", text}); }

  // Waits until the screen satisfies the condition; the last screen either way.
  bool wait_until(const std::function<bool(const std::string&)>& condition, std::string* last = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string shown;
    for (;;) {
      shown = screen();
      if (condition(shown) || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (last != nullptr) *last = shown;
    return condition(shown);
  }
  // Waits until the screen shows the text (or, with `present` false, no longer shows it).
  void expect(const std::string& text, bool present = true) {
    std::string last;
    const bool met =
        wait_until([&](const std::string& shown) { return (shown.find(text) != std::string::npos) == present; }, &last);
    EXPECT_TRUE(met) << (present ? "never shown: " : "still shown: ") << text << "\n" << last;
  }

  // The terminal is back in its normal mode: canonical input with echo, the main screen.
  void expect_terminal_restored() {
    run("stty -a > stty.txt");
    expect_exit(0);
    const std::string settings = read_file(dir_ / "stty.txt");
    EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("-icanon"), std::string::npos) << settings;
    EXPECT_NE(settings.find(" echo "), std::string::npos) << settings;
    EXPECT_EQ(settings.find("-echo "), std::string::npos) << settings;
    EXPECT_EQ(format("#{alternate_on}"), "0\n");
  }

 private:
  std::string tmux(std::vector<std::string> args, bool capture = true) {
    args.insert(args.begin(), {"env", "-u", "TMUX", "tmux", "-u", "-S", socket_.string()});
    return run_command(args, capture);
  }

  fs::path dir_;
  fs::path socket_;
  int commands_ = 0;
};

// The two ONNX files of a model folder as options.
std::string model_options(const fs::path& folder) {
  return "--acoustic " + shell_quoted(folder / "acoustic.onnx") + " --vocoder " + shell_quoted(folder / "vocoder.onnx");
}

std::string tui_command(const std::string& options) { return shell_quoted(program()) + " tui " + options; }

std::string demo_models() {
  return model_options(test_models_dir());
}

TEST(TerminalUi, TypesOpensPopupsWritesTheFilesAndQuitsCleanly) {
  const fs::path dir = fresh_directory("tui-session");
  TmuxShell shell(dir);
  shell.run(tui_command(demo_models() + " --text '' --output out.wav --srt out.srt --vtt out.vtt"));
  shell.expect("Local sẵn sàng · 24000 Hz");
  shell.type("Xin chào Việt Nam");
  shell.expect("│Xin chào Việt Nam ");
  shell.expect("north · 17 ký tự");

  shell.keys({"C-p"});
  shell.expect("Cài đặt âm thanh · Ctrl+P");
  shell.keys({"m", "Up"});
  shell.expect("Max ký tự/chunk 350");
  shell.expect("Tốc độ          1.05×");
  shell.keys({"?"});
  shell.expect("Giải thích cài đặt · ?");
  shell.keys({"Escape"});
  shell.expect("Giải thích cài đặt", false);
  shell.expect("Cài đặt âm thanh");
  shell.keys({"Escape"});
  shell.expect("Cài đặt âm thanh", false);
  shell.keys({"F1"});
  shell.expect("Giải thích cài đặt · ?");
  shell.keys({"Escape"});
  shell.expect("Giải thích cài đặt", false);

  shell.keys({"C-s"});
  shell.expect("local: đã ghi out.wav (");
  shell.expect("│Xong · ");
  EXPECT_EQ(read_file(dir / "out.wav").substr(0, 4), "RIFF");
  EXPECT_EQ(read_file(dir / "out.srt").substr(0, 2), "1\n");
  EXPECT_EQ(read_file(dir / "out.vtt").substr(0, 6), "WEBVTT");

  shell.keys({"C-q"});
  shell.expect_exit(0);
  shell.expect_terminal_restored();
}

TEST(TerminalUi, AFailedModelLoadShowsItsErrorAndTheApplicationStaysUsable) {
  const fs::path dir = fresh_directory("tui-missing-model");
  TmuxShell shell(dir);
  shell.run(tui_command("--acoustic missing.onnx --vocoder missing.onnx --output out.wav"));
  shell.expect("Lỗi: nạp model: ");
  shell.keys({"Delete"});
  shell.type("Một hai");
  shell.expect("│Một hai ");
  shell.keys({"C-s"});
  shell.expect("Lỗi: Model local chưa sẵn sàng");
  shell.keys({"Tab", "C-r"});
  shell.expect("Lỗi: Chưa có --server");
  shell.keys({"Escape"});
  shell.expect_exit(0);
  EXPECT_FALSE(fs::exists(dir / "out.wav"));
  shell.expect_terminal_restored();
}

TEST(TerminalUi, QuittingDuringAJobLeavesNoOutputFile) {
  const fs::path dir = fresh_directory("tui-quit-during-job");
  TmuxShell shell(dir);
  std::string long_text;
  for (int i = 0; i < 20; ++i) long_text += "Xin chào các bạn, hôm nay trời rất đẹp. ";
  shell.run(tui_command(model_options(test_models_dir() / "bench") + " --text '" + long_text +
                        "' --output out.wav --srt out.srt"));
  shell.expect("Local sẵn sàng");
  shell.keys({"C-s"});
  shell.expect("│đang chạy…");
  shell.keys({"C-q"});
  shell.expect_exit(0);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"tmux.conf", "tmux.sock"}));
  shell.expect_terminal_restored();
}

TEST(TerminalUi, TheTerminalIsRestoredAfterATerminalErrorAndAfterASignal) {
  const fs::path dir = fresh_directory("tui-restore");
  TmuxShell shell(dir);
  shell.run("TERM=dumb " + tui_command(demo_models()));
  shell.expect("Error: terminal");
  shell.expect_exit(1);
  shell.expect_terminal_restored();

  // The program replaces a script that notes its process id first.
  write_file(dir / "run.sh", "echo $$ > pid.txt\nexec " + tui_command(demo_models()) + "\n");
  for (const auto& [name, number] : {std::pair{"SEGV", SIGSEGV}, std::pair{"TERM", SIGTERM}}) {
    fs::remove(dir / "pid.txt");
    shell.run("sh run.sh");
    shell.expect("Local sẵn sàng");
    const std::string pid = read_file(dir / "pid.txt");
    run_command({"kill", std::string("-") + name, pid.substr(0, pid.find('\n'))});
    shell.expect_exit(128 + number);
    shell.expect_terminal_restored();
  }
}

TEST(TerminalUi, WithoutATerminalBothWaysInReportTheRawModeError) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"tui"}, std::vector<std::string>{}}) {
    auto run = run_program(args, {.working_directory = fresh_directory("tui-no-terminal")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Error: enable raw mode\n\nCaused by:\n    Inappropriate ioctl for device\n");
  }
}

}  // namespace
}  // namespace orvane::testing
