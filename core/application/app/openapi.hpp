#pragma once
// The HTTP API's description of itself: one fixed OpenAPI 3.1.0 document, built afresh on
// every call and written pretty with sorted keys, so every call gives the same text.

#include <string>

#include "core/common/error.hpp"

namespace orvane::app {

// The document text; "openapi JSON: {e}" should the writer ever fail.
Result<std::string> build_openapi_document();

}  // namespace orvane::app
