#pragma once
// The console lines of the commands, and the program's last words on a failed command:
// "Error: ..." and its chain of causes.

#include <cstdio>
#include <string>
#include <string_view>

#include "core/common/error.hpp"

namespace orvane::cli {

// "Error: {message}\n", then for causes a blank line, "Caused by:" and one line per cause:
// four blanks before a single cause, "{index:>5}: " before each of several; a cause that
// runs over several lines continues indented by four or seven blanks.
std::string format_error_report(const Error& error);

// The text as the console shows it. Every byte sequence that is not UTF-8, and every NUL
// byte, becomes U+FFFD (paths and keys may hold either); every other control character but
// tab and line feed (C0, DEL and C1) shows as "\u{hex}", so that a name from a hub, a bundle
// or a file cannot send escape sequences to the user's terminal.
std::string printable_text(std::string_view text);

// Writes `text` (whole lines, each with its line feed) as `printable_text` to a console
// stream and flushes it, so that a line is out before the next step runs; the system's error
// when it cannot be written (a full disk, a closed pipe), never an exception.
Result<void> write_console(std::FILE* stream, std::string_view text);

}  // namespace orvane::cli
