// The ncurses backend: terminfo gives the sequences of the terminal that TERM names (cursor
// address, colours, bold, cursor visibility, bracketed paste); input is read straight from
// standard input and decoded by `decode_input`. ncurses' screen layer is not used: it would
// keep the raw mode as the shell's mode, install signal handlers of its own and diff again
// what the grid diffs.

#include "adapters/inbound/tui/terminal.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/common/ending_signals.hpp"
#include "core/common/files.hpp"
#include "core/common/unicode.hpp"

// Last: terminfo's header defines a macro for every capability name.
#include <term.h>

namespace orvane::tui {

namespace {

constexpr std::string_view enter_alternate = "\x1b[?1049h";
constexpr std::string_view leave_alternate = "\x1b[?1049l";
constexpr std::string_view cursor_shown = "\x1b[?25h";
// xterm's bracketed paste, for a terminfo entry without its own BE/BD.
constexpr std::string_view paste_marks_on = "\x1b[?2004h";
constexpr std::string_view paste_marks_off = "\x1b[?2004l";

// The extended key forms (in which Ctrl+Enter differs from Enter) a terminal is asked for, by
// the start of its TERM name; the first match holds.
struct ExtendedKeys {
  std::string_view term_prefix;
  std::string_view on;
  std::string_view off;
};
constexpr std::array<ExtendedKeys, 4> extended_keys_by_term = {{
    {"xterm-kitty", "\x1b[>1u", "\x1b[<u"},  // the CSI u protocol, disambiguating level
    {"foot", "\x1b[>1u", "\x1b[<u"},
    {"xterm", "\x1b[>4;1m", "\x1b[>4m"},  // modifyOtherKeys, level 1
    {"tmux", "\x1b[>4;1m", "\x1b[>4m"},   // passed on with tmux's `extended-keys` option
}};

// What a signal handler needs to put the terminal back: plain flags and the saved settings.
struct termios saved_settings {};
volatile std::sig_atomic_t raw_mode_on = 0;
volatile std::sig_atomic_t alternate_screen_on = 0;
// What turns the terminal's input modes off again; empty while they are off.
std::array<char, 64> input_modes_off{};
volatile std::sig_atomic_t input_modes_off_length = 0;

// The crashes after which the terminal is put back; the signals that end the program from
// outside put it back through the work they do before their action (ending_signals.hpp).
constexpr std::array<int, 6> crash_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
std::array<struct sigaction, crash_signals.size()> previous_actions{};

void write_all_raw(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

// Async-signal-safe: the terminal back to how the shell left it.
void restore_terminal(int) {
  if (input_modes_off_length != 0)
    write_all_raw(std::string_view(input_modes_off.data(), static_cast<std::size_t>(input_modes_off_length)));
  if (raw_mode_on != 0) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
  if (alternate_screen_on != 0) write_all_raw(leave_alternate);
  write_all_raw(cursor_shown);
}

void restore_after_crash(int signal_number) {
  restore_terminal(signal_number);
  // The handler was reset on entry, so the signal raised again takes its default action.
  std::raise(signal_number);
}

void install_signal_restore() {
  struct sigaction action {};
  action.sa_handler = restore_after_crash;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < crash_signals.size(); ++i) ::sigaction(crash_signals[i], &action, &previous_actions[i]);
  (void)add_ending_cleanup({restore_terminal});
}

void remove_signal_restore() {
  remove_ending_cleanup({restore_terminal});
  for (std::size_t i = 0; i < crash_signals.size(); ++i) ::sigaction(crash_signals[i], &previous_actions[i], nullptr);
}

Result<void> write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return {};
}

// A terminfo string capability; empty when the terminal has none.
std::string capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

// The output of one frame, gathered from tputs.
std::string* tputs_target = nullptr;
int append_output_byte(int byte) {
  tputs_target->push_back(static_cast<char>(byte));
  return byte;
}

// Bracketed paste, and the extended key forms where TERM names a terminal that has them.
// Inside tmux, TERM names what tmux emulates (often "screen"); TMUX in the environment says
// it is tmux. Returns what turns them on; what turns them off is kept for
// `disable_input_modes` and the signal handler.
std::string input_modes_on(std::string_view term) {
  const char* tmux = std::getenv("TMUX");
  if (tmux != nullptr && *tmux != '\0') term = "tmux";
  const std::string terminfo_on = capability("BE");
  const std::string terminfo_off = capability("BD");
  const bool own_marks = !terminfo_on.empty() && !terminfo_off.empty();
  std::string on = own_marks ? terminfo_on : std::string(paste_marks_on);
  std::string off = own_marks ? terminfo_off : std::string(paste_marks_off);
  for (const ExtendedKeys& form : extended_keys_by_term) {
    if (!term.starts_with(form.term_prefix)) continue;
    on += form.on;
    off.insert(0, form.off);
    break;
  }
  if (off.size() > input_modes_off.size()) return {};  // a terminfo entry out of all measure
  input_modes_off_length = 0;
  std::copy(off.begin(), off.end(), input_modes_off.begin());
  input_modes_off_length = static_cast<std::sig_atomic_t>(off.size());
  return on;
}

}  // namespace

