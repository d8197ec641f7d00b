#pragma once
// Helpers of the hub and remote client tests: no proxy between the clients and the fake
// servers on 127.0.0.1, small bundles that open and WAV files the client takes.

#include <cstdlib>
#include <string>

#include "core/domain/audio/wav.hpp"
#include "core/domain/obnd/test_support.hpp"
#include "tests/support/fake_http_server.hpp"

namespace orvane::hub::testing {

using namespace orvane::testing;

// The clients take proxies from the environment: the tests' requests must go straight.
inline const bool proxies_cleared = [] {
  for (const char* name : {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"})
    ::unsetenv(name);
  return true;
}();

inline std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A full bundle without front-end files; `acoustic` tells two of them apart.
inline std::string sample_obnd(std::string_view acoustic = "acoustic model bytes") {
  using obnd::testing::bytes_of;
  return text_of(obnd::encode_obnd_bytes(obnd::testing::sample_obnd_bundle(bytes_of(acoustic), bytes_of("voc"))).value());
}

// A WAV file of `size` bytes in all, as the server sends one: a 44-byte header, then the data.
inline std::string wav_of_size(std::size_t size) {
  std::string wav = text_of(audio::encode_wav_pcm16({}, 24000).value());
  const auto data = static_cast<std::uint32_t>(size - wav.size());
  for (int i = 0; i < 4; ++i) {
    wav[4 + i] = static_cast<char>((36 + data) >> (8 * i));
    wav[40 + i] = static_cast<char>(data >> (8 * i));
  }
  return wav + std::string(data, 'w');
}

inline std::string sample_oac() {
  using obnd::testing::bytes_of;
  return text_of(obnd::encode_oac_bytes(obnd::testing::sample_oac_bundle(bytes_of("ac"), bytes_of("voc"))).value());
}

}  // namespace orvane::hub::testing
