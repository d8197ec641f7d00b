#include "adapters/outbound/hub/remote_client.hpp"

#include "core/common/digest.hpp"
#include "core/common/json_writer.hpp"

namespace orvane::hub {
namespace {

void write_map(json::Writer& writer, std::string_view key, const std::optional<json::TextMap>& map) {
  writer.key(key);
  if (!map) {
    writer.null();
    return;
  }
  writer.begin_object();
  for (const auto& [name, reading] : *map) writer.member(name, reading);
  writer.end_object();
}

std::string encode_request(const HttpTtsRequest& request, bool karaoke) {
  json::Writer writer(json::Style::pretty);
  writer.begin_object()
      .member("text", request.text)
      .member("speed", request.speed)
      .member("alpha", request.alpha)
      .member("max_chars", request.max_chars)
      .member("fixed_pauses", request.fixed_pauses)
      .member("peak_normalize", request.peak_normalize)
      .member("dialect", request.dialect)
      .member("resolve_oov", request.resolve_oov);
  write_map(writer, "overrides", request.overrides);
  writer.member("dictionary", request.dictionary);
  write_map(writer, "custom_reading", request.custom_reading);
  if (karaoke) writer.member("karaoke", true);
  writer.end_object();
  return writer.take();
}

}  // namespace

std::string encode_tts_request_json(const HttpTtsRequest& request) { return encode_request(request, false); }

std::string encode_karaoke_request_json(const HttpTtsRequest& request) { return encode_request(request, true); }

RemoteTtsClient RemoteTtsClient::create(std::string_view base_url, std::optional<std::string> token) {
  while (base_url.ends_with('/')) base_url.remove_suffix(1);
  return RemoteTtsClient{std::string(base_url), std::move(token), {}};
}

void RemoteTtsClient::apply_token(HttpRequest& request) const {
  if (token) request.set_header("Authorization", "Bearer " + *token);
}

namespace {

Result<HttpResponse> post(const RemoteTtsClient& client, std::string body) {
  HttpRequest request;
  request.method = "POST";
  request.url = client.base_url + "/api/tts";
  request.stop = client.stop;
  request.set_header("Content-Type", "application/json");
  client.apply_token(request);
  request.body = std::move(body);
  return http_send(std::move(request));
}

}  // namespace

Result<std::vector<std::uint8_t>> RemoteTtsClient::synthesize_wav(const HttpTtsRequest& request) const {
  auto response = post(*this, encode_tts_request_json(request));
  if (!response) return fail_prefixed("POST /api/tts: ", response.error());
  auto body = response->read_body();
  if (!body) return fail_prefixed("read /api/tts: ", body.error());
  return std::vector<std::uint8_t>(body->bytes().begin(), body->bytes().end());
}

Result<HttpTtsResponse> RemoteTtsClient::synthesize_karaoke(const HttpTtsRequest& request) const {
  auto response = post(*this, encode_karaoke_request_json(request));
  if (!response) return fail_prefixed("POST /api/tts karaoke: ", response.error());
  auto answer = read_tts_response(*response);
  if (!answer) return fail_prefixed("parse /api/tts karaoke: ", answer.error());
  return answer;
}

bool is_answer_over_limit(const Error& error) {
  return error.text().find(body_limit_message(DEFAULT_BODY_LIMIT)) != std::string::npos;
}

Result<std::vector<std::uint8_t>> decode_audio_base64(const HttpTtsResponse& response) {
  auto wav = base64_decode(response.audio_base64);
  if (!wav) return fail_prefixed("decode audio_base64: ", wav.error());
  return wav;
}

}  // namespace orvane::hub
