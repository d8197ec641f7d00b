#include "adapters/inbound/tui/keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::tui {
namespace {

KeyEvent with(KeyEvent event, bool ctrl, bool alt = false, bool shift = false) {
  event.ctrl = ctrl;
  event.alt = alt;
  event.shift = shift;
  return event;
}

TEST(DecodeKeys, BytesOfOneKey) {
  KeyEvent release = char_key(U'a');
  release.kind = KeyKind::release;
  KeyEvent repeat = with(key(KeyCode::up), true);
  repeat.kind = KeyKind::repeat;
  const std::vector<std::pair<std::string, KeyEvent>> cases = {
      {"a", char_key(U'a')},
      {"A", char_key(U'A')},
      {"ộ", char_key(U'ộ')},
      {"?", char_key(U'?')},
      {"\r", key(KeyCode::enter)},
      {"\t", key(KeyCode::tab)},
      {"\x7f", key(KeyCode::backspace)},
      {"\x08", key(KeyCode::backspace)},
      {"\x11", ctrl_key(U'q')},
      {"\x13", ctrl_key(U's')},
      {"\x07", ctrl_key(U'g')},
      {"\x01", ctrl_key(U'a')},
      {"\n", ctrl_key(U'j')},
      {"\x1b" "a", with(char_key(U'a'), false, true)},
      {"\x1b\x7f", with(key(KeyCode::backspace), false, true)},
      {"\x1b[A", key(KeyCode::up)},
      {"\x1bOB", key(KeyCode::down)},
      {"\x1b[1;5A", with(key(KeyCode::up), true)},
      {"\x1b[1;2B", with(key(KeyCode::down), false, false, true)},
      {"\x1b[1;5:2A", repeat},
      {"\x1b[3~", key(KeyCode::del)},
      {"\x1b[3;5~", with(key(KeyCode::del), true)},
      {"\x1b[Z", key(KeyCode::back_tab)},
      {"\x1bOP", function_key(1)},
      {"\x1b[11~", function_key(1)},
      {"\x1b[[E", function_key(5)},
      {"\x1b[15~", function_key(5)},
      {"\x1b[24~", function_key(12)},
      {"\x1b[13;5u", with(key(KeyCode::enter), true)},
      {"\x1b[27;5;13~", with(key(KeyCode::enter), true)},
      {"\x1b[97;5u", ctrl_key(U'a')},
      {"\x1b[97;1:3u", release},
  };
  for (const auto& [bytes, expected] : cases) {
    DecodedKeys decoded = decode_keys(bytes, true);
    ASSERT_EQ(decoded.keys.size(), 1u) << bytes;
    EXPECT_EQ(decoded.keys[0], expected) << bytes;
    EXPECT_EQ(decoded.consumed, bytes.size()) << bytes;
  }
}

TEST(DecodeKeys, UnfinishedSequencesWaitForTheirRestUnlessNothingMoreComes) {
  // A lone Esc is held back while more may come, then it is the Esc key.
  EXPECT_EQ(decode_keys("\x1b", true).consumed, 0u);
  EXPECT_EQ(decode_keys("\x1b", false).keys, std::vector<KeyEvent>{key(KeyCode::esc)});
  // A character cut between two reads, and an escape sequence cut in its parameters.
  std::string vietnamese = "xộ";
  DecodedKeys first = decode_keys(vietnamese.substr(0, 3), true);
  EXPECT_EQ(first.keys, std::vector<KeyEvent>{char_key(U'x')});
  EXPECT_EQ(first.consumed, 1u);
  EXPECT_EQ(decode_keys("\x1b[1;5", true).consumed, 0u);
  EXPECT_TRUE(decode_keys("\x1b[1;5", false).keys.empty());
  EXPECT_EQ(decode_keys("\x1b[1;5", false).consumed, 5u);
}

TEST(DecodeKeys, SeveralKeysAndSequencesOfNoKey) {
  // Focus reports and mouse reports name no key; a stray byte is dropped; Esc Esc is Esc
  // before the next key.
  const std::string bytes = "\x1b[I" "ab\x1b[<0;3;4M\xff\x1b\x1b[Bc";
  DecodedKeys decoded = decode_keys(bytes, true);
  EXPECT_EQ(decoded.keys, (std::vector<KeyEvent>{char_key(U'a'), char_key(U'b'), key(KeyCode::esc),
                                                 key(KeyCode::down), char_key(U'c')}));
  EXPECT_EQ(decoded.consumed, bytes.size());
}

}  // namespace
}  // namespace orvane::tui
