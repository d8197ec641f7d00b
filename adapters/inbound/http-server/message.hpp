#pragma once
// A request as the handlers see it and the answers they build: plain text for refusals and
// errors, compact JSON for records, bytes for audio and files.

#include <string>
#include <string_view>
#include <utility>  // before Asio, whose awaitable.hpp uses std::exchange

#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/verb.hpp>

namespace orvane::http {

namespace bhttp = boost::beast::http;

struct Request {
  bhttp::verb method = bhttp::verb::get;
  std::string target;  // path and query as sent
  bhttp::fields headers;
  std::string body;  // read only for the routes that take one

  std::string_view path() const;
  std::string_view query() const;  // after "?", empty without one
};

// Percent escapes decoded; a "%" without two hex digits after it stays as it is.
std::string percent_decode(std::string_view text);

using Response = bhttp::response<bhttp::string_body>;

// Beast's own string view and the standard one.
inline std::string_view std_view(boost::beast::string_view text) { return {text.data(), text.size()}; }
inline boost::beast::string_view beast_view(std::string_view text) { return {text.data(), text.size()}; }

inline constexpr std::string_view plain_text_type = "text/plain; charset=utf-8";
inline constexpr std::string_view json_type = "application/json";

Response make_response(bhttp::status status, std::string_view content_type, std::string body);
Response plain_text(bhttp::status status, std::string text);
Response json_answer(std::string body);
Response empty_answer(bhttp::status status);

}  // namespace orvane::http
