/*
 * Admits a synthesis request and turns it into engine options. The JSON body is decoded, a
 * malformed text is answered 400 and a well-formed text of the wrong shape 422. An optional bearer
 * token is then checked, comparing every byte of the configured token whatever the given value
 * holds. The text is collapsed and validated, and the request's numeric fields are clamped into
 * engine options. Small helpers build the 401, 413, 415 and 503 answers, and one checks the
 * content type.
 */
#include "adapters/inbound/http-server/tts_request.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <fmt/format.h>

#include "core/common/unicode.hpp"
#include "core/domain/text/frontend.hpp"
#include "core/domain/text/lexicon.hpp"

namespace orvane::http {
namespace {

// Only spaces and tabs are trimmed; an all-blank text gives an empty view.
std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Only ASCII letters are folded; any other byte must match exactly.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// What an Authorization header may hold: visible ASCII and tabs.
bool is_header_character(char c) { return (c >= ' ' && c <= '~') || c == '\t'; }

// Compares every byte of the token whatever the given value holds, so the time taken tells
// nothing about how much of it matched.
bool same_secret(std::string_view given, std::string_view token) {
  // A length mismatch starts the difference at 1. The loop always runs over the token's length,
  // reading zero past the end of the given value, so the number of steps depends only on the
  // token.
  unsigned char difference = given.size() == token.size() ? 0 : 1;
  for (std::size_t i = 0; i < token.size(); ++i) {
    const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    difference |= static_cast<unsigned char>(g ^ static_cast<unsigned char>(token[i]));
  }
  return difference == 0;
}

// The first fault of the text as JSON, whatever its values; the record reader stops at the
// first value that does not fit, before it has seen the rest.
Result<void> check_json_text(std::string_view text) {
  // One whole value is skipped without regard to fields, then the reader is finished; the first
  // fault of either step is returned.
  json::Reader reader(text);
  if (auto value = reader.skip_value(); !value) return value;
  return reader.finish();
}

Response not_json(const Error& fault) {
  return plain_text(bhttp::status::bad_request, "Failed to parse the request body as JSON: " + fault.text());
}

}  // namespace

std::string default_dialect() { return "north"; }

// For example, "Application/JSON; charset=utf-8" and "application/vnd.api+json" pass, while
// "text/json" and "application/+json" fail, since a +json subtype needs at least one character
// before the suffix.
bool is_json_content_type(std::string_view content_type) {
  const std::string_view media = trim_blanks(content_type.substr(0, content_type.find(';')));
  const auto slash = media.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view type = media.substr(0, slash);
  const std::string_view subtype = media.substr(slash + 1);
  if (!equals_ignoring_ascii_case(type, "application")) return false;
  if (equals_ignoring_ascii_case(subtype, "json")) return true;
  return subtype.size() > 5 && equals_ignoring_ascii_case(subtype.substr(subtype.size() - 5), "+json");
}

Response unsupported_media_type() {
  return plain_text(bhttp::status::unsupported_media_type, "Expected request with `Content-Type: application/json`");
}

Response body_too_large() {
  return plain_text(bhttp::status::payload_too_large, "Failed to buffer the request body: length limit exceeded");
}

// A syntax error found by the record parser is answered 400 at once. A field error is checked
// again by reading the whole body as plain JSON, so a syntax fault later in the text still gives
// 400. Only a well-formed body gets 422.
std::expected<HttpTtsRequest, Response> decode_tts_request(std::string_view body) {
  auto request = json::parse<HttpTtsRequest>(body);
  if (request) return std::move(*request);
  if (json::is_syntax_error(request.error())) return std::unexpected(not_json(request.error()));
  // A text that is no JSON is refused as such, even where a value before its fault is wrong.
  if (auto text = check_json_text(body); !text) return std::unexpected(not_json(text.error()));
  return std::unexpected(plain_text(bhttp::status::unprocessable_entity,
                                    "Failed to deserialize the JSON body into the target type: " +
                                        request.error().text()));
}

// With no configured token every request passes. Otherwise the header must be nonempty, hold only
// visible ASCII or tabs, and start with "Bearer " in exactly that case; the seven characters after
// the prefix onward are compared.
bool check_bearer(const bhttp::fields& headers, const std::optional<std::string>& token) {
  if (!token) return true;
  const auto found = headers.find(bhttp::field::authorization);
  if (found == headers.end()) return false;
  const std::string_view value(found->value().data(), found->value().size());
  if (value.empty()) return false;
  if (!std::ranges::all_of(value, is_header_character) || !value.starts_with("Bearer ")) return false;
  return same_secret(value.substr(7), *token);
}

// Rejects tokens that check_bearer could never match: ones with leading or trailing blanks, or
// with characters outside visible ASCII and tab.
std::optional<std::string> unmatchable_token(std::string_view token) {
  if (trim_blanks(token).size() != token.size())
    return "--token không được có khoảng trắng ở đầu hoặc cuối (HTTP bỏ chúng khỏi header Authorization nên "
           "token sẽ không bao giờ khớp)";
  if (!std::ranges::all_of(token, is_header_character))
    return "--token chỉ được gồm ký tự ASCII nhìn thấy được và tab (ký tự khác không qua được kiểm tra header "
           "Authorization nên token sẽ không bao giờ khớp)";
  return std::nullopt;
}

Response bearer_refused() { return plain_text(bhttp::status::unauthorized, "Bearer token không hợp lệ"); }

// Runs of white space collapse to one space. A leading run is dropped because pending_blank stays
// false while collapsed is empty, and a trailing run is dropped because a space is emitted only
// before a following character. Code points are counted, not bytes: " a\t\n b " gives "a b", 3
// characters. The empty check comes before the length check and the letter check.
std::expected<std::string, std::string> validate_text(std::string_view text, std::size_t max_chars) {
  std::string collapsed;
  collapsed.reserve(text.size());
  bool pending_blank = false;
  bool has_letter = false;
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = unicode::next_code_point(text, pos);
    if (unicode::is_white_space(cp)) {
      pending_blank = !collapsed.empty();
      continue;
    }
    if (pending_blank) {
      collapsed.push_back(' ');
      ++characters;
      pending_blank = false;
    }
    collapsed.append(text.substr(start, pos - start));
    ++characters;
    has_letter = has_letter || unicode::is_alphabetic(cp);
  }
  if (collapsed.empty()) return std::unexpected("Nhập câu cần đọc");
  if (characters > max_chars) return std::unexpected(fmt::format("Tối đa {} ký tự", max_chars));
  if (!has_letter) return std::unexpected("Cần ít nhất một chữ cái");
  return collapsed;
}

