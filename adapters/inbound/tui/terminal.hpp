#pragma once
// The terminal under the UI: raw mode, the alternate screen and the cursor, and a full-screen
// terminal object that sends each frame's changed cells (through the terminal's terminfo
// description) and decodes key presses and pasted text from standard input; it turns on
// bracketed paste and, where TERM names a terminal that has them, extended key forms (so that
// Ctrl+Enter arrives). While raw mode is on, a crash or termination signal puts the terminal
// back before the process ends.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "adapters/inbound/tui/grid.hpp"
#include "adapters/inbound/tui/keys.hpp"
#include "core/common/error.hpp"

namespace orvane::tui {

// Raw mode on standard input; the settings before are kept and put back by `disable_raw_mode`.
Result<void> enable_raw_mode();
Result<void> disable_raw_mode();
Result<void> enter_alternate_screen();
Result<void> leave_alternate_screen();
Result<void> show_cursor();
// Bracketed paste and extended keys off again, as `Terminal::open` turned them on.
Result<void> disable_input_modes();

class Terminal {
 public:
  // Over standard output, with the terminal description that TERM names.
  static Result<Terminal> open();
  Terminal(Terminal&&) noexcept;
  Terminal& operator=(Terminal&&) noexcept;
  ~Terminal();

  // Renders a frame of the terminal's current size and sends the cells that changed since
  // the last frame (every cell after a resize).
  Result<void> draw(const std::function<void(Buffer&)>& render);
  // The next key or piece of pasted text, waiting up to `timeout` for input; none when
  // nothing came.
  Result<std::optional<InputEvent>> next_input(std::chrono::milliseconds timeout);

 private:
  struct State;
  explicit Terminal(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace orvane::tui