Result<void> disable_input_modes() {
  const auto length = static_cast<std::size_t>(input_modes_off_length);
  input_modes_off_length = 0;
  if (length == 0) return {};
  return write_all(std::string_view(input_modes_off.data(), length));
}

Result<void> enable_raw_mode() {
  struct termios settings {};
  if (::tcgetattr(STDIN_FILENO, &settings) != 0) return fail(os_error_text(errno));
  saved_settings = settings;
  ::cfmakeraw(&settings);
  install_signal_restore();
  raw_mode_on = 1;
  if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &settings) != 0) {
    const int error_number = errno;
    raw_mode_on = 0;
    remove_signal_restore();
    return fail(os_error_text(error_number));
  }
  return {};
}

Result<void> disable_raw_mode() {
  if (raw_mode_on == 0) return {};
  const bool restored = ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_settings) == 0;
  const int error_number = errno;
  raw_mode_on = 0;
  remove_signal_restore();
  if (!restored) return fail(os_error_text(error_number));
  return {};
}

Result<void> enter_alternate_screen() {
  if (auto written = write_all(enter_alternate); !written) return written;
  alternate_screen_on = 1;
  return {};
}

Result<void> leave_alternate_screen() {
  alternate_screen_on = 0;
  return write_all(leave_alternate);
}

Result<void> show_cursor() { return write_all(cursor_shown); }

struct Terminal::State {
  TERMINAL* description = nullptr;
  std::string seq_move;
  std::string seq_plain;
  std::string seq_bold;
  std::string seq_foreground;
  std::string seq_clear;
  int colours = 8;
  Buffer previous{Rect{}};
  std::string input;  // bytes read but not yet decoded
  bool pasting = false;
  std::deque<InputEvent> events;

  ~State() {
    if (description != nullptr) del_curterm(description);
  }

  Rect screen_size() const {
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
      return Rect{0, 0, size.ws_col, size.ws_row};
    return Rect{0, 0, std::max(1, tigetnum("cols")), std::max(1, tigetnum("lines"))};
  }

  void put(std::string& out, const std::string& sequence) {
    if (sequence.empty()) return;
    tputs_target = &out;
    tputs(sequence.c_str(), 1, append_output_byte);
    tputs_target = nullptr;
  }

  void set_style(std::string& out, const Style& style) {
    put(out, seq_plain);
    // With fewer than 16 colours the bright half is the dark colour in bold.
    bool bright_as_bold = false;
    if (style.foreground) {
      int colour = *style.foreground;
      if (colour >= 8 && colours < 16) {
        colour -= 8;
        bright_as_bold = true;
      }
      if (!seq_foreground.empty()) put(out, tparm(seq_foreground.c_str(), colour, 0, 0, 0, 0, 0, 0, 0, 0));
    }
    if (style.bold || bright_as_bold) put(out, seq_bold);
  }

  // Reads what standard input holds (after `wait` for it to arrive) and decodes it; none
  // when nothing came in time.
  Result<bool> read_input(int wait_ms) {
    pollfd watched{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&watched, 1, wait_ms);
    if (ready < 0) return errno == EINTR ? Result<bool>(false) : fail(os_error_text(errno));
    if (ready == 0) return false;
    std::array<char, 4096> chunk{};
    const ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
    if (got < 0) return errno == EINTR || errno == EAGAIN ? Result<bool>(false) : fail(os_error_text(errno));
    if (got == 0) return fail("đầu vào của terminal đã đóng");
    input.append(chunk.data(), static_cast<std::size_t>(got));
    return true;
  }

