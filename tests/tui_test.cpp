// The terminal UI as a user runs it: the real program in a shell inside a private tmux server
// (80 x 24, UTF-8), keys sent with send-keys and the screen read back with capture-pane.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/http_client.hpp"
#include "tests/program.hpp"
#include "tests/support/fake_http_server.hpp"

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

// A shell in a tmux server of its own, removed with the object. The server passes extended
// keys (Ctrl+Enter) to a program that asks for them.
class TmuxShell {
 public:
  explicit TmuxShell(const fs::path& dir, int width = 80, int height = 24) : dir_(dir), socket_(dir / "tmux.sock") {
    write_file(dir / "tmux.conf", "set -g default-terminal tmux-256color\nset -s extended-keys on\n");
    tmux({"-f", (dir / "tmux.conf").string(), "new-session", "-d", "-x", std::to_string(width), "-y",
          std::to_string(height), "-c", dir.string(), "-e", "LANG=C.UTF-8", "-e", "LC_ALL=C.UTF-8", "/bin/sh"},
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
  // Pastes the text as a terminal does: bracketed when the program asked for it, line breaks
  // sent as carriage returns.
  void paste(const std::string& text) {
    write_file(dir_ / "paste.txt", text);
    tmux({"load-buffer", (dir_ / "paste.txt").string()});
    tmux({"paste-buffer", "-p", "-d"});
    fs::remove(dir_ / "paste.txt");
  }
  std::string screen() { return tmux({"capture-pane", "-p"}); }
  void tmux_command(const std::vector<std::string>& args) { tmux(args); }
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
    // Bracketed paste and extended keys are off again: a paste and Ctrl+Enter reach the shell
    // without escape sequences.
    run("cat > typed.txt");
    paste("x\ty");
    keys({"C-Enter", "Enter", "C-d"});
    expect_exit(0);
    const std::string typed = read_file(dir_ / "typed.txt");
    EXPECT_EQ(typed.find('\x1b'), std::string::npos) << typed;
    EXPECT_NE(typed.find("x\ty"), std::string::npos) << typed;
    fs::remove(dir_ / "typed.txt");
    fs::remove(dir_ / "stty.txt");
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

// The names in a directory, sorted.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A job's files out.wav, out.srt and out.vtt, each as its kind begins.
void expect_job_files(const fs::path& dir) {
  EXPECT_EQ(read_file(dir / "out.wav").substr(0, 4), "RIFF");
  EXPECT_EQ(read_file(dir / "out.srt").substr(0, 2), "1\n");
  EXPECT_EQ(read_file(dir / "out.vtt").substr(0, 6), "WEBVTT");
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
  for (const std::string opener : {"?", "F1"}) {
    shell.keys({opener});
    shell.expect("Giải thích cài đặt · ?");
    shell.keys({"Escape"});
    shell.expect("Giải thích cài đặt", false);
    shell.expect("Cài đặt âm thanh");
  }
  shell.keys({"Escape"});
  shell.expect("Cài đặt âm thanh", false);
  // The whole help shows at 80 x 24, down to how to close it; so does the footer's quit key.
  shell.keys({"F1"});
  shell.expect("Giải thích cài đặt · ?");
  shell.expect("│Esc hoặc ? để đóng");
  shell.keys({"Escape"});
  shell.expect("Giải thích cài đặt", false);
  shell.expect("Ctrl+Q/Esc thoát");

  // Ctrl+Enter, which the terminal reports in its extended form once asked.
  shell.keys({"C-Enter"});
  shell.expect("local: đã ghi out.wav (");
  shell.expect("│Xong · ");
  expect_job_files(dir);

  shell.keys({"C-q"});
  shell.expect_exit(0);
  shell.expect_terminal_restored();
}

// A file of a job that cannot be written fails the job: the WAV keeps what it held, no new
// file stays behind, and the screen shows the error, which names the file, once, where "Xong"
// would stand.
TEST(TerminalUi, AFailedWriteIsTheJobsErrorAndLeavesTheOldWav) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const fs::path dir = fresh_directory("tui-failed-write");
  write_file(dir / "out.wav", "old");
  TmuxShell shell(dir);
  shell.run(tui_command(demo_models() + " --text 'Xin chào' --output out.wav --srt /dev/full"));
  shell.expect("Local sẵn sàng");
  shell.keys({"C-s"});
  const std::string error = "Lỗi: ghi /dev/full: No space left on device";
  shell.expect(error);
  const std::string screen = shell.screen();
  EXPECT_EQ(screen.find(error), screen.rfind(error)) << screen;
  EXPECT_EQ(screen.find("Xong"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("đã ghi"), std::string::npos) << screen;
  EXPECT_EQ(read_file(dir / "out.wav"), "old");
  shell.keys({"C-q"});
  shell.expect_exit(0);
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"out.wav", "tmux.conf", "tmux.sock"}));
}

