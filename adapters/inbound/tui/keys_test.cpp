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

TEST(DecodeInput, BytesOfOneKey) {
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
    DecodedInput decoded = decode_input(bytes, true);
    ASSERT_EQ(decoded.events.size(), 1u) << bytes;
    EXPECT_EQ(decoded.events[0], InputEvent(expected)) << bytes;
    EXPECT_EQ(decoded.consumed, bytes.size()) << bytes;
  }
}

TEST(DecodeInput, UnfinishedSequencesWaitForTheirRestUnlessNothingMoreComes) {
  // A lone Esc is held back while more may come, then it is the Esc key.
  EXPECT_EQ(decode_input("\x1b", true).consumed, 0u);
  EXPECT_EQ(decode_input("\x1b", false).events, std::vector<InputEvent>{key(KeyCode::esc)});
  // A character cut between two reads, and an escape sequence cut in its parameters.
  std::string vietnamese = "xộ";
  DecodedInput first = decode_input(vietnamese.substr(0, 3), true);
  EXPECT_EQ(first.events, std::vector<InputEvent>{char_key(U'x')});
  EXPECT_EQ(first.consumed, 1u);
  EXPECT_EQ(decode_input("\x1b[1;5", true).consumed, 0u);
  EXPECT_TRUE(decode_input("\x1b[1;5", false).events.empty());
  EXPECT_EQ(decode_input("\x1b[1;5", false).consumed, 5u);
}

TEST(DecodeInput, SeveralKeysAndSequencesOfNoKey) {
  // Focus reports and mouse reports name no key, nor does a C1 control character, in UTF-8 or
  // in the CSI u and modifyOtherKeys forms; a stray byte is dropped; Esc Esc is Esc before the
  // next key.
  const std::string bytes = "\x1b[I" "ab\x1b[<0;3;4M\xff\x1b[133u\x1b[27;1;155~\xc2\x85\x1b\x1b[Bc";
  DecodedInput decoded = decode_input(bytes, true);
  EXPECT_EQ(decoded.events, (std::vector<InputEvent>{char_key(U'a'), char_key(U'b'), key(KeyCode::esc),
                                                     key(KeyCode::down), char_key(U'c')}));
  EXPECT_EQ(decoded.consumed, bytes.size());
}

TEST(DecodeInput, APasteIsTextBetweenItsMarksWhateverItHolds) {
  const std::string bytes = "a\x1b[200~x\ty\r\x1b[A\x03z\x1b[201~b";
  DecodedInput decoded = decode_input(bytes, true);
  EXPECT_EQ(decoded.events, (std::vector<InputEvent>{char_key(U'a'), Paste{"x\ty\r\x1b[A\x03z"}, char_key(U'b')}));
  EXPECT_EQ(decoded.consumed, bytes.size());
  EXPECT_FALSE(decoded.pasting);
}

TEST(DecodeInput, APasteArrivingInPiecesStaysTextAcrossReads) {
  // Each read ends somewhere awkward: in the end mark, in a character, after a carriage return.
  const std::string whole = "\x1b[200~một\r\nhai\tba\x1b[201~\t";
  const std::vector<std::size_t> cuts = {3, 8, 12, 16, 21, 23};
  std::string pending;
  std::string pasted;
  std::vector<InputEvent> keys;
  bool pasting = false;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    pending += whole.substr(from, cut - from);
    from = cut;
    DecodedInput decoded = decode_input(pending, true, pasting);
    for (const InputEvent& event : decoded.events) {
      if (const auto* piece = std::get_if<Paste>(&event)) {
        EXPECT_FALSE(piece->text.ends_with('\r')) << "held back until its line feed may come";
        EXPECT_FALSE(piece->text.ends_with('\x1b')) << "held back: it may begin the end mark";
        pasted += piece->text;
      } else {
        keys.push_back(event);
      }
    }
    pending.erase(0, decoded.consumed);
    pasting = decoded.pasting;
  }
  DecodedInput last = decode_input(pending + whole.substr(from), true, pasting);
  for (const InputEvent& event : last.events) {
    if (const auto* piece = std::get_if<Paste>(&event)) {
      pasted += piece->text;
    } else {
      keys.push_back(event);
    }
  }
  EXPECT_EQ(pasted, "một\r\nhai\tba");
  EXPECT_EQ(keys, std::vector<InputEvent>{key(KeyCode::tab)});
  EXPECT_FALSE(last.pasting);

  // With nothing more to come, what is there is handed on; the paste goes on with the next read.
  DecodedInput cut_short = decode_input("\x1b[200~ab\xe1\xbb", false);
  EXPECT_EQ(cut_short.events, std::vector<InputEvent>{Paste{"ab\xe1\xbb"}});
  EXPECT_TRUE(cut_short.pasting);
}

}  // namespace
}  // namespace orvane::tui
