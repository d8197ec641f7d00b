/*
 * Turns an HttpTtsRequest into a pretty JSON body and POSTs it to base_url + "/api/tts". The plain
 * call then checks that the body is a WAV file that read_wav_header accepts. The karaoke call
 * instead hands the response to read_tts_response. Both calls share the one post helper, so they
 * send the same headers, token and stop token, and their bodies differ only by the trailing
 * "karaoke" key. Each failure is prefixed with the step and the call that failed. Over-limit
 * errors can be recognised afterwards by their text and given advice, and the Base64 audio of a
 * karaoke answer goes through the same WAV check.
 */
#include "adapters/outbound/hub/remote_client.hpp"

#include <fmt/format.h>

#include "core/common/debug_format.hpp"
#include "core/common/digest.hpp"
#include "core/common/json_writer.hpp"
#include "core/domain/audio/wav.hpp"

namespace orvane::hub {
namespace {

// The key is written either way, so an absent map becomes null rather than a missing key. An empty
// map writes {}, which differs from null, as the test's expected bodies show.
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

// Both public encoders pass through here, so the plain and karaoke bodies agree key for key.
// "karaoke": true is appended only when asked for and is never written as false.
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
  // The optional dictionary goes through member, which the test shows writing null when absent and
  // "" when empty. Keeping it between the two maps fixes the key order the expected bodies rely
  // on.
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
  // Only an absent token leaves the header off; an empty one still sends "Bearer ". The value is
  // not checked here; the test shows control characters refused later, by the send step.
  if (token) request.set_header("Authorization", "Bearer " + *token);
}

namespace {

// The bytes shown of an answer that is not what was asked for.
constexpr std::size_t SHOWN_ANSWER_BYTES = 16;

// The one POST both calls use, so their headers and target cannot drift apart. The client's stop
// token is copied in so a caller can still interrupt the unbounded wait for the answer.
Result<HttpResponse> post(const RemoteTtsClient& client, std::string body) {
  HttpRequest request;
  request.method = "POST";
  request.url = client.base_url + "/api/tts";
  request.stop = client.stop;
  // The server answers once the whole text is synthesized, however long that takes.
  request.bounds.answer.reset();
  request.set_header("Content-Type", "application/json");
  client.apply_token(request);
  request.body = std::move(body);
  return http_send(std::move(request));
}

// Nothing when the bytes are a WAV file the program reads; else what came instead: why it is
// none, the content type when there is one, and the first bytes, escaped.
std::optional<std::string> not_wav(std::span<const std::uint8_t> bytes, const std::optional<std::string>& content_type) {
  // Whether the bytes are taken rests wholly on read_wav_header. Its error text becomes the reason
  // in parentheses.
  auto header = audio::read_wav_header(bytes);
  if (header) return std::nullopt;
  std::string what = fmt::format("câu trả lời không phải WAV ({}): ", header.error().text());
  if (content_type) what += fmt::format("Content-Type {}, ", debug_quote(*content_type));
  // An empty body gets a fixed phrase instead of an empty quoted string.
  if (bytes.empty()) return what + "không có byte nào";
  // At most 16 bytes are shown: a 60-byte page shows 16, while a 2-byte "[]" shows 2.
  const auto shown = bytes.first(std::min(bytes.size(), SHOWN_ANSWER_BYTES));
  return what + fmt::format("{} byte đầu {}", shown.size(),
                            debug_quote({reinterpret_cast<const char*>(shown.data()), shown.size()}));
}

}  // namespace

// A non-success status already fails inside post, under "POST /api/tts: ". The body must then be
// read in full before the WAV check, and it is copied out only after that check passes.
Result<std::vector<std::uint8_t>> RemoteTtsClient::synthesize_wav(const HttpTtsRequest& request) const {
  auto response = post(*this, encode_tts_request_json(request));
  if (!response) return fail_prefixed("POST /api/tts: ", response.error());
  auto body = response->read_body();
  if (!body) return fail_prefixed("read /api/tts: ", body.error());
  // The Content-Type is passed along only so the error can name it. It plays no part in deciding
  // whether the body is WAV.
  if (auto what = not_wav(body->bytes(), response->header("Content-Type"))) return fail("read /api/tts: " + *what);
  return std::vector<std::uint8_t>(body->bytes().begin(), body->bytes().end());
}

// The body is not WAV-checked here; the audio stays Base64 inside the answer until
// decode_audio_base64. A body that is not karaoke JSON fails under "parse /api/tts karaoke: ".
Result<HttpTtsResponse> RemoteTtsClient::synthesize_karaoke(const HttpTtsRequest& request) const {
  auto response = post(*this, encode_karaoke_request_json(request));
  if (!response) return fail_prefixed("POST /api/tts karaoke: ", response.error());
  auto answer = read_tts_response(*response);
  if (!answer) return fail_prefixed("parse /api/tts karaoke: ", answer.error());
  return answer;
}

// The cap is recognised only by its text. The function looks anywhere in the error for the message
// built for DEFAULT_BODY_LIMIT, so it still matches after prefixes such as "read /api/tts: " were
// added. An error from any other limit does not match.
bool is_answer_over_limit(const Error& error) {
  return error.text().find(body_limit_message(DEFAULT_BODY_LIMIT)) != std::string::npos;
}

// Only over-limit errors change. more_advice follows the fixed text with nothing in between, so
// any separator has to come from the caller.
Error with_answer_advice(Error error, bool karaoke, std::string_view more_advice) {
  if (!is_answer_over_limit(error)) return error;
  return std::move(error).with_context(
      fmt::format("câu trả lời {}của server vượt giới hạn 10 MiB của client: hãy gửi văn bản ngắn hơn{}",
                  karaoke ? "karaoke " : "", more_advice));
}

// Decoding errors and WAV errors share one prefix. No content type exists here, so the message
// never shows one.
Result<std::vector<std::uint8_t>> decode_audio_base64(const HttpTtsResponse& response) {
  auto wav = base64_decode(response.audio_base64);
  if (!wav) return fail_prefixed("decode audio_base64: ", wav.error());
  if (auto what = not_wav(*wav, std::nullopt)) return fail("decode audio_base64: " + *what);
  return wav;
}

}  // namespace orvane::hub
