#pragma once
// Helpers of the hub and remote client tests: no proxy between the clients and the fake
// servers on 127.0.0.1, and small bundles that open.

#include <cstdlib>
#include <string>

#include "core/common/digest.hpp"
#include "core/domain/obnd/acoustic_bundle.hpp"
#include "core/domain/obnd/full_bundle.hpp"
#include "core/domain/obnd/pack_defaults.hpp"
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
  const auto options = obnd::ObndPackOptions::defaults();
  obnd::ObndBundle bundle;
  bundle.acoustic.assign(acoustic.begin(), acoustic.end());
  bundle.vocoder = {'v', 'o', 'c'};
  bundle.manifest = obnd::ObndManifest{
      .format = "orvane-model-v1",
      .arch = options.arch,
      .sample_rate = options.sample_rate,
      .n_mels = options.n_mels,
      .n_fft = options.n_fft,
      .hop_length = options.hop_length,
      .vocab_version = options.vocab_version,
      .vocab_hash = options.vocab_hash,
      .acoustic = {"acoustic.onnx", sha256_hex(bundle.acoustic)},
      .vocoder = {"vocoder.onnx", sha256_hex(bundle.vocoder)},
      .ort = {options.ort_tested, "load-dynamic"},
      .license = options.license,
      .frontend = {},
  };
  return text_of(obnd::encode_obnd_bytes(bundle).value());
}

inline std::string sample_oac() {
  const auto options = obnd::OacPackOptions::defaults();
  obnd::OacBundle bundle;
  bundle.acoustic = {'a', 'c'};
  bundle.manifest = obnd::OacManifest{
      .format = "orvane-acoustic-v1",
      .arch = options.arch,
      .sample_rate = options.sample_rate,
      .n_mels = options.n_mels,
      .n_fft = options.n_fft,
      .hop_length = options.hop_length,
      .vocab_version = options.vocab_version,
      .vocab_hash = options.vocab_hash,
      .acoustic = {"acoustic.onnx", sha256_hex(bundle.acoustic)},
      .vocoder = options.vocoder,
      .license = options.license,
      .frontend = {},
  };
  return text_of(obnd::encode_oac_bytes(bundle).value());
}

}  // namespace orvane::hub::testing
