#include "core/domain/text/frontend.hpp"

namespace orvane::text {

Result<Dialect> parse_dialect(std::string_view text) {
  if (text == "north") return Dialect::north;
  if (text == "central") return Dialect::central;
  if (text == "south") return Dialect::south;
  return fail("dialect phải là north, central hoặc south");
}

}  // namespace orvane::text
