#pragma once
// Helpers shared by the test programs (never by the system itself): the generated test
// models, scoped changes of the environment and of the current directory, scratch
// directories and small files.

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include <fmt/format.h>

namespace orvane::testing {

// Time the calling thread spent computing.
inline std::chrono::nanoseconds thread_cpu_time() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The piece written `times` times over.
inline std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The processor time of some work on an input of size n and of size 4n. Linear work takes about
// four times as long on the larger, quadratic work sixteen times, on a slow, loaded or sanitized
// build alike, where a bound on either time would hold on one machine and fail on another.
struct Growth {
  std::chrono::nanoseconds at_n{};
  std::chrono::nanoseconds at_4n{};

  // Within twice what linear work takes: room for noise and for caches the larger input
  // outgrows, and half of what quadratic work takes.
  bool linear() const { return at_4n < 8 * at_n; }
};

inline std::ostream& operator<<(std::ostream& out, const Growth& growth) {
  return out << fmt::format("{:.1f} ms at n, {:.1f} ms at 4n",
                            std::chrono::duration<double, std::milli>(growth.at_n).count(),
                            std::chrono::duration<double, std::milli>(growth.at_4n).count());
}

// The growth of `work(size)` from n to 4n. The time at n is that of four runs, which take as
// much memory in all as one run at 4n: where fresh memory costs page faults (a sanitizer's
// allocator hands out fresh memory while freed blocks wait in its quarantine), both sizes pay
// alike. A first run at 4n pays for what is set up once (tables, patterns); the sizes are
// measured again, three times at most, while they seem to grow faster than linear work does,
// each keeping its least time, in case the machine slowed a run. While they run, the memory
// the first run took stays with the process: the C library would otherwise map each large block
// afresh for each run, and the page faults would weigh on the larger size alone once its blocks
// outgrow what the library keeps.
template <class Work>
Growth growth_from_n_to_4n(Work&& work, std::size_t n) {
  ::mallopt(M_MMAP_MAX, 0);
  ::mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  const auto time_per_run = [&](std::size_t size, int runs) {
    const auto start = thread_cpu_time();
    for (int run = 0; run < runs; ++run) work(size);
    return (thread_cpu_time() - start) / runs;
  };
  work(4 * n);
  Growth growth{time_per_run(n, 4), time_per_run(4 * n, 1)};
  for (int again = 0; again < 3 && !growth.linear(); ++again) {
    growth.at_n = std::min(growth.at_n, time_per_run(n, 4));
    growth.at_4n = std::min(growth.at_4n, time_per_run(4 * n, 1));
  }
  // The library's own settings.
  ::mallopt(M_MMAP_MAX, 65536);
  ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  return growth;
}

// Runs `work` on a thread of its own whose stack holds `bytes`. Code that calls itself as deep
// as its input is long overflows so small a stack on a long input, which the 8 MB of the main
// thread might still hold, and the test program dies there.
inline void run_with_stack(std::size_t bytes, std::function<void()> work) {
  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  ::pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  const auto start = [](void* task) -> void* {
    (*static_cast<std::function<void()>*>(task))();
    return nullptr;
  };
  const int failed = ::pthread_create(&thread, &attributes, start, &work);
  ::pthread_attr_destroy(&attributes);
  if (failed != 0) throw std::runtime_error("pthread_create failed");
  ::pthread_join(thread, nullptr);
}

// Asks again every few milliseconds until `holds()` is true or `bound` has passed, and says
// which. A test waits so for what other threads or processes do, which a busy machine may run
// much later than a quiet one, rather than for a fixed time.
template <class Condition>
bool holds_within(Condition holds, std::chrono::steady_clock::duration bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The models generated at build time: ORVANE_TEST_MODELS, else the build tree's models/.
inline std::filesystem::path test_models_dir() {
  if (const char* dir = std::getenv("ORVANE_TEST_MODELS"); dir != nullptr && *dir != '\0') return dir;
  return std::filesystem::path(ORVANE_BINARY_DIR) / "models";
}

// Sets (or, with no value, clears) an environment variable and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Makes a folder the current directory and goes back afterwards.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCurrentDir() { std::filesystem::current_path(old_); }
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::filesystem::path old_;
};

// A fresh directory under the system's temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<unsigned> counter{0};
    path_ = std::filesystem::temp_directory_path() / fmt::format("orvane-test-{}-{}", ::getpid(), counter++);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace orvane::testing
