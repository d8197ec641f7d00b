#pragma once
// The one strict reader of the system's JSON records. A record is described once, as a
// table of fields in order (key, required or defaulted, member); the reader accepts members
// in any order, skips unknown keys whatever their value, refuses duplicates, reports the
// first missing required field when the object closes, accepts null only for optional
// fields, accepts the array form of a record, limits nesting of known structure to 127,
// and ends every message with " at line L column C" (lines from 1, columns in bytes).
//
// Making a record readable:
//
//   struct BundleFile { std::string file; std::string sha256; };
//   template <> struct json::Record<BundleFile> {
//     static constexpr std::string_view name = "BundleFile";
//     static const auto& fields() {
//       static const json::Fields<BundleFile> f{
//           json::required("file", &BundleFile::file),
//           json::required("sha256", &BundleFile::sha256)};
//       return f;
//     }
//   };
//   Result<BundleFile> r = json::parse<BundleFile>(text);
//
// Supported member types: bool, the integer types (u8..u64, i8..i64), float, double,
// std::string, std::optional<T>, std::vector<T>, std::map<std::string, T> (TextMap), and
// records. Other types become readable by specialising `json::Decoder<T>` with
// `static Result<T> read(Reader&)`.
//
// Positions follow the classic serde-style reader: an error about a character not yet
// consumed stands at that character; an error about a value already read (a wrong type, a
// number out of the target's range) stands at the last character consumed.
//
// A document may also be read while it arrives (`parse_stream`): the reader pulls pieces
// from a source, keeps only what it has not yet consumed, and counts lines and columns as
// it goes, so it accepts, refuses and positions exactly as over the whole text. A source
// that fails ends the reading with the source's own text at the position reached.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error.hpp"

namespace orvane::json {

// A map from text to text: any keys; a key given twice keeps its last value.
using TextMap = std::map<std::string, std::string>;

class Reader;

// The next piece of a byte stream, valid until the next call; empty at the end of the
// stream. A failure's text becomes the reading's error.
using Source = std::function<Result<std::string_view>()>;

template <class R>
struct Field {
  std::string_view key;
  bool required = true;
  std::function<Result<void>(Reader&, R&)> read;  // reads the member's value
};

template <class R>
using Fields = std::vector<Field<R>>;

// Specialised by every record type: `name` and `fields()`.
template <class R>
struct Record;

// Specialised for value types that are not records nor built in (for example enums).
template <class T>
struct Decoder;

// Pull reader over the whole text or over a source; tracks line and column as serde-style
// readers do.
class Reader {
 public:
  explicit Reader(std::string_view text);
  explicit Reader(Source source);

  // Reads one value of type T at the current position.
  template <class T>
  Result<T> read();

  // After the top-level value: only JSON white space may follow, else "trailing characters".
  Result<void> finish();

  // Builds "{message} at line L column C" at the last character consumed.
  Error error(std::string_view message) const;
  // The same at the next character (the one not yet consumed), as syntax errors stand.
  Error peek_error(std::string_view message) const;
  // "invalid type: {found}, expected {expected}" for the value that starts here; the value
  // (when it is a scalar) is consumed first, so the message can show it.
  Error invalid_type(std::string_view expected);

  // Low-level steps used by the generic decoders (public for the templates below).
  Result<bool> read_bool();
  // An integer from 0 to `max`; `expected` names the target ("u32", "u64", ...).
  Result<std::uint64_t> read_u64(std::string_view expected, std::uint64_t max = UINT64_MAX);
  Result<std::int64_t> read_i64(std::string_view expected = "i64", std::int64_t min = INT64_MIN,
                                std::int64_t max = INT64_MAX);
  Result<double> read_f64(std::string_view expected);
  // A number rounded to the nearest float: beyond the float range, however far, the infinity
  // of its sign.
  Result<float> read_f32();
  Result<std::string> read_string();
  Result<bool> peek_null();   // consumes a null when present
  Result<void> skip_value();  // any well-formed value, not held to the depth limit

  // Opens an object ('{') or array ('['), checking the depth limit; a value of another kind
  // is the invalid-type error naming `expected`.
  Result<char> begin_compound(char open, std::string_view expected);
  // A record opens either form: returns the bracket met.
  Result<char> begin_record(std::string_view expected);
  Result<bool> next_member(bool first);   // object: true when a key follows
  Result<bool> next_element(bool first);  // array: true when an element follows
  Result<std::string> read_key();         // object key and the ':' after it
  Result<std::string> read_key_only();    // object key alone (a record checks it first)
  Result<void> read_colon();
  // Closes the compound whose members have all been read (next_member/next_element gave
  // false): consumes the bracket.
  void end_compound();
  // Closes an array after its expected elements: more values are "trailing characters",
  // a comma before the bracket "trailing comma".
  Result<void> end_array_strict();
  // A record-level error (duplicate, missing field, short array): stands after the closing
  // bracket when it follows, as the serde-style reader reports it.
  Error close_with_error(char open, std::string_view message);
  // The '{' or '[' of a record (not consumed), else the invalid-type error naming `expected`.
  Result<char> peek_structure(std::string_view expected);
  // An enum without data, given as its name ("word") or as an object with the name as its
  // one key and null as its value ({"word": null}); returns the index of the name in
  // `names`. Another name is "unknown variant `{name}`, expected `a` or `b`".
  Result<std::size_t> read_unit_variant(std::span<const std::string_view> names);

 private:
  int peek_non_space();  // next byte after white space, -1 at the end
  Result<void> parse_ident(std::string_view rest);
  Result<void> scan_string(std::string* out);  // after the opening quote
  Result<void> parse_escape(std::string* out);
  Result<std::uint16_t> hex_escape();
  struct Number;
  // `far_is_infinite`: a stored number beyond the double range is the infinity of its sign
  // instead of "number out of range".
  Result<Number> parse_number(bool store, bool far_is_infinite = false);
  Result<double> read_floating(std::string_view expected, bool far_is_infinite);
  Error position_error(std::size_t index, std::string_view message) const;
  // True when `count` bytes from pos_ on are in text_; a stream pulls them from its source,
  // dropping the consumed bytes first (only their line and column count is kept).
  bool more(std::size_t count);
  // A stream holds a whole number and the byte after it before the number is parsed.
  void prefetch_number();

  std::string_view text_;  // the whole text, or the stream's bytes not yet dropped
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;

  Source source_;
  std::string window_;
  bool source_ended_ = false;
  std::optional<std::string> source_failure_;
  std::size_t dropped_lines_ = 0;   // line feeds among the dropped bytes
  std::size_t dropped_column_ = 0;  // dropped bytes after the last of those line feeds
};

template <class R, class M>
Field<R> required(std::string_view key, M R::*member);
// An optional field keeps the value it has in a default-constructed record when absent or null.
template <class R, class M>
Field<R> optional(std::string_view key, M R::*member);
// A defaulted field may be absent (keeping the default) but refuses null.
template <class R, class M>
Field<R> defaulted(std::string_view key, M R::*member);

// True for a fault of the JSON text itself (syntax, early end, nesting, trailing text);
// false for text that is JSON but does not fit the type read (wrong type or value, missing
// or duplicate field, short array, unknown variant). HTTP answers tell the two apart.
bool is_syntax_error(const Error& error);

// Parses a whole document holding one value of type T (a record, a TextMap, a list, ...).
template <class T>
Result<T> parse(std::string_view text);
// The same document read from a stream while it arrives.
template <class T>
Result<T> parse_stream(Source source);

}  // namespace orvane::json

#include "core/common/json_reader_impl.hpp"
