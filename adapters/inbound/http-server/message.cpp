/*
 * Implements the request accessors and the answer builders. path and query split the target at its
 * first "?", and percent_decode undoes escapes byte by byte. The builders set a status, a content
 * type and a body on an HTTP/1.1 response. open_regular_file hands an owned descriptor to a
 * FileAnswer, whose head then announces the size read by fstat, and counted_answer moves a
 * finished body out into answer memory.
 */
#include "adapters/inbound/http-server/message.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/common/files.hpp"

namespace orvane::http {

std::string_view Request::path() const {
  std::string_view whole = target;
  // Without a "?" find gives npos and substr keeps the whole target; "/a?b?c" gives "/a".
  return whole.substr(0, whole.find('?'));
}

std::string_view Request::query() const {
  std::string_view whole = target;
  const auto mark = whole.find('?');
  // Only the first "?" splits: "/a?b?c" gives "b?c".
  return mark == std::string_view::npos ? std::string_view() : whole.substr(mark + 1);
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound i + 2 < size demands two characters after "%": in "%41" (size 3) i = 0 gives 2 < 3
    // and decodes to "A"; a trailing "%4" (size 2) fails the test, and both characters are kept.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_digit(text[i + 1]);
      const int low = hex_digit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // No UTF-8 check is made here: "%FF" yields the single byte 0xFF.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

Response make_response(bhttp::status status, std::string_view content_type, std::string body) {
  // 11 is HTTP version 1.1 as Beast counts versions.
  Response response{status, 11};
  response.set(bhttp::field::content_type, beast_view(content_type));
  response.body() = std::move(body);
  return response;
}

Response plain_text(bhttp::status status, std::string text) {
  return make_response(status, plain_text_type, std::move(text));
}

Response json_answer(std::string body) { return make_response(bhttp::status::ok, json_type, std::move(body)); }

Response empty_answer(bhttp::status status) { return Response{status, 11}; }

Result<OpenFile> open_regular_file(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a pipe waits for a writer; it changes nothing for a regular
  // file, whose reads never wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  OpenFile opened;
  // From here an early return destroys `opened`, whose file_posix closes the descriptor.
  opened.file.native_handle(fd);  // owned from here on
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(os_error_text(errno));
  // A directory is refused with the system's own EISDIR text, so it reads like any failed open.
  if (S_ISDIR(info.st_mode)) return fail(os_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  // The size is taken once, at open; a file that grows or shrinks later is still announced at this
  // size.
  opened.size = static_cast<std::uint64_t>(info.st_size);
  return opened;
}

CountedResponse counted_answer(Response whole) {
  // The body is copied into answer memory and the string emptied, so the content length is set by
  // hand; `share` stays null until the answer is counted.
  AnswerText body(whole.body().data(), whole.body().size());
  whole.body() = std::string();
  whole.content_length(body.size());
  return {std::move(whole), std::move(body), nullptr};
}

FileAnswer file_answer(bhttp::status status, std::string_view content_type, OpenFile file) {
  FileAnswer answer{make_response(status, content_type, {}), std::move(file)};
  answer.head.content_length(answer.file.size);
  return answer;
}

}  // namespace orvane::http
