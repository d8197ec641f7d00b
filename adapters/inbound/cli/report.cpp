/*
 * Turns errors and other console text into what the terminal shows. format_error_report lays out a
 * message and its causes through append_indented. printable_text rewrites invalid bytes, NULs and
 * control characters. write_console writes that rewritten text, flushes it, and turns a failed
 * write into an Error.
 */
#include "adapters/inbound/cli/report.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "core/common/files.hpp"
#include "core/common/unicode.hpp"

namespace orvane::cli {
namespace {

// Appends text line by line, ending each line with a line feed and placing continuation before
// every line after the first. For example, "c\nd" with seven blanks becomes "c\n       d\n". An
// empty text still adds one line feed.
void append_indented(std::string& out, std::string_view text, std::string_view continuation) {
  std::size_t start = 0;
  while (true) {
    std::size_t newline = text.find('\n', start);
    out.append(text.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start));
    out += '\n';
    if (newline == std::string_view::npos) break;
    start = newline + 1;
    out += continuation;
  }
}

}  // namespace

std::string format_error_report(const Error& error) {
  std::string out = "Error: ";
  append_indented(out, error.message, "");
  if (error.causes.empty()) return out;
  out += "\nCaused by:\n";
  if (error.causes.size() == 1) {
    out += "    ";
    append_indented(out, error.causes.front(), "    ");
    return out;
  }
  for (std::size_t i = 0; i < error.causes.size(); ++i) {
    // The index is right-aligned in five columns, so 0 gives "    0: ", and the seven-blank
    // continuation lines up under the cause text.
    out += fmt::format("{:>5}: ", i);
    append_indented(out, error.causes[i], "       ");
  }
  return out;
}

std::string printable_text(std::string_view text) {
  const std::string repaired = unicode::repair_utf8(text);
  std::string out;
  out.reserve(repaired.size());
  for (std::size_t pos = 0; pos < repaired.size();) {
    const std::size_t start = pos;
    // The repaired text is valid UTF-8, so each step reads one whole code point and moves pos past
    // it.
    const char32_t cp = unicode::next_code_point(repaired, pos);
    if (cp == U'\0') {
      unicode::append_utf8(out, U'\uFFFD');
    } else if (unicode::is_control(cp) && cp != U'\t' && cp != U'\n') {
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
    } else {
      // Ordinary characters are copied as their own bytes, from start to pos.
      out.append(repaired, start, pos - start);
    }
  }
  return out;
}

Result<void> write_console(std::FILE* stream, std::string_view raw) {
  const std::string text = printable_text(raw);
  // errno is cleared first, so a failure that leaves it at zero is reported as EIO rather than as
  // some older error.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0) {
    int error_number = errno;
    // The error flag is reset so that the stream is not left marked as failed for later writes.
    std::clearerr(stream);
    return fail(os_error_text(error_number == 0 ? EIO : error_number));
  }
  return {};
}

}  // namespace orvane::cli