// The terminal UI draws on its terminal: an output there (standard output named as a file, or
// any terminal) is refused before it starts, as a command line that does not fit.
TEST(TerminalUi, AnOutputOnATerminalIsRefusedAtStart) {
  const fs::path dir = fresh_directory("tui-terminal-output");
  TmuxShell shell(dir);
  std::string tty = shell.format("#{pane_tty}");
  tty.erase(tty.find('\n'));
  for (const std::string& options : {std::string("--output /dev/stdout"), "--srt " + tty}) {
    shell.run(tui_command(demo_models() + " " + options));
    // The screen wraps the message: its start.
    shell.expect(options + " là terminal, giao diện terminal");
    shell.expect_exit(2);
  }
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"tmux.conf", "tmux.sock"}));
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

// The milliseconds of the last finished job, as the progress pane shows them.
long finished_job_ms(const std::string& screen) {
  const std::string lead = "│Xong · ";
  const std::size_t at = screen.find(lead);
  return at == std::string::npos ? -1 : std::stol(screen.substr(at + lead.size()));
}

TEST(TerminalUi, QuittingDuringALongLocalJobEndsPromptlyAndLeavesNoFile) {
  const fs::path dir = fresh_directory("tui-quit-during-job");
  TmuxShell shell(dir);
  // About ten chunks on the benchmark pair, whose every chunk has the compute of a real voice.
  std::string long_text;
  for (int i = 0; i < 60; ++i) long_text += "Xin chào các bạn, hôm nay trời rất đẹp. ";
  shell.run(tui_command(model_options(test_models_dir() / "bench") + " --text '" + long_text +
                        "' --output out.wav --srt out.srt"));
  shell.expect("Local sẵn sàng");
  // The job's own duration, from a run to its end.
  shell.keys({"C-s"});
  std::string screen;
  ASSERT_TRUE(shell.wait_until([](const std::string& shown) { return finished_job_ms(shown) >= 0; }, &screen))
      << screen;
  const long job_ms = finished_job_ms(screen);
  fs::remove(dir / "out.wav");
  fs::remove(dir / "out.srt");

  shell.keys({"C-s"});
  shell.expect("│đang chạy…");
  const auto start = std::chrono::steady_clock::now();
  shell.keys({"C-q"});
  shell.expect_exit(0);
  const auto quit_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // The synthesis stops at its next chunk: far sooner than the job would have ended.
  EXPECT_LT(quit_ms, job_ms / 2) << "job " << job_ms << " ms";
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"tmux.conf", "tmux.sock"}));
  shell.expect_terminal_restored();
}