// The body is decoded before the token is checked, so a malformed body gets 400 even without a
// valid token.
std::expected<AdmittedTtsRequest, Response> admit_tts_request(const Request& request, const ServerState& state) {
  auto decoded = decode_tts_request(request.body);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  if (!check_bearer(request.headers, state.token)) return std::unexpected(bearer_refused());
  auto text = validate_text(decoded->text, state.max_chars);
  if (!text) return std::unexpected(plain_text(bhttp::status::unprocessable_entity, std::move(text.error())));
  return AdmittedTtsRequest{std::move(*decoded), std::move(*text)};
}

// Clamped to the range 0.5 to 2.0; a NaN comes out as 2.0, since every comparison with it is
// false.
float clamp_speed(float speed) { return std::max(0.5f, std::min(2.0f, speed)); }

// Rounded up to whole seconds, with 1 as the least, so a zero bound still reads as 1.
std::int64_t whole_seconds(std::chrono::milliseconds bound) {
  return std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::seconds>(bound).count());
}

// The seconds come from write_timeout, the same value that no_room_answer sends in Retry-After.
std::string busy_text(const ServerLimits& limits) {
  return fmt::format("Máy chủ đang bận (quá nhiều câu trả lời chưa được nhận), thử lại sau {} giây",
                     whole_seconds(limits.write_timeout));
}

Response no_room_answer(const ServerLimits& limits) {
  Response response = plain_text(bhttp::status::service_unavailable, busy_text(limits));
  response.set(bhttp::field::retry_after, std::to_string(whole_seconds(limits.write_timeout)));
  return response;
}

engine::SynthOptions build_engine_options(const HttpTtsRequest& request) {
  // An unknown dialect falls back to north.
  const text::Dialect dialect = text::parse_dialect(request.dialect).value_or(text::Dialect::north);
  text::TextMap phrases;
  if (request.overrides) phrases = *request.overrides;
  // Dictionary entries replace overrides that have the same key.
  if (request.dictionary) {
    for (auto& [key, reading] : text::lexicon_to_map(text::parse_lexicon(*request.dictionary)))
      phrases.insert_or_assign(key, reading);
  }
  text::TextFrontend frontend = text::TextFrontend::create(dialect, phrases);
  frontend.resolve_oov = request.resolve_oov;
  frontend.custom_readings = request.custom_reading;

  engine::SynthOptions options = engine::SynthOptions::defaults();
  options.frontend = std::move(frontend);
  // Clamped as 64-bit before the cast, to the range 50 to 5000.
  options.max_chars = static_cast<std::size_t>(std::clamp<std::uint64_t>(request.max_chars, 50, 5000));
  options.speed = clamp_speed(request.speed);
  options.alpha = std::max(0.5f, std::min(3.0f, request.alpha));
  options.fixed_pauses = request.fixed_pauses;
  options.peak_normalize = request.peak_normalize;
  // Fixed pauses also replace the default gate.
  if (request.fixed_pauses) options.gate = engine::fixed_pauses_gate;
  return options;
}

}  // namespace orvane::http
