/*
 * Turns values into JSON text: the float formatters find the shortest round-trip digits and lay
 * them out as plain decimal or exponent form, append_quoted escapes strings, and Writer builds a
 * document from a sequence of calls. Writer keeps a stack of open containers, each remembering
 * whether it has an element yet, plus a flag for a pending key; before_value and key use these to
 * place commas, the colon and pretty line breaks. Calls must nest: a key only inside an open
 * object, then one value, and each begin closed by the matching end.
 */
#include "core/common/json_writer.hpp"

#include <charconv>
#include <cmath>

namespace orvane::json {

namespace {

// The shortest round-trip digits of `number` (no sign) and its decimal exponent, such that
// the value is 0.d1d2...dn * 10^point.
template <class F>
void shortest_digits(F number, std::string& digits, int& point) {
  char buffer[64];
  // Scientific format without a precision gives the shortest digits that read back to the same
  // value; for example, 123.25 becomes "1.2325e+02". fabs drops the sign, which the caller adds.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(number), std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const auto e = text.find('e');
  int exponent = 0;
  // from_chars rejects a leading '+', so it is skipped; "e+02" yields exponent 2 and "e-07" yields
  // -7.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  digits.clear();
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  // Scientific form has one digit before the point, so the 0.ddd form needs a power one higher;
  // 123.25 gives digits "12325" and point 3.
  point = exponent + 1;
}

// The layout of the ryu formatter used by serde-style writers: plain decimal while the
// decimal point stays within `max_point` digits of the start and the number is not smaller
// than 10^min_exponent, else d.ddde±x; whole numbers keep ".0".
template <class F>
std::string format_float(F number, int max_point, int min_point) {
  if (!std::isfinite(number)) return "null";
  // signbit rather than a comparison, so -0.0 keeps its sign and comes out "-0.0".
  std::string out = std::signbit(number) ? "-" : "";
  if (number == 0) return out + "0.0";
  std::string digits;
  int point = 0;
  shortest_digits(number, digits, point);
  const int length = static_cast<int>(digits.size());
  // Whole number: for an f32, 1e12 has digits "1" and point 13, giving "1", twelve zeros and ".0".
  // 1e13 (point 14) falls through to the exponent form.
  if (length <= point && point <= max_point) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (0 < point && point <= max_point) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (min_point < point && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(point - 1);
  }
  return out;
}

}  // namespace

// f32: plain from 1e-6 up to below 1e13; f64: from 1e-5 up to below 1e16.
std::string format_f32(float number) { return format_float(number, 13, -6); }
// For an f64, 1e-5 has point -4 and prints "0.00001", while 1e-6 has point -5 and prints "1e-6".
std::string format_f64(double number) { return format_float(number, 16, -5); }

namespace {

// Copies each run of bytes needing no escape in one append. Only bytes below 0x20, '"' and '\\'
// are escaped, so DEL and UTF-8 bytes pass through.
void append_quoted(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  std::size_t plain_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text.substr(plain_start, i - plain_start));
    plain_start = i + 1;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += HEX[byte >> 4];
        out += HEX[byte & 0xF];
    }
  }
  // Flushes the last plain run, which is the whole text when nothing needed escaping.
  out.append(text.substr(plain_start));
  out += '"';
}

}  // namespace

std::string quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_quoted(out, text);
  return out;
}

Writer::Writer(Style style) : style_(style) {}

// Adds two spaces per open container. The end calls pop their level first, so a closing bracket
// lands at its holder's indent.
void Writer::newline_indent() {
  out_ += '\n';
  out_.append(stack_.size() * 2, ' ');
}

// After a key, only the colon is written here, because key already wrote the comma and line break.
// At top level nothing is written; otherwise a comma if the container already has an element, then
// a new indented line in pretty style.
void Writer::before_value() {
  if (after_key_) {
    out_ += style_ == Style::pretty ? ": " : ":";
    after_key_ = false;
    return;
  }
  if (stack_.empty()) return;
  Level& level = stack_.back();
  if (!level.empty) out_ += ',';
  level.empty = false;
  if (style_ == Style::pretty) newline_indent();
}

// Needs an open object on the stack. Setting after_key_ makes the next value write the colon
// instead of a comma.
Writer& Writer::key(std::string_view name) {
  Level& level = stack_.back();
  if (!level.empty) out_ += ',';
  level.empty = false;
  if (style_ == Style::pretty) newline_indent();
  append_quoted(out_, name);
  after_key_ = true;
  return *this;
}

Writer& Writer::begin_object() {
  before_value();
  out_ += '{';
  // The new level starts empty, so its first element gets no leading comma.
  stack_.push_back({true, true});
  return *this;
}

Writer& Writer::begin_array() {
  before_value();
  out_ += '[';
  stack_.push_back({false, true});
  return *this;
}

Writer& Writer::end_object() {
  // Read before popping: an empty container closes on the same line, as "{}" or "[]".
  const bool empty = stack_.back().empty;
  stack_.pop_back();
  if (style_ == Style::pretty && !empty) newline_indent();
  out_ += '}';
  return *this;
}

Writer& Writer::end_array() {
  const bool empty = stack_.back().empty;
  stack_.pop_back();
  if (style_ == Style::pretty && !empty) newline_indent();
  out_ += ']';
  return *this;
}

Writer& Writer::value(std::string_view text) {
  before_value();
  append_quoted(out_, text);
  return *this;
}

Writer& Writer::value(bool flag) {
  before_value();
  out_ += flag ? "true" : "false";
  return *this;
}

Writer& Writer::value(std::uint64_t number) {
  before_value();
  char buffer[24];
  // 24 bytes hold the 20 digits of the largest uint64 or a sign plus 19 digits.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
  out_.append(buffer, end);
  return *this;
}

Writer& Writer::value(std::int64_t number) {
  before_value();
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
  out_.append(buffer, end);
  return *this;
}

Writer& Writer::value(float number) {
  before_value();
  out_ += format_f32(number);
  return *this;
}

Writer& Writer::value(double number) {
  before_value();
  out_ += format_f64(number);
  return *this;
}

Writer& Writer::null() {
  before_value();
  out_ += "null";
  return *this;
}

Writer& Writer::write_generic(const Value& generic) {
  // Written by our own walk, not nlohmann's dump, so strings and numbers take the same
  // forms as everywhere else; objects come out in key order (byte order).
  switch (generic.type()) {
    case Value::value_t::object:
      begin_object();
      // Each member writes its key, then recurses into its value, so nested containers indent and
      // separate the same way.
      for (const auto& [name, member] : generic.items()) {
        key(name);
        write_generic(member);
      }
      return end_object();
    case Value::value_t::array:
      begin_array();
      for (const auto& element : generic) write_generic(element);
      return end_array();
    case Value::value_t::string: return value(std::string_view(generic.get_ref<const std::string&>()));
    case Value::value_t::boolean: return value(generic.get<bool>());
    case Value::value_t::number_integer: return value(generic.get<std::int64_t>());
    case Value::value_t::number_unsigned: return value(generic.get<std::uint64_t>());
    case Value::value_t::number_float: return value(generic.get<double>());
    // Nulls and the kinds with no JSON text leave the switch and are written as null.
    case Value::value_t::null:
    case Value::value_t::binary:
    case Value::value_t::discarded: break;
  }
  return null();
}

std::string dump_compact(const Value& value) {
  Writer writer(Style::compact);
  // A Value argument picks the template overload that routes to write_generic.
  writer.value(value);
  return writer.take();
}

}  // namespace orvane::json
