/*
 * Finds a built-in resource by exact name with a linear scan; an unknown name is printed to stderr
 * and aborts.
 */
#include "core/domain/text/resources.hpp"

#include <cstdio>
#include <cstdlib>

namespace orvane::text {

std::string_view resource(std::string_view name) {
  for (const auto& [file, bytes] : embedded_resources()) {
    if (file == name) return bytes;
  }
  std::fprintf(stderr, "built-in resource missing: %.*s\n", static_cast<int>(name.size()), name.data());
  std::abort();
}

}  // namespace orvane::text
