// Start-up of `orvane_test_hub`, a test-only build of the program: before main runs, every
// model hub of the process is pointed at the address in ORVANE_TEST_HUB (a fake hub on
// 127.0.0.1). The shipped `orvane` is built without this file and always talks to the
// public hub.

#include <cstdlib>

#include "adapters/outbound/hub/hub_client.hpp"

namespace {

const bool pointed_at_test_hub = [] {
  if (const char* base = std::getenv("ORVANE_TEST_HUB"); base != nullptr && *base != '\0')
    orvane::hub::set_process_hub_site({.base_url = base});
  return true;
}();

}  // namespace
