#include "adapters/inbound/tui/keys.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "core/common/unicode.hpp"

namespace orvane::tui {

KeyEvent key(KeyCode code) { return KeyEvent{.code = code}; }
KeyEvent char_key(char32_t character) { return KeyEvent{.code = KeyCode::character, .character = character}; }
KeyEvent ctrl_key(char32_t character) {
  return KeyEvent{.code = KeyCode::character, .character = character, .ctrl = true};
}
KeyEvent function_key(unsigned number) { return KeyEvent{.code = KeyCode::function, .function_number = number}; }

namespace {

enum class Outcome : std::uint8_t { key, nothing, unfinished, paste_start };

constexpr std::string_view paste_end_mark = "\x1b[201~";
constexpr unsigned paste_start_number = 200;

// One sequence at the front of the input: a key, bytes of no key, or not yet complete.
struct Decoded {
  Outcome outcome = Outcome::nothing;
  std::size_t length = 0;
  KeyEvent key;
};

Decoded found(KeyEvent event, std::size_t length) { return {Outcome::key, length, event}; }
Decoded nothing(std::size_t length) { return {Outcome::nothing, length, {}}; }
Decoded unfinished() { return {Outcome::unfinished, 0, {}}; }

// xterm's modifier parameter: 1 plus the bits of Shift (1), Alt (2) and Control (4).
KeyEvent with_modifiers(KeyEvent event, unsigned parameter) {
  if (parameter > 1) {
    const unsigned bits = parameter - 1;
    event.shift = event.shift || (bits & 1) != 0;
    event.alt = event.alt || (bits & 2) != 0;
    event.ctrl = event.ctrl || (bits & 4) != 0;
  }
  return event;
}

KeyEvent control_byte_key(unsigned char byte) {
  switch (byte) {
    case 0x0D: return key(KeyCode::enter);
    case 0x09: return key(KeyCode::tab);
    case 0x08:
    case 0x7F: return key(KeyCode::backspace);
    case 0x1B: return key(KeyCode::esc);
    case 0x00: return ctrl_key(U' ');
    default: break;
  }
  if (byte <= 0x1A) return ctrl_key(static_cast<char32_t>(U'a' + byte - 1));
  return ctrl_key(static_cast<char32_t>(U'4' + byte - 0x1C));
}

// The key a code point names in the CSI u and modifyOtherKeys forms.
std::optional<KeyEvent> key_of_code(unsigned code) {
  switch (code) {
    case 13: return key(KeyCode::enter);
    case 9: return key(KeyCode::tab);
    case 27: return key(KeyCode::esc);
    case 8:
    case 127: return key(KeyCode::backspace);
    default: break;
  }
  // Control characters, surrogates, beyond Unicode, and the private-use codes of keypad and
  // media keys name no key this program knows.
  if (code > 0x10FFFF || unicode::is_control(code) || (code >= 0xD800 && code <= 0xDFFF) ||
      (code >= 0xE000 && code <= 0xF8FF))
    return std::nullopt;
  return char_key(static_cast<char32_t>(code));
}

std::optional<KeyEvent> tilde_key(unsigned number) {
  switch (number) {
    case 1:
    case 7: return key(KeyCode::home);
    case 2: return key(KeyCode::insert);
    case 3: return key(KeyCode::del);
    case 4:
    case 8: return key(KeyCode::end);
    case 5: return key(KeyCode::page_up);
    case 6: return key(KeyCode::page_down);
    default: break;
  }
  // F1-F5 at 11-15, F6-F10 at 17-21, F11-F14 at 23-26, F15-F16 at 28-29, F17-F20 at 31-34.
  static constexpr std::pair<unsigned, unsigned> ranges[] = {{11, 1}, {17, 6}, {23, 11}, {28, 15}, {31, 17}};
  static constexpr unsigned lengths[] = {5, 5, 4, 2, 4};
  for (std::size_t i = 0; i < std::size(ranges); ++i) {
    if (number >= ranges[i].first && number < ranges[i].first + lengths[i])
      return function_key(ranges[i].second + number - ranges[i].first);
  }
  return std::nullopt;
}

std::optional<KeyEvent> final_byte_key(char final) {
  switch (final) {
    case 'A': return key(KeyCode::up);
    case 'B': return key(KeyCode::down);
    case 'C': return key(KeyCode::right);
    case 'D': return key(KeyCode::left);
    case 'H': return key(KeyCode::home);
    case 'F': return key(KeyCode::end);
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return function_key(static_cast<unsigned>(final - 'P') + 1);
    default: return std::nullopt;
  }
}

// The numbers of a parameter text: fields split at ';', each field's parts at ':'; an empty
// part counts as absent (0).
std::vector<std::vector<unsigned>> parameter_fields(std::string_view text) {
  std::vector<std::vector<unsigned>> fields(1);
  fields.back().push_back(0);
  for (char c : text) {
    if (c == ';') {
      fields.emplace_back(1, 0u);
    } else if (c == ':') {
      fields.back().push_back(0);
    } else if (c >= '0' && c <= '9') {
      unsigned& value = fields.back().back();
      value = value > 100000 ? value : value * 10 + static_cast<unsigned>(c - '0');
    }
  }
  return fields;
}

unsigned part(const std::vector<std::vector<unsigned>>& fields, std::size_t field, std::size_t index,
              unsigned absent) {
  if (field >= fields.size() || index >= fields[field].size() || fields[field][index] == 0) return absent;
  return fields[field][index];
}

KeyKind kind_of(unsigned event_type) {
  return event_type == 2 ? KeyKind::repeat : event_type == 3 ? KeyKind::release : KeyKind::press;
}

// "Esc [" sequences; `bytes` starts at the Esc.
Decoded decode_csi(std::string_view bytes, bool more_may_follow) {
  std::size_t i = 2;
  if (i == bytes.size())
    return more_may_follow ? unfinished()
                           : found(KeyEvent{.code = KeyCode::character, .character = U'[', .alt = true}, 2);
  if (bytes[i] == '[') {  // the Linux console's F1-F5: "Esc [ [ A" to "Esc [ [ E"
    if (i + 1 == bytes.size()) return more_may_follow ? unfinished() : nothing(bytes.size());
    const char letter = bytes[i + 1];
    if (letter >= 'A' && letter <= 'E') return found(function_key(static_cast<unsigned>(letter - 'A') + 1), 4);
    return nothing(4);
  }
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  const std::size_t parameters_end = i;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
  if (i == bytes.size()) return more_may_follow ? unfinished() : nothing(bytes.size());
  const char final = bytes[i];
  // A byte that cannot end a sequence ends the broken one before it and is read on its own.
  if (final < 0x40 || final > 0x7E) return nothing(i);
  const std::size_t length = i + 1;
  const std::string_view parameters = bytes.substr(2, parameters_end - 2);
  // Private forms ("<" mouse reports and the like) and intermediates name no key.
  if (parameters_end != i || (!parameters.empty() && parameters[0] >= 0x3C)) return nothing(length);

  const auto fields = parameter_fields(parameters);
  const unsigned modifiers = part(fields, 1, 0, 1);
  const KeyKind kind = kind_of(part(fields, 1, 1, 1));
  std::optional<KeyEvent> event;
  if (final == '~') {
    const unsigned number = part(fields, 0, 0, 0);
    if (number == 27) {  // modifyOtherKeys: "Esc [ 27 ; modifiers ; code ~"
      event = key_of_code(part(fields, 2, 0, 0));
    } else if (number == paste_start_number) {
      return {Outcome::paste_start, length, {}};
    } else {
      event = tilde_key(number);
    }
  } else if (final == 'u') {
    event = key_of_code(part(fields, 0, 0, 0));
  } else if (final == 'Z') {
    event = key(KeyCode::back_tab);
  } else {
    event = final_byte_key(final);
  }
  if (!event) return nothing(length);
  KeyEvent modified = with_modifiers(*event, modifiers);
  modified.kind = kind;
  return found(modified, length);
}

// "Esc O" sequences of cursor and function keys in application mode.
Decoded decode_ss3(std::string_view bytes, bool more_may_follow) {
  if (bytes.size() == 2)
    return more_may_follow ? unfinished()
                           : found(KeyEvent{.code = KeyCode::character, .character = U'O', .alt = true}, 2);
  if (bytes[2] == 'M') return found(key(KeyCode::enter), 3);
  auto event = final_byte_key(bytes[2]);
  return event ? found(*event, 3) : nothing(3);
}

std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

Decoded decode_character(std::string_view bytes, bool more_may_follow) {
  const std::size_t length = utf8_length(static_cast<unsigned char>(bytes[0]));
  if (length == 0) return nothing(1);
  if (bytes.size() < length) {
    for (std::size_t i = 1; i < bytes.size(); ++i) {
      if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return nothing(i);
    }
    return more_may_follow ? unfinished() : nothing(bytes.size());
  }
  const std::string_view encoded = bytes.substr(0, length);
  if (!unicode::is_valid_utf8(encoded)) return nothing(1);
  std::size_t pos = 0;
  const char32_t character = unicode::next_code_point(encoded, pos);
  // A control character of the C1 set is no key, as it is no text in a paste.
  if (unicode::is_control(character)) return nothing(length);
  return found(char_key(character), length);
}

Decoded decode_one(std::string_view bytes, bool more_may_follow) {
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == 0x1B) {
    if (bytes.size() == 1) return more_may_follow ? unfinished() : found(key(KeyCode::esc), 1);
    if (bytes[1] == '[') return decode_csi(bytes, more_may_follow);
    if (bytes[1] == 'O') return decode_ss3(bytes, more_may_follow);
    if (bytes[1] == 0x1B) return found(key(KeyCode::esc), 1);
    // Alt with a key arrives as Esc followed by that key.
    Decoded inner = decode_one(bytes.substr(1), more_may_follow);
    if (inner.outcome == Outcome::unfinished) return inner;
    inner.length += 1;
    inner.key.alt = true;
    return inner;
  }
  if (first < 0x20 || first == 0x7F) return found(control_byte_key(first), 1);
  return decode_character(bytes, more_may_follow);
}

// How many bytes at the end of a paste piece wait for the next read: the start of what may be
// the end mark, a UTF-8 character cut short, or a carriage return whose line feed may follow.
std::size_t held_back(std::string_view piece) {
  for (std::size_t length = std::min(piece.size(), paste_end_mark.size() - 1); length > 0; --length) {
    if (paste_end_mark.starts_with(piece.substr(piece.size() - length))) return length;
  }
  if (!piece.empty() && piece.back() == '\r') return 1;
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, piece.size()); ++back) {
    const auto byte = static_cast<unsigned char>(piece[piece.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    return utf8_length(byte) > back ? back : 0;
  }
  return 0;
}

}  // namespace

DecodedInput decode_input(std::string_view bytes, bool more_may_follow, bool pasting) {
  DecodedInput decoded;
  decoded.pasting = pasting;
  while (decoded.consumed < bytes.size()) {
    const std::string_view rest = bytes.substr(decoded.consumed);
    if (decoded.pasting) {
      const std::size_t end = rest.find(paste_end_mark);
      std::size_t length = end != std::string_view::npos ? end : rest.size();
      if (end == std::string_view::npos && more_may_follow) length -= held_back(rest);
      if (length > 0) decoded.events.emplace_back(Paste{std::string(rest.substr(0, length))});
      decoded.consumed += length;
      if (end == std::string_view::npos) break;
      decoded.consumed += paste_end_mark.size();
      decoded.pasting = false;
      continue;
    }
    Decoded one = decode_one(rest, more_may_follow);
    if (one.outcome == Outcome::unfinished) break;
    if (one.outcome == Outcome::key) decoded.events.emplace_back(one.key);
    if (one.outcome == Outcome::paste_start) decoded.pasting = true;
    decoded.consumed += one.length;
  }
  return decoded;
}

}  // namespace orvane::tui
