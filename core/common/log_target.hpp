#pragma once
// The log target of the program's own events: the one the log filter names "orvane".

#include <string_view>

namespace orvane {

inline constexpr std::string_view own_log_target = "orvane";

}  // namespace orvane
