#pragma once
// The karaoke answer of POST /api/tts as the remote client reads it: every key the server
// writes is required, unknown keys are skipped, through the strict record reader.

#include <cstdint>
#include <string>

#include "adapters/outbound/hub/http_client.hpp"
#include "core/common/error.hpp"
#include "core/common/json_reader.hpp"
#include "core/domain/text/karaoke.hpp"

namespace orvane::hub {

struct HttpTtsResponse {
  std::uint32_t sample_rate = 0;
  std::uint64_t duration_ms = 0;
  std::string audio_base64;  // the WAV file
  text::KaraokeDocument karaoke;
  std::string srt;
  std::string vtt;
  std::string vtt_karaoke;

  bool operator==(const HttpTtsResponse&) const = default;
};

// The answer's body, whole or while it arrives as the HTTP client decides; a JSON error is
// "json: {message}".
Result<HttpTtsResponse> read_tts_response(HttpResponse& response);

}  // namespace orvane::hub

namespace orvane::json {

template <>
struct Record<hub::HttpTtsResponse> {
  static constexpr std::string_view name = "HttpTtsResponse";
  static const Fields<hub::HttpTtsResponse>& fields() {
    using hub::HttpTtsResponse;
    static const Fields<HttpTtsResponse> f{
        required("sample_rate", &HttpTtsResponse::sample_rate), required("duration_ms", &HttpTtsResponse::duration_ms),
        required("audio_base64", &HttpTtsResponse::audio_base64), required("karaoke", &HttpTtsResponse::karaoke),
        required("srt", &HttpTtsResponse::srt),                   required("vtt", &HttpTtsResponse::vtt),
        required("vtt_karaoke", &HttpTtsResponse::vtt_karaoke)};
    return f;
  }
};

}  // namespace orvane::json
