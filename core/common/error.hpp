#pragma once
// The one error value of the system: a message and a chain of causes, outermost first.
// A layer that knows more puts its context in front: `with_context("đọc " + path)` turns
// {"No such file"} into {"đọc x", causes: ["No such file"]}. Plain texts that the rules
// prefix inline ("chạy acoustic: {e}") use `prefixed`.

#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

struct Error {
  std::string message;
  std::vector<std::string> causes;  // outermost first

  // The error as one line: the message and every cause joined by ": ".
  std::string text() const;

  // This error becomes the first cause of a new error with `context` as its message.
  Error with_context(std::string context) &&;
  Error with_context(std::string context) const&;
};

template <class T = void>
using Result = std::expected<T, Error>;

// A plain error without causes.
inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message), {}});
}

// "{prefix}{error text}" as a plain error: the engine's flat "step: cause" messages.
inline std::unexpected<Error> fail_prefixed(std::string_view prefix, const Error& error) {
  return std::unexpected(Error{std::string(prefix) + error.text(), {}});
}

}  // namespace orvane
