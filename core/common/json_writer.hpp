#pragma once
// The writers of the system's JSON: pretty (two-space indent) and compact, records in
// their field order; generic values (`Value`, nlohmann::json, whose objects keep keys in
// byte order) for the documents written with sorted keys. 32-bit floats come out in their
// shortest form ("0.8", never "0.800000011920929"); whole floats keep ".0".
//
// Forms, as serde-style writers give them:
// - pretty: "{", each member on its own line indented two spaces per level, "key": value,
//   the closing bracket on its own line at the level of its holder; "{}" and "[]" when empty;
//   no line break after the document.
// - floats: the shortest digits that read back to the same value; plain decimal for an f32
//   from 1e-6 up to below 1e13 (an f64: 1e-5 up to below 1e16), else d.ddde-x ("1e20",
//   "1.5e-7"); zero "0.0"; infinities and NaN as null.
// - strings: \" \\ \n \r \t \b \f, other controls below U+0020 as \u00xx (lower-case hex);
//   everything else (non-ASCII, DEL, '/') as its UTF-8 bytes.
// - generic values are written by the same code, not by nlohmann's dump (which writes
//   "1e+20" and prints floats through double).

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::json {

using Value = nlohmann::json;  // objects sorted by key

enum class Style { compact, pretty };

class Writer {
 public:
  explicit Writer(Style style = Style::compact);

  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view key);
  Writer& value(std::string_view text);
  Writer& value(const char* text) { return value(std::string_view(text)); }
  Writer& value(bool flag);
  Writer& value(std::uint64_t number);
  Writer& value(std::uint32_t number) { return value(static_cast<std::uint64_t>(number)); }
  Writer& value(std::int64_t number);
  Writer& value(int number) { return value(static_cast<std::int64_t>(number)); }
  Writer& value(float number);
  Writer& value(double number);
  Writer& value(const std::string& text) { return value(std::string_view(text)); }
  // A generic value, written with sorted keys. Only a `Value` itself takes this overload, so
  // nothing converts to it by accident.
  template <class V>
    requires std::same_as<V, Value>
  Writer& value(const V& generic) {
    return write_generic(generic);
  }
  // An absent optional value is written as null.
  template <class T>
  Writer& value(const std::optional<T>& maybe) {
    return maybe ? value(*maybe) : null();
  }
  Writer& null();

  // key + value in one call.
  template <class T>
  Writer& member(std::string_view name, const T& v) {
    key(name);
    return value(v);
  }

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  Writer& write_generic(const Value& generic);
  void before_value();
  void newline_indent();
  Style style_;
  std::string out_;
  struct Level {
    bool is_object;
    bool empty;
  };
  std::vector<Level> stack_;
  bool after_key_ = false;
};

// Number and string forms shared with the writers.
std::string format_f32(float number);   // shortest round-trip form, "1.0" for whole numbers
std::string format_f64(double number);
std::string quote(std::string_view text);  // JSON string with the minimal escapes

// A generic value as compact text with sorted keys.
std::string dump_compact(const Value& value);

}  // namespace orvane::json
