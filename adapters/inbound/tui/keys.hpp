#pragma once
// Key events and the decoding of the bytes a terminal sends for keys: UTF-8 characters,
// control bytes, Esc-prefixed Alt keys and the escape sequences of cursor, editing and
// function keys, with modifiers from the xterm, modifyOtherKeys and CSI u forms.

#include <cstddef>
#include <cstdint>
#include <string_view>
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

struct DecodedKeys {
  std::vector<KeyEvent> keys;
  std::size_t consumed = 0;  // bytes used; the rest is an unfinished sequence
};

// Decodes the keys at the front of `bytes`. While `more_may_follow`, a sequence cut off at the
// end (a lone Esc, part of an escape sequence or of a UTF-8 character) is left unconsumed for
// the next read; otherwise a lone Esc is the Esc key and an unfinished sequence is dropped.
// Sequences of no key (focus, mouse, paste marks) are consumed without a key.
DecodedKeys decode_keys(std::string_view bytes, bool more_may_follow);

}  // namespace orvane::tui
