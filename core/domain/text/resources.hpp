#pragma once
// The JSON tables of resources/, compiled into the program by the build. The same bytes
// are packed into bundles as the front end's resource files.

#include <span>
#include <string_view>
#include <utility>

namespace orvane::text {

// (file name, bytes) of every resources/*.json, in file-name order.
std::span<const std::pair<std::string_view, std::string_view>> embedded_resources();

// The bytes of one built-in resource; a missing name is a build fault and stops the program.
std::string_view resource(std::string_view name);

}  // namespace orvane::text
