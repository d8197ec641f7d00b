// Start-up of `orvane_test_hub`, a test-only build of the program: before main runs, every
// model hub of the process is pointed at the address in ORVANE_TEST_HUB (a fake hub on
// 127.0.0.1), and the HTTP client's wait bounds are all set to ORVANE_TEST_WAIT_SECONDS
// when given, so a test sees a stall end in seconds. The shipped `orvane` is built without
// this file: it always talks to the public hub and waits as long as its bounds say.

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "adapters/outbound/hub/hub_client.hpp"
#include "adapters/outbound/hub/http_client.hpp"

namespace {

const bool pointed_at_test_hub = [] {
  if (const char* base = std::getenv("ORVANE_TEST_HUB"); base != nullptr && *base != '\0')
    orvane::hub::set_process_hub_site({.base_url = base});
  return true;
}();

const bool waits_shortened = [] {
  const char* text = std::getenv("ORVANE_TEST_WAIT_SECONDS");
  int seconds = 0;
  if (text == nullptr || std::from_chars(text, text + std::strlen(text), seconds).ec != std::errc()) return false;
  const std::chrono::seconds bound(seconds);
  orvane::hub::set_process_wait_bounds({.connect = bound, .answer = bound, .head = bound, .silence = bound});
  return true;
}();

}  // namespace
