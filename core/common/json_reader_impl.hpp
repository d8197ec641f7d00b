/*
 * Turns a member type into a chain of Reader calls. read_value picks a decoder at compile time: a
 * Decoder specialisation first, then the built-in scalars, optional, vector, string map, and
 * records last. read_record walks a record's field table. Each entry, built by required, optional
 * or defaulted, wraps a member pointer in a closure that calls Reader::read for that member. parse
 * and parse_stream differ only in how the Reader is built; both read exactly one value and then
 * require finish, so every error ends as a Result, never as a partial record.
 */
#pragma once
// Templates of json_reader.hpp: the decoders of the built-in types and of records.

#include <concepts>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

namespace orvane::json {

namespace detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

template <class T>
struct is_string_map : std::false_type {};
template <class V, class C, class A>
struct is_string_map<std::map<std::string, V, C, A>> : std::true_type {};

// A type counts as a record once Record<T> gives a name convertible to string_view and a fields()
// function; read_value tests this last, so a Decoder specialisation wins over it.
template <class T>
concept record = requires {
  { Record<T>::name } -> std::convertible_to<std::string_view>;
  Record<T>::fields();
};

// Tested first in read_value, so a Decoder specialisation overrides even a built-in type such as
// bool or std::string.
template <class T>
concept decodable = requires(Reader& reader) {
  { Decoder<T>::read(reader) } -> std::same_as<Result<T>>;
};

// The name of an integer type as the messages give it ("u32", "i64", ...).
template <class T>
constexpr std::string_view integer_name() {
  constexpr bool is_signed = std::is_signed_v<T>;
  // Only the width selects the name: 1, 2 and 4 bytes map to their names and any other size falls
  // to the 64-bit one, e.g. an 8-byte long gives "i64".
  switch (sizeof(T)) {
    case 1: return is_signed ? "i8" : "u8";
    case 2: return is_signed ? "i16" : "u16";
    case 4: return is_signed ? "i32" : "u32";
    default: return is_signed ? "i64" : "u64";
  }
}

template <class R>
std::string record_expected() {
  return fmt::format("struct {}", Record<R>::name);
}

template <class R>
Result<R> read_record(Reader& reader) {
  // The table is a function-local static, built once; its order is both the positional order of
  // the array form and the order in which missing fields are reported.
  const auto& fields = Record<R>::fields();
  const std::string expected = record_expected<R>();
  auto open = reader.begin_record(expected);
  if (!open) return std::unexpected(std::move(open.error()));
  R record{};
  // Array form: elements bind to fields by position. Where the array ends early, an optional field
  // is skipped and the loop moves on, while the first required field reached reports the count
  // read so far. For example, Pair with ["x"] stops at i = 1 on the required "b" and gives
  // "invalid length 1, expected struct Pair with 4 elements".
  if (*open == '[') {
    bool first = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      auto more = reader.next_element(first);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) {
        if (!fields[i].required) continue;
        const auto count = fields.size();
        return std::unexpected(reader.close_with_error(
            '[', fmt::format("invalid length {}, expected {} with {} element{}", i, expected, count,
                             count == 1 ? "" : "s")));
      }
      first = false;
      if (auto read = fields[i].read(reader, record); !read) return std::unexpected(std::move(read.error()));
    }
    // Once every field is bound, further elements are "trailing characters" and a comma before ']'
    // is "trailing comma", as the 5-element Pair case shows.
    if (auto end = reader.end_array_strict(); !end) return std::unexpected(std::move(end.error()));
    return record;
  }
  // One flag per table entry. It refuses a second occurrence of a known key and, when the object
  // closes, finds the required fields never given.
  std::vector<bool> seen(fields.size(), false);
  for (bool first = true;; first = false) {
    auto more = reader.next_member(first);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    auto key = reader.read_key_only();
    if (!key) return std::unexpected(std::move(key.error()));
    std::size_t index = 0;
    while (index < fields.size() && fields[index].key != *key) ++index;
    // Tested right after the key and before its colon is read, so the error stands there. Unknown
    // keys have no flag, so a repeated unknown key is skipped each time and never reported.
    if (index < fields.size() && seen[index]) {
      return std::unexpected(reader.close_with_error('{', fmt::format("duplicate field `{}`", *key)));
    }
    if (auto colon = reader.read_colon(); !colon) return std::unexpected(std::move(colon.error()));
    // Unknown values go through skip_value, which is not held to the depth limit, so a 300-deep
    // array under an unknown key still parses.
    if (index == fields.size()) {
      if (auto skipped = reader.skip_value(); !skipped) return std::unexpected(std::move(skipped.error()));
      continue;
    }
    seen[index] = true;
    if (auto read = fields[index].read(reader, record); !read) return std::unexpected(std::move(read.error()));
  }
  // Scanned in table order, so the first missing field of the table is reported, not the first in
  // the text: for {"c":"x","d":2}, Pair reports `a`.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !seen[i]) {
      return std::unexpected(reader.close_with_error('{', fmt::format("missing field `{}`", fields[i].key)));
    }
  }
  // The closing brace is consumed only on success; the error paths above leave it to
  // close_with_error.
  reader.end_compound();
  return record;
}

