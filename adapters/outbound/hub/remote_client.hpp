#pragma once
// The client of a running Orvane server's POST /api/tts: the plain call answers with the
// WAV file, the karaoke call with the karaoke answer. Calls block; the client keeps nothing
// from one call to the next. Errors are single texts.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/outbound/hub/http_client.hpp"
#include "adapters/outbound/hub/karaoke_answer.hpp"
#include "core/common/error.hpp"
#include "core/common/json_reader.hpp"

namespace orvane::hub {

// The request as the client writes it, keys in field order.
struct HttpTtsRequest {
  std::string text;
  float speed = 1.0f;
  float alpha = 1.5f;
  std::uint64_t max_chars = 300;
  bool fixed_pauses = false;
  bool peak_normalize = false;
  std::string dialect = "north";
  bool resolve_oov = false;
  std::optional<json::TextMap> overrides;
  std::optional<std::string> dictionary;
  std::optional<json::TextMap> custom_reading;

  static HttpTtsRequest with_defaults() { return {}; }
};

// Pretty JSON of the eleven keys; the karaoke call's body adds "karaoke": true last.
std::string encode_tts_request_json(const HttpTtsRequest& request);
std::string encode_karaoke_request_json(const HttpTtsRequest& request);

struct RemoteTtsClient {
  std::string base_url;              // trailing slashes removed
  std::optional<std::string> token;  // as given: an empty token is still sent
  std::stop_token stop;              // every call's (see HttpRequest::stop); none by default

  static RemoteTtsClient create(std::string_view base_url, std::optional<std::string> token);

  // "Authorization: Bearer {token}" when the client holds a token.
  void apply_token(HttpRequest& request) const;
  // The answer's body, whatever it is, below the 10 MiB cap.
  Result<std::vector<std::uint8_t>> synthesize_wav(const HttpTtsRequest& request) const;
  Result<HttpTtsResponse> synthesize_karaoke(const HttpTtsRequest& request) const;
};

// Whether a call failed because the server's answer reached the client's 10 MiB cap.
bool is_answer_over_limit(const Error& error);

// The WAV inside a karaoke answer: strict Base64, "decode audio_base64: {e}".
Result<std::vector<std::uint8_t>> decode_audio_base64(const HttpTtsResponse& response);

}  // namespace orvane::hub
