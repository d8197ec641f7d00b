/*
 * Joins an error's chain into one line, and wraps an error under a new context message.
 */
#include "core/common/error.hpp"

namespace orvane {

std::string Error::text() const {
  std::string out = message;
  for (const auto& cause : causes) {
    out += ": ";
    out += cause;
  }
  return out;
}

Error Error::with_context(std::string context) && {
  Error outer{std::move(context), {}};
  outer.causes.reserve(causes.size() + 1);
  // The old message leads the causes, so the chain stays outermost first.
  outer.causes.push_back(std::move(message));
  for (auto& cause : causes) outer.causes.push_back(std::move(cause));
  return outer;
}

Error Error::with_context(std::string context) const& { return Error(*this).with_context(std::move(context)); }

}  // namespace orvane