// A text of `count` characters in lines of 60 (the line feeds counted), its last line marked.
std::string pasted_text(std::size_t count) {
  const std::u32string words = U"Xin chào các bạn, hôm nay trời rất đẹp và mát.\t";
  std::u32string text;
  while (text.size() + 1 < count - 20) {
    text += (text.size() + 1) % 61 == 0 ? U'\n' : words[text.size() % words.size()];
  }
  text += U"\ndòng cuối ";
  while (text.size() < count) text += U'x';
  std::string utf8;
  for (char32_t c : text) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

TEST(TerminalUi, PastingALongTextTakesTimeInProportionAndShowsItsEnd) {
  const fs::path dir = fresh_directory("tui-paste");
  TmuxShell shell(dir);
  shell.run(tui_command(demo_models() + " --text '' --output out.wav"));
  shell.expect("Local sẵn sàng");
  auto paste_seconds = [&](std::size_t count) {
    const auto start = std::chrono::steady_clock::now();
    shell.paste(pasted_text(count));
    shell.expect("north · " + std::to_string(count) + " ký tự");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const double short_paste = paste_seconds(2000);
  shell.keys({"Delete"});
  shell.expect("north · 0 ký tự");
  const double long_paste = paste_seconds(20000);
  // Ten times the text in at most ten times the time (laying out the whole text at every key
  // took a hundred times as long); the short paste counted as at least 0.1 s.
  EXPECT_LT(long_paste / std::max(short_paste, 0.1), 10.0) << short_paste << " s, then " << long_paste << " s";
  // The pane follows the end; the TABs in the text were typed into it, not taken as the
  // Local/Remote switch.
  shell.expect("│dòng cuối xxx");
  shell.expect("dòng phía trên");
  shell.expect("Local · 1.00×");
  shell.keys({"C-q"});
  shell.expect_exit(0);
  shell.expect_terminal_restored();
}

TEST(TerminalUi, ASmallTerminalShowsTheTextAndTheWayOut) {
  const fs::path dir = fresh_directory("tui-small");
  TmuxShell shell(dir, 40, 12);
  shell.run(tui_command(demo_models() + " --text 'Một hai ba' --output out.wav"));
  shell.expect("┌Văn bản");
  shell.expect("│Một hai ba ");
  shell.expect("Ctrl+Q/Esc thoát");
  shell.keys({"F1"});
  shell.expect("│Esc hoặc ? để đóng");
  shell.keys({"Escape"});
  shell.expect("Giải thích cài đặt", false);
  shell.keys({"C-q"});
  shell.expect_exit(0);
  shell.expect_terminal_restored();
}

// A command line that reaches the servers of the test directly, whatever proxy or hub token
// the environment names.
std::string direct(const std::string& command_line) {
  return "env -u ALL_PROXY -u all_proxy -u HTTPS_PROXY -u https_proxy -u HTTP_PROXY -u http_proxy -u HF_TOKEN " +
         command_line;
}

// The terminal UI of the program built with its model hub at `hub`.
std::string tui_against_hub(const std::string& hub, const std::string& options) {
  return direct("ORVANE_TEST_HUB=" + hub + " " + shell_quoted(ORVANE_TEST_HUB_PROGRAM) + " tui " + options);
}

TEST(TerminalUi, ARemoteJobWritesItsFilesAndARefusalLeavesTheApplicationUsable) {
  const fs::path dir = fresh_directory("tui-remote");
  ServerProcess server({"--api-only", "--token", "s3cret", "--acoustic", (test_models_dir() / "acoustic.onnx").string(),
                        "--vocoder", (test_models_dir() / "vocoder.onnx").string()});
  ASSERT_TRUE(server.running()) << server.output();
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
  TmuxShell shell(dir);
  // No local model is loaded in Remote mode: the model options point nowhere.
  shell.run(direct(tui_command("--acoustic missing.onnx --vocoder missing.onnx --server " + url +
                               " --token s3cret --text 'Xin chào Việt Nam.' --output out.wav --srt out.srt "
                               "--vtt out.vtt")));
  shell.expect("Remote · 1.00×");
  shell.keys({"C-s"});
  shell.expect("remote: đã ghi out.wav (");
  shell.expect("đã ghi out.vtt");
  expect_job_files(dir);
  shell.keys({"C-q"});
  shell.expect_exit(0);

  // Without the token the server refuses; the error shows and the keys still work.
  shell.run("clear");
  shell.run(direct(tui_command("--server " + url + " --text 'Xin chào.' --output refused.wav")));
  shell.expect("output: refused.wav");
  shell.keys({"C-s"});
  shell.expect("Lỗi: POST /api/tts karaoke: http status: 401");
  shell.keys({"Tab", "C-s"});
  shell.expect("Lỗi: Local worker chưa sẵn sàng");
  shell.keys({"Tab", "C-s"});
  shell.expect("Lỗi: POST /api/tts karaoke: http status: 401");
  shell.keys({"Escape"});
  shell.expect_exit(0);
  EXPECT_FALSE(fs::exists(dir / "refused.wav"));
  shell.expect_terminal_restored();
}

// A real bundle of the demo models, packed by the program itself.
std::string demo_bundle(const fs::path& dir) {
  auto pack = run_program({"obnd", "pack", "--acoustic", (test_models_dir() / "acoustic.onnx").string(), "--vocoder",
                           (test_models_dir() / "vocoder.onnx").string(), "--output", (dir / "demo.obnd").string()});
  EXPECT_EQ(pack.status, 0) << pack.err;
  std::string bytes = read_file(dir / "demo.obnd");
  fs::remove(dir / "demo.obnd");
  return bytes;
}

// Started without a model, the application finds a bundle on the hub, downloads it and
// synthesizes with it.
TEST(TerminalUi, TheBrowserDownloadsABundleAndTheWorkerSynthesizesWithIt) {
  const fs::path dir = fresh_directory("tui-browser");
  const std::string bundle = demo_bundle(dir);
  const std::map<std::string, std::string> answers = {
      {"/api/models?search=orvane&limit=20&full=true",
       R"([{"id":"owner/voice","siblings":[{"rfilename":"weights/voice.obnd"},{"rfilename":"README.md"}]}])"},
      {"/api/models/owner/voice/tree/main?recursive=true",
       R"([{"type":"file","path":"weights/voice.obnd","size":)" + std::to_string(bundle.size()) + "}]"},
      {"/owner/voice/resolve/main/weights/voice.obnd", bundle},
  };
  FakeHttpServer hub([&](const FakeRequest& request) {
    auto found = answers.find(request.target);
    return found == answers.end() ? reply_with(404) : reply_with(200, found->second);
  });
  TmuxShell shell(dir);
  shell.run(tui_against_hub(hub.base(), "--acoustic missing.onnx --vocoder missing.onnx --text 'Một hai ba.' "
                                        "--output out.wav"));
  shell.expect("Lỗi: nạp model: ");
  shell.keys({"C-o"});
  shell.expect("1 repo; chọn repo để xem bundle.");
  shell.expect("> owner/voice  (1 bundle)");
  shell.keys({"Enter"});
  shell.expect("1 bundle.");
  shell.expect("> weights/voice.obnd  (");
  shell.keys({"Enter"});
  shell.expect("Đã tải models/voice.obnd");
  EXPECT_EQ(read_file(dir / "models" / "voice.obnd"), bundle);
  shell.keys({"Escape"});
  shell.expect("model: đã tải models/voice.obnd");
  shell.expect("Đã đổi model · 24000 Hz · v2_slot5 · ");
  shell.keys({"C-s"});
  shell.expect("local: đã ghi out.wav (");
  EXPECT_EQ(read_file(dir / "out.wav").substr(0, 4), "RIFF");
  shell.keys({"C-q"});
  shell.expect_exit(0);
  shell.expect_terminal_restored();
}

TEST(TerminalUi, ALongBrowserListKeepsTheHighlightInSight) {
  const fs::path dir = fresh_directory("tui-browser-list");
  std::string hits = "[";
  for (int i = 0; i < 20; ++i) hits += fmt::format(R"({}{{"id":"owner/voice-{:02}","siblings":[]}})", i ? "," : "", i);
  hits += "]";
  FakeHttpServer hub([&](const FakeRequest& request) {
    if (request.target.starts_with("/api/models?")) return reply_with(200, hits);
    if (request.target.starts_with("/api/models/owner/voice-19/tree/")) return reply_with(200, "[]");
    return reply_with(404);
  });
  TmuxShell shell(dir);
  shell.run(tui_against_hub(hub.base(), "--server http://127.0.0.1:9 --output out.wav"));
  shell.keys({"C-o"});
  shell.expect("20 repo; chọn repo để xem bundle.");
  for (int i = 0; i < 19; ++i) shell.keys({"Down"});
  shell.expect("│> owner/voice-19  (0 bundle)");
  shell.expect("│> owner/voice-00", false);
  // Enter acts on the row in sight.
  shell.keys({"Enter"});
  shell.expect("Repo này chưa có .oac/.obnd");
  shell.expect("Bundle · owner/voice-19");
  shell.keys({"Escape"});
  shell.expect("Model browser", false);
  shell.keys({"C-q"});
  shell.expect_exit(0);
  shell.expect_terminal_restored();
}

// A remote job waiting on a server that never answers, and a download stalled half-way: the
// application still quits at once and leaves no file behind.
TEST(TerminalUi, QuittingDuringARemoteJobOrADownloadEndsAtOnceAndLeavesNoFile) {
  const fs::path dir = fresh_directory("tui-quit-hanging");
  const std::string bundle = demo_bundle(dir);
  FakeHttpServer hanging([&](const FakeRequest& request) {
    if (request.target.starts_with("/api/models?"))
      return reply_with(200, R"([{"id":"owner/voice","siblings":[{"rfilename":"voice.obnd"}]}])");
    if (request.target.starts_with("/api/models/owner/voice/tree/"))
      return reply_with(200, R"([{"type":"file","path":"voice.obnd","size":)" + std::to_string(bundle.size()) + "}]");
    // The synthesis answer never comes; the download stops after a quarter of the bundle.
    if (request.target == "/api/tts") return stalled_after(0, 200, std::string(1000, ' '));
    return stalled_after(bundle.size() / 4, 200, bundle);
  });
  TmuxShell shell(dir);
  auto quit_promptly = [&] {
    const auto start = std::chrono::steady_clock::now();
    shell.keys({"C-q"});
    shell.expect_exit(0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  };

  shell.run(direct(tui_command("--server " + hanging.base() + " --text 'Xin chào.' --output out.wav --srt out.srt")));
  shell.expect("output: out.wav");
  shell.keys({"C-s"});
  shell.expect("│đang chạy…");
  quit_promptly();

  shell.run("clear");
  shell.run(tui_against_hub(hanging.base(), "--server " + hanging.base() + " --output downloading.wav"));
  shell.expect("output: downloading.wav");
  shell.keys({"C-o"});
  shell.expect("> owner/voice  (1 bundle)");
  shell.keys({"Enter"});
  shell.expect("> voice.obnd  (");
  shell.keys({"Enter"});
  shell.expect("Đang tải voice.obnd…");
  shell.keys({"Escape"});  // the popup takes no Ctrl+Q
  shell.expect("Model browser", false);
  quit_promptly();
  EXPECT_TRUE(!fs::exists(dir / "models") || fs::is_empty(dir / "models"));
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"tmux.conf", "tmux.sock"}));
  shell.expect_terminal_restored();
}