template <class T>
Result<T> read_value(Reader& reader) {
  if constexpr (decodable<T>) {
    return Decoder<T>::read(reader);
  } else if constexpr (std::same_as<T, bool>) {
    return reader.read_bool();
  } else if constexpr (std::integral<T> && std::is_unsigned_v<T>) {
    // The target's own maximum is passed down, so read_u64 already refuses a value too large and
    // the narrowing cast is exact, e.g. 4294967296 for a u32 is "invalid value".
    auto v = reader.read_u64(integer_name<T>(), std::numeric_limits<T>::max());
    if (!v) return std::unexpected(std::move(v.error()));
    return static_cast<T>(*v);
  } else if constexpr (std::integral<T>) {
    // The same for signed targets: both bounds of T are passed down, so the cast never truncates.
    auto v = reader.read_i64(integer_name<T>(), std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    if (!v) return std::unexpected(std::move(v.error()));
    return static_cast<T>(*v);
  } else if constexpr (std::same_as<T, float>) {
    return reader.read_f32();
  } else if constexpr (std::same_as<T, double>) {
    return reader.read_f64("f64");
  } else if constexpr (std::same_as<T, std::string>) {
    return reader.read_string();
  } else if constexpr (is_optional<T>::value) {
    auto null = reader.peek_null();
    if (!null) return std::unexpected(std::move(null.error()));
    // A consumed null gives an empty optional; any other value is read as the inner type, so null
    // inside an optional is never passed on to the inner decoder.
    if (*null) return T{};
    auto inner = read_value<typename T::value_type>(reader);
    if (!inner) return std::unexpected(std::move(inner.error()));
    return T{std::move(*inner)};
  } else if constexpr (is_vector<T>::value) {
    // Each element is read recursively, and begin_compound counts this '[' toward the depth limit;
    // "a sequence" is what an invalid-type error names.
    auto open = reader.begin_compound('[', "a sequence");
    if (!open) return std::unexpected(std::move(open.error()));
    T list;
    for (bool first = true;; first = false) {
      auto more = reader.next_element(first);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      auto item = read_value<typename T::value_type>(reader);
      if (!item) return std::unexpected(std::move(item.error()));
      list.push_back(std::move(*item));
    }
    reader.end_compound();
    return list;
  } else if constexpr (is_string_map<T>::value) {
    auto open = reader.begin_compound('{', "a map");
    if (!open) return std::unexpected(std::move(open.error()));
    T map;
    for (bool first = true;; first = false) {
      auto more = reader.next_member(first);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      auto key = reader.read_key();
      if (!key) return std::unexpected(std::move(key.error()));
      auto item = read_value<typename T::mapped_type>(reader);
      if (!item) return std::unexpected(std::move(item.error()));
      // insert_or_assign gives a repeated key its last value, as TextMap promises.
      map.insert_or_assign(std::move(*key), std::move(*item));
    }
    reader.end_compound();
    return map;
  } else if constexpr (record<T>) {
    return read_record<T>(reader);
  } else {
    // record<T> is false in this branch, so this assertion fires for any type with no decoder at
    // all, at compile time, naming both ways to make it readable.
    static_assert(record<T>, "json::Reader: no decoder for this type (specialise json::Record or json::Decoder)");
  }
}

}  // namespace detail

template <class T>
Result<T> Reader::read() {
  return detail::read_value<T>(*this);
}

template <class R, class M>
Field<R> required(std::string_view key, M R::*member) {
  // An optional member can always be absent; only its presence is read.
  return Field<R>{key, !detail::is_optional<M>::value, [member](Reader& reader, R& record) -> Result<void> {
                    auto value = reader.read<M>();
                    if (!value) return std::unexpected(std::move(value.error()));
                    record.*member = std::move(*value);
                    return {};
                  }};
}

template <class R, class M>
Field<R> optional(std::string_view key, M R::*member) {
  // The null is consumed before the member is read, so a null leaves the default-constructed
  // value, e.g. Pair::d stays 1.5f.
  return Field<R>{key, false, [member](Reader& reader, R& record) -> Result<void> {
                    auto null = reader.peek_null();
                    if (!null) return std::unexpected(std::move(null.error()));
                    if (*null) return {};
                    auto value = reader.read<M>();
                    if (!value) return std::unexpected(std::move(value.error()));
                    record.*member = std::move(*value);
                    return {};
                  }};
}

template <class R, class M>
Field<R> defaulted(std::string_view key, M R::*member) {
  // Reuses required's reader, so only absence is allowed: a null goes to read<M> and, for a bool
  // member, is refused as "invalid type: null".
  Field<R> field = required(key, member);
  field.required = false;
  return field;
}

namespace detail {
template <class T>
Result<T> parse_document(Reader& reader) {
  // A complete value followed by anything but white space fails in finish, so a value read
  // successfully can still be refused.
  auto value = reader.read<T>();
  if (!value) return std::unexpected(std::move(value.error()));
  if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
  return value;
}
}  // namespace detail

template <class T>
Result<T> parse(std::string_view text) {
  Reader reader(text);
  return detail::parse_document<T>(reader);
}

template <class T>
Result<T> parse_stream(Source source) {
  Reader reader(std::move(source));
  return detail::parse_document<T>(reader);
}

}  // namespace orvane::json
