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
// Supported member types: bool, std::uint32_t, std::uint64_t, std::int64_t, float, double,
// std::string, std::optional<T>, std::vector<T>, TextMap, and records.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error.hpp"

namespace orvane::json {

// A map from text to text: any keys; a key given twice keeps its last value.
using TextMap = std::map<std::string, std::string>;

class Reader;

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

// Pull reader over the whole text; tracks line and column as serde-style readers do.
class Reader {
 public:
  explicit Reader(std::string_view text);

  // Reads one value of type T at the current position.
  template <class T>
  Result<T> read();

  // After the top-level value: only JSON white space may follow, else "trailing characters".
  Result<void> finish();

  // Builds "{message} at line L column C" at the current position.
  Error error(std::string_view message) const;

  // Low-level steps used by the generic decoders (public for the templates below).
  Result<bool> read_bool();
  Result<std::uint64_t> read_u64(std::string_view expected);  // expected: "u32", "u64", ...
  Result<std::int64_t> read_i64();
  Result<double> read_f64(std::string_view expected);
  Result<std::string> read_string();
  Result<bool> peek_null();           // consumes a null when present
  Result<void> skip_value();          // any well-formed value, not held to the depth limit
  Result<char> begin_compound(char open, std::string_view expected);  // '{' or '['; checks depth
  Result<bool> next_member(bool first);  // object: true when a key follows
  Result<bool> next_element(bool first);  // array: true when an element follows
  Result<std::string> read_key();         // object key and the ':' after it
  void end_compound();
  Result<char> peek_structure(std::string_view expected);  // '{' or '[' of a record, else invalid type

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
};

template <class R, class M>
Field<R> required(std::string_view key, M R::*member);
// An optional field keeps the value it has in a default-constructed record when absent or null.
template <class R, class M>
Field<R> optional(std::string_view key, M R::*member);

// Parses a whole document holding one value of type T (a record, a TextMap, a list, ...).
template <class T>
Result<T> parse(std::string_view text);

}  // namespace orvane::json

#include "core/common/json_reader_impl.hpp"
