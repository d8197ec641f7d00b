#pragma once
// The debug form used inside messages: "text" in double quotes with \\, \" and control
// characters escaped; lists as [a, b]; optional texts as Some("x") or None.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

std::string debug_quote(std::string_view text);
std::string debug_list(std::span<const std::string> items);
std::string debug_optional(const std::optional<std::string>& value);

}  // namespace orvane
