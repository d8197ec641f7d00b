#pragma once
// The request of both synthesis routes and the gate it passes before any synthesis: the
// body's decoding (JSON content type, the body limit, JSON text, the record), the bearer
// check, the text check; then, under the engine lock, the engine options it asks for.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "adapters/inbound/http-server/message.hpp"
#include "adapters/inbound/http-server/state.hpp"
#include "core/application/engine/options.hpp"
#include "core/common/json_reader.hpp"

namespace orvane::http {

// "north".
std::string default_dialect();

struct HttpTtsRequest {
  std::string text;
  float speed = 1.0f;
  float alpha = 1.5f;
  std::uint64_t max_chars = 300;  // chunk size, not the input limit
  bool fixed_pauses = false;
  bool peak_normalize = false;
  std::string dialect = default_dialect();
  bool resolve_oov = false;
  bool karaoke = false;
  std::optional<json::TextMap> overrides;
  std::optional<std::string> dictionary;
  std::optional<json::TextMap> custom_reading;
};

// The most bytes a synthesis request body may have.
inline constexpr std::size_t request_body_limit = 65536;

// "application/json", or any application type with the +json suffix; parameters allowed.
bool is_json_content_type(std::string_view content_type);
Response unsupported_media_type();  // 415
Response body_too_large();          // 413

// The request from the body's JSON text: 400 for text that is not JSON, 422 for JSON that
// does not fit the record.
std::expected<HttpTtsRequest, Response> decode_tts_request(std::string_view body);

// True when the request may pass: no server token, or an Authorization header of exactly
// "Bearer " and the token (visible ASCII and tabs only), compared in constant time.
bool check_bearer(const bhttp::fields& headers, const std::optional<std::string>& token);
Response bearer_refused();  // 401

// Why a server token could never pass `check_bearer`, when it could not: HTTP drops the
// blanks at either end of a header value, and the check takes visible ASCII and tabs only.
std::optional<std::string> unmatchable_token(std::string_view token);

// The text with every run of white space made one blank and the ends stripped, or the
// refusal text of a 422 answer.
std::expected<std::string, std::string> validate_text(std::string_view text, std::size_t max_chars);

// A request that passed the gate: the record and its collapsed text.
struct AdmittedTtsRequest {
  HttpTtsRequest request;
  std::string text;
};
// Decoding, bearer check and text check in this order; the first refusal answers.
std::expected<AdmittedTtsRequest, Response> admit_tts_request(const Request& request, const ServerState& state);

float clamp_speed(float speed);

// A bound as the texts of answers give it: in seconds, rounded up, at least one.
std::int64_t whole_seconds(std::chrono::milliseconds bound);

// Why a synthesis found no room in the answer budget, and when to ask again: once stalled
// answers may have been closed to make some, after the write bound.
std::string busy_text(const ServerLimits& limits);
// 503 with the text and Retry-After.
Response no_room_answer(const ServerLimits& limits);

// The options the request asks for, ranges clamped; an unknown dialect reads as north.
engine::SynthOptions build_engine_options(const HttpTtsRequest& request);

}  // namespace orvane::http

namespace orvane::json {

template <>
struct Record<http::HttpTtsRequest> {
  static constexpr std::string_view name = "HttpTtsRequest";
  static const Fields<http::HttpTtsRequest>& fields() {
    using http::HttpTtsRequest;
    static const Fields<HttpTtsRequest> f{
        required("text", &HttpTtsRequest::text),
        defaulted("speed", &HttpTtsRequest::speed),
        defaulted("alpha", &HttpTtsRequest::alpha),
        defaulted("max_chars", &HttpTtsRequest::max_chars),
        defaulted("fixed_pauses", &HttpTtsRequest::fixed_pauses),
        defaulted("peak_normalize", &HttpTtsRequest::peak_normalize),
        defaulted("dialect", &HttpTtsRequest::dialect),
        defaulted("resolve_oov", &HttpTtsRequest::resolve_oov),
        defaulted("karaoke", &HttpTtsRequest::karaoke),
        optional("overrides", &HttpTtsRequest::overrides),
        optional("dictionary", &HttpTtsRequest::dictionary),
        optional("custom_reading", &HttpTtsRequest::custom_reading)};
    return f;
  }
};

}  // namespace orvane::json
