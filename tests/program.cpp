#include "tests/program.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace orvane::testing {
namespace {

std::string read_until_closed(int out_fd, int err_fd, std::string& err) {
  std::string out;
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(n));
    }
  }
  return out;
}

}  // namespace

std::string program_to_run(const ProgramOptions& options) {
  if (!options.program.empty()) return options.program;
  const char* program = std::getenv("ORVANE_PROGRAM");
  if (program == nullptr) throw std::runtime_error("ORVANE_PROGRAM is not set");
  return program;
}

std::vector<std::string> program_environment(const ProgramOptions& options) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    auto equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& name : options.unset) environment.erase(name);
  for (const auto& [name, value] : options.environment) environment[name] = value;
  std::vector<std::string> texts;
  for (const auto& [name, value] : environment) texts.push_back(name + "=" + value);
  return texts;
}

ProgramRun run_program(const std::vector<std::string>& args, const ProgramOptions& options) {
  const std::string program_path = program_to_run(options);
  const char* program = program_path.c_str();

  std::vector<std::string> env_texts = program_environment(options);
  std::vector<char*> env_pointers;
  for (auto& text : env_texts) env_pointers.push_back(text.data());
  env_pointers.push_back(nullptr);

  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<char*> argv_pointers;
  for (auto& text : argv_texts) argv_pointers.push_back(text.data());
  argv_pointers.push_back(nullptr);

  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  if (!options.working_directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.working_directory.c_str());
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program, &actions, nullptr, argv_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) throw std::runtime_error(std::string("spawn: ") + std::strerror(spawned));

  ProgramRun run;
  run.out = read_until_closed(out_pipe[0], err_pipe[0], run.err);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return run;
}

int run_redirected(const std::string& args_and_redirections, const std::string& setup, const std::string& launcher) {
  const std::string command =
      setup + "; " + launcher + " '" + program_to_run({}) + "' " + args_and_redirections;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::optional<int> run_traced(const std::vector<std::string>& args, const std::filesystem::path& err,
                              const std::function<void(const SyscallStop&)>& at_stop, bool unprivileged) {
  // Everything the child needs is made before it exists: it only opens, switches users and runs.
  const std::string program = program_to_run({});
  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<char*> argv_pointers;
  for (auto& text : argv_texts) argv_pointers.push_back(text.data());
  argv_pointers.push_back(nullptr);
  std::vector<std::string> env_texts = program_environment({});
  std::vector<char*> env_pointers;
  for (auto& text : env_texts) env_pointers.push_back(text.data());
  env_pointers.push_back(nullptr);
  const bool drop_root = unprivileged && geteuid() == 0;
  const auto status = wait_status_traced(
      [&] {
        const int null = open("/dev/null", O_RDWR);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (null < 0 || err_fd < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0 ||
            dup2(err_fd, STDERR_FILENO) < 0)
          return 126;
        if (drop_root && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) return 126;
        execve(program.c_str(), argv_pointers.data(), env_pointers.data());
        return 127;
      },
      at_stop);
  if (!status) return std::nullopt;
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

std::filesystem::path fresh_directory(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("orvane-test-" + std::to_string(getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace orvane::testing