// At 40 x 12: the help scrolls to its end and says how many rows lie below; a browser call
// the user leaves with Esc stops, so the next one starts at once; a hub that never answers
// ends the call at the bound (three seconds in the test program), a second late at most, with
// the error in the browser and on the main screen.
TEST(TerminalUi, OnASmallTerminalTheHelpScrollsAndAStalledHubCallEnds) {
  const fs::path dir = fresh_directory("tui-small-stall");
  FakeHttpServer hub([](const FakeRequest&) { return FakeReply{.silent = true}; });
  TmuxShell shell(dir, 40, 12);
  shell.run(tui_against_hub(hub.base(), "--server " + hub.base() + " --output out.wav")
                .insert(0, "ORVANE_TEST_WAIT_SECONDS=3 "));
  shell.expect("output: out.wav");

  shell.keys({"F1"});
  shell.expect("┌Giải thích cài đặt · ? · ↓ 24 dòng");
  shell.expect("│Tốc độ: 1.00× bình thường;");
  shell.keys({"PageDown", "PageDown", "PageDown"});
  shell.expect("┌Giải thích cài đặt · ?─");
  shell.expect("│gian thực.");
  shell.expect("│Esc hoặc ? để đóng");
  shell.keys({"Up"});
  shell.expect("┌Giải thích cài đặt · ? · ↓ 1 dòng");
  shell.keys({"Escape"});
  shell.expect("Giải thích cài đặt", false);

  shell.keys({"C-o"});
  shell.expect("Đang tìm `orvane`…");
  // The screen says so as the search starts, before the request has reached the hub.
  ASSERT_TRUE(holds_within([&hub] { return hub.requests().size() == 1; }, std::chrono::seconds(20)));
  shell.keys({"Escape"});
  shell.expect("Model browser", false);
  const auto reopened = std::chrono::steady_clock::now();
  shell.keys({"C-o"});
  shell.expect("Đang tìm `orvane`…");
  ASSERT_TRUE(holds_within([&hub] { return hub.requests().size() == 2; }, std::chrono::seconds(20)));
  // Had the first search gone on, the second could start only once the first's bound ended it.
  EXPECT_LT(hub.requests()[1].received - hub.requests()[0].received, std::chrono::seconds(3))
      << "the first search was not stopped";
  std::string screen;
  ASSERT_TRUE(shell.wait_until(
      [](const std::string& shown) { return shown.find("Lỗi: GET HuggingFace search: không nhận") != std::string::npos; },
      &screen))
      << screen;
  // At least the bound from the key; at most a second more from the request's arrival, so that
  // the key's way through tmux on a busy machine is no part of it.
  const auto shown = std::chrono::steady_clock::now();
  EXPECT_GE(shown - reopened, std::chrono::seconds(3));
  EXPECT_LT(shown - hub.requests().back().received, std::chrono::seconds(4));

  shell.keys({"Escape"});
  shell.expect("Model browser", false);
  shell.tmux_command({"resize-window", "-x", "100", "-y", "24"});
  shell.expect("Lỗi: GET HuggingFace search: không nhận được dữ liệu từ 127.0.0.1:" + std::to_string(hub.port()) +
               " trong 3 s");
  shell.keys({"C-q"});
  shell.expect_exit(0);
  shell.expect_terminal_restored();
}