  void decode(bool more_may_follow) {
    DecodedInput decoded = decode_input(input, more_may_follow, pasting);
    input.erase(0, decoded.consumed);
    pasting = decoded.pasting;
    events.insert(events.end(), std::make_move_iterator(decoded.events.begin()),
                  std::make_move_iterator(decoded.events.end()));
  }
};

Terminal::Terminal(std::unique_ptr<State> state) : state_(std::move(state)) {}
Terminal::Terminal(Terminal&&) noexcept = default;
Terminal& Terminal::operator=(Terminal&&) noexcept = default;
Terminal::~Terminal() = default;

Result<Terminal> Terminal::open() {
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == '\0') return fail("TERM chưa được đặt");
  int status = 0;
  if (setupterm(name, STDOUT_FILENO, &status) != 0) {
    const std::string shown = unicode::repair_utf8(name);
    return fail(status == -1 ? std::string("không tìm thấy cơ sở dữ liệu terminfo")
                             : fmt::format("terminfo không có terminal `{}`", shown));
  }
  auto state = std::make_unique<State>();
  state->description = cur_term;
  state->seq_move = capability("cup");
  if (state->seq_move.empty()) {
    return fail(fmt::format("terminal `{}` không đặt được vị trí con trỏ", unicode::repair_utf8(name)));
  }
  state->seq_plain = capability("sgr0");
  state->seq_bold = capability("bold");
  state->seq_foreground = capability("setaf");
  state->seq_clear = capability("clear");
  state->colours = tigetnum("colors");
  std::string out;
  state->put(out, capability("civis"));
  out += input_modes_on(name);
  if (auto written = write_all(out); !written) return std::unexpected(std::move(written.error()));
  return Terminal(std::move(state));
}

Result<void> Terminal::draw(const std::function<void(Buffer&)>& render) {
  State& state = *state_;
  Buffer next(state.screen_size());
  render(next);
  std::string out;
  if (next.area() != state.previous.area()) state.put(out, state.seq_clear);
  // Where the terminal's cursor stands after the last character sent; unknown after a
  // character whose width the terminal may count otherwise than we do.
  int cursor_x = -1;
  int cursor_y = -1;
  std::optional<Style> current;
  for (const CellChange& change : changed_cells(state.previous, next)) {
    if (change.x != cursor_x || change.y != cursor_y)
      state.put(out, tparm(state.seq_move.c_str(), change.y, change.x, 0, 0, 0, 0, 0, 0, 0));
    if (current != change.cell->style) {
      state.set_style(out, change.cell->style);
      current = change.cell->style;
    }
    out += change.cell->symbol;
    const bool ascii = change.cell->symbol.size() == 1;
    cursor_x = ascii ? change.x + 1 : -1;
    cursor_y = change.y;
  }
  if (current) state.put(out, state.seq_plain);
  state.previous = std::move(next);
  return write_all(out);
}

Result<std::optional<InputEvent>> Terminal::next_input(std::chrono::milliseconds timeout) {
  State& state = *state_;
  if (state.events.empty()) {
    auto arrived = state.read_input(static_cast<int>(timeout.count()));
    if (!arrived) return std::unexpected(std::move(arrived.error()));
    if (*arrived) state.decode(true);
    // The rest of a sequence cut between two reads (or an Alt key's second byte) comes
    // within moments; a lone Esc after that is the Esc key.
    constexpr int sequence_wait_ms = 30;
    for (int tries = 0; tries < 3 && !state.input.empty(); ++tries) {
      auto more = state.read_input(sequence_wait_ms);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      state.decode(true);
    }
    if (!state.input.empty()) state.decode(false);
  }
  if (state.events.empty()) return std::optional<InputEvent>();
  InputEvent event = std::move(state.events.front());
  state.events.pop_front();
  return std::optional<InputEvent>(std::move(event));
}

}  // namespace orvane::tui
