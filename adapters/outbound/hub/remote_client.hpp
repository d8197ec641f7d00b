#pragma once
// The client of a running Orvane server's POST /api/tts: the plain call answers with the
// WAV file, the karaoke call with the karaoke answer. Calls block; the client keeps nothing
// from one call to the next. Errors are single texts. The server synthesizes the whole text
// before it answers, so a call waits for the answer to begin as long as it takes (it can be
// stopped); once the answer has begun, the client's wait bounds hold. Audio is taken only
// when it is a WAV file whose header the program's own reader accepts.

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
  // The answer's body below the 10 MiB cap, when it is a WAV file; else "read /api/tts:
  // câu trả lời không phải WAV ({reason}); Content-Type {type}, {n} byte đầu: {bytes}".
  Result<std::vector<std::uint8_t>> synthesize_wav(const HttpTtsRequest& request) const;
  Result<HttpTtsResponse> synthesize_karaoke(const HttpTtsRequest& request) const;
};

// Whether a call failed because the server's answer reached the client's 10 MiB cap.
bool is_answer_over_limit(const Error& error);
// Such an error with what the user can do about it in front: "câu trả lời [karaoke ]của
// server vượt giới hạn 10 MiB của client: hãy gửi văn bản ngắn hơn", followed by `more_advice`
// (what a caller offers besides). Any other error comes back as it was.
Error with_answer_advice(Error error, bool karaoke, std::string_view more_advice = {});

// The WAV inside a karaoke answer: strict Base64, "decode audio_base64: {e}", and a WAV file
// ("decode audio_base64: câu trả lời không phải WAV …" as for the plain call).
Result<std::vector<std::uint8_t>> decode_audio_base64(const HttpTtsResponse& response);

}  // namespace orvane::hub