// Opening the browser again after Esc has stopped a stalled search starts that search again,
// yet the query stays in hand: typing edits it and gives the waiting search up, and Enter
// sends the new query at once.
TEST(TerminalUi, TheQueryOfAStalledSearchCanBeChangedAndSent) {
  const fs::path dir = fresh_directory("tui-stalled-query");
  FakeHttpServer hub([](const FakeRequest& request) {
    if (request.target == "/api/models?search=voice&limit=20&full=true")
      return reply_with(200, R"([{"id":"owner/voice","siblings":[]}])");
    return FakeReply{.silent = true};
  });
  TmuxShell shell(dir);
  shell.run(tui_against_hub(hub.base(), "--server " + hub.base() + " --output out.wav"));
  shell.expect("output: out.wav");
  shell.keys({"C-o"});
  shell.expect("Đang tìm `orvane`…");
  shell.keys({"Escape"});
  shell.expect("Model browser", false);
  shell.keys({"C-o"});
  shell.expect("Đang tìm `orvane`…");
  shell.keys({"BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace"});
  shell.type("voice");
  shell.expect("Tìm: voice");
  shell.keys({"Enter"});
  shell.expect("1 repo; chọn repo để xem bundle.");
  shell.expect("> owner/voice  (0 bundle)");
  const auto requests = hub.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].target, "/api/models?search=orvane&limit=20&full=true");
  EXPECT_EQ(requests[2].target, "/api/models?search=voice&limit=20&full=true");
  shell.keys({"Escape"});
  shell.expect("Model browser", false);
  shell.keys({"C-q"});
  shell.expect_exit(0);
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
