#pragma once
// Key events and the decoding of the bytes a terminal sends for keys: UTF-8 characters,
// control bytes, Esc-prefixed Alt keys and the escape sequences of cursor, editing and
// function keys, with modifiers from the xterm, modifyOtherKeys and CSI u forms; and the
// text of a bracketed paste.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane::tui {

enum class KeyCode : std::uint8_t {
  character,
  enter,
  esc,
  backspace,
  del,
  tab,
  back_tab,
  up,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  insert,
  function,
};

enum class KeyKind : std::uint8_t { press, repeat, release };

struct KeyEvent {
  KeyCode code = KeyCode::character;
  char32_t character = 0;        // with KeyCode::character
  unsigned function_number = 0;  // with KeyCode::function: 1 for F1
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  KeyKind kind = KeyKind::press;

  bool operator==(const KeyEvent&) const = default;
};

// Shorthands for building keys, in tests and tables.
KeyEvent key(KeyCode code);
KeyEvent char_key(char32_t character);
KeyEvent ctrl_key(char32_t character);
KeyEvent function_key(unsigned number);

// Text the terminal marked as pasted (bracketed paste), as the terminal sent it: line breaks
// as carriage returns or CR LF, bytes not yet checked.
struct Paste {
  std::string text;

  bool operator==(const Paste&) const = default;
};

using InputEvent = std::variant<KeyEvent, Paste>;

struct DecodedInput {
  std::vector<InputEvent> events;
  std::size_t consumed = 0;  // bytes used; the rest is an unfinished sequence
  bool pasting = false;      // inside a paste whose end mark has not come yet
};

// Decodes the keys at the front of `bytes`. While `more_may_follow`, a sequence cut off at the
// end (a lone Esc, part of an escape sequence or of a UTF-8 character) is left unconsumed for
// the next read; otherwise a lone Esc is the Esc key and an unfinished sequence is dropped.
// Sequences of no key (focus, mouse) are consumed without a key. Between the marks of a
// bracketed paste every byte is text, handed on as `Paste` pieces as it arrives; `pasting`
// says whether the bytes start inside a paste.
DecodedInput decode_input(std::string_view bytes, bool more_may_follow, bool pasting = false);

}  // namespace orvane::tui
