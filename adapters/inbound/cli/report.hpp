#pragma once
// The program's last words on a failed command: "Error: ..." and its chain of causes.

#include <string>

#include "core/common/error.hpp"

namespace orvane::cli {

// "Error: {message}\n", then for causes a blank line, "Caused by:" and one line per cause:
// four blanks before a single cause, "{index:>5}: " before each of several; a cause that
// runs over several lines continues indented by four or seven blanks.
std::string format_error_report(const Error& error);

}  // namespace orvane::cli
