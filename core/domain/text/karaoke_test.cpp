/*
 * Tests how timed units are grouped into karaoke lines and a document, how that document renders
 * as SRT, WebVTT and karaoke WebVTT, and how its JSON forms are written and read back. Units come
 * from two helpers: `unit` makes plain ones, and `marked` makes ones whose punctuation is cut into
 * leading, closing and opening marks. They then pass through group_karaoke_lines or
 * build_karaoke_document before any renderer sees them. Several tests rest on exact character
 * counts against a line limit, so changing a unit's text or punctuation moves the line boundaries
 * and breaks the expected strings.
 */
#include "core/domain/text/karaoke.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::text {
namespace {

// Makes a unit with no marks cut, since leading_marks and opening_marks stay 0, so its whole
// punctuation is written after its text. The flags come in the order phrase_end then sentence_end,
// the reverse of the struct's order.
TimedUnit unit(std::string text, std::uint64_t start, std::uint64_t end, std::optional<std::string> punctuation = {},
               bool phrase_end = false, bool sentence_end = false) {
  TimedUnit u;
  u.text = std::move(text);
  u.start_ms = start;
  u.end_ms = end;
  u.punctuation = std::move(punctuation);
  u.phrase_end = phrase_end;
  u.sentence_end = sentence_end;
  return u;
}

std::vector<TimedUnit> greeting() {
  // Only "Xin" has no boundary. "chào" ends a phrase, so "Xin chào," is one line and "bạn." is the
  // next.
  return {unit("Xin", 120, 480), unit("chào", 480, 900, ",", true), unit("bạn", 900, 1450, ".", true, true)};
}

TEST(KaraokeLines, CloseAtBoundariesAndAtTheLimit) {
  // 40 + 30 + 20 characters: 71 after the second unit, 92 after the third, one line.
  const std::vector<TimedUnit> long_units = {unit(std::string(40, 'a'), 0, 10), unit(std::string(30, 'b'), 10, 20),
                                             unit(std::string(20, 'c'), 20, 30), unit("d", 30, 40)};
  // A line closes after the unit that crosses the limit, not before it. So the first line runs to
  // 92 bytes (40+30+20 plus two joining blanks), past 80, and "d" starts a line of its own.
  const auto lines = group_karaoke_lines(long_units, 80);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text.size(), 92u);
  EXPECT_EQ(lines[0].start_ms, 0u);
  EXPECT_EQ(lines[0].end_ms, 30u);
  EXPECT_EQ(lines[1].text, "d");

  // A phrase end closes a line of one unit; a zero-length unit is in no line.
  const auto bounded = group_karaoke_lines({unit("một", 0, 5, ",", true), unit("hai", 5, 5), unit("ba", 5, 9)}, 80);
  // "hai" starts and ends at 5, so it is skipped before it is counted. "ba" never reaches the
  // limit and is closed only by the end of the input.
  ASSERT_EQ(bounded.size(), 2u);
  EXPECT_EQ(bounded[0].text, "một,");
  EXPECT_EQ(bounded[1].text, "ba");

  // Characters, not bytes: "ường" counts 4.
  EXPECT_EQ(group_karaoke_lines({unit("ường", 0, 1), unit("x", 1, 2)}, 5).size(), 1u);

  // A limit of 0 is taken as 1, so both limits give the same lines. "a" reaches 1 and closes. ""
  // is first in its line, so it adds no blank, counts 0 and stays open. "b" then adds 1 plus a
  // blank.
  for (std::size_t limit : {0u, 1u}) {
    const auto single = group_karaoke_lines({unit("a", 0, 1), unit("", 1, 2), unit("b", 2, 3)}, limit);
    ASSERT_EQ(single.size(), 2u) << limit;
    EXPECT_EQ(single[0].text, "a");
    EXPECT_EQ(single[1].text, " b");  // the empty unit shares the next unit's line
  }
}

TEST(KaraokeDocument, KeepsEveryUnitAndBuildsLines) {
  std::vector<TimedUnit> units = greeting();
  // "lặng" has no duration, so it stays in document.units but reaches no line.
  units.push_back(unit("lặng", 1450, 1450));
  const KaraokeDocument document = build_karaoke_document(units, 24000, 1500, karaoke_line_chars);
  EXPECT_EQ(document.version, 1u);
  EXPECT_EQ(document.sample_rate, 24000u);
  EXPECT_EQ(document.duration_ms, 1500u);
  EXPECT_EQ(document.units, units);
  ASSERT_EQ(document.lines.size(), 2u);
  EXPECT_EQ(document.lines[0].text, "Xin chào,");
  EXPECT_EQ(document.lines[1].text, "bạn.");

  // With no lines, SRT is empty, while both WebVTT forms still hold their header.
  const KaraokeDocument empty = build_karaoke_document({}, 24000, 0, 80);
  EXPECT_TRUE(empty.lines.empty());
  EXPECT_EQ(render_srt(empty), "");
  EXPECT_EQ(render_vtt(empty), "WEBVTT\n\n");
  EXPECT_EQ(render_vtt_karaoke(empty), "WEBVTT\n\n");
}

TEST(Subtitles, TimeTexts) {
  // 3'723'004 ms is 1 h (3'600'000), 2 min (120'000), 3 s and 4 ms.
  EXPECT_EQ(format_subtitle_time(3'723'004, '.'), "01:02:03.004");
  EXPECT_EQ(format_subtitle_time(3'723'004, ','), "01:02:03,004");
  // 360'000'000 ms is 100 hours: the hour field grows past two digits instead of wrapping.
  EXPECT_EQ(format_subtitle_time(360'000'000, '.'), "100:00:00.000");
  EXPECT_EQ(format_subtitle_time(0, ','), "00:00:00,000");
}

TEST(Subtitles, RenderCues) {
  KaraokeDocument document = build_karaoke_document(greeting(), 24000, 1500, 80);
  // A line without text gives no cue and uses up no number.
  document.lines.insert(document.lines.begin(), KaraokeLine::from_units({unit("", 0, 100)}));
  // The inserted line has empty text, so is_cue skips it before the counter is increased, and "Xin
  // chào," is still cue 1.
  EXPECT_EQ(render_srt(document),
            "1\n00:00:00,120 --> 00:00:00,900\nXin chào,\n\n"
            "2\n00:00:00,900 --> 00:00:01,450\nbạn.\n\n");
  EXPECT_EQ(render_vtt(document),
            "WEBVTT\n\n00:00:00.120 --> 00:00:00.900\nXin chào,\n\n"
            "00:00:00.900 --> 00:00:01.450\nbạn.\n\n");

  // No unit here ends a phrase, so all three share one cue from 120 to 1450.
  const KaraokeDocument one_line = build_karaoke_document(
      {unit("Xin", 120, 480), unit("chào", 480, 900, ","), unit("bạn", 900, 1450, ".")}, 24000, 1500, 80);
  // unit_parts splits "Xin chào, bạn." on blanks into three parts, one per unit, so each part
  // follows its own unit's start time.
  EXPECT_EQ(render_vtt_karaoke(one_line),
            "WEBVTT\n\n00:00:00.120 --> 00:00:01.450\n"
            "<00:00:00.120>Xin <00:00:00.480>chào, <00:00:00.900>bạn.\n\n");
}

// Marks the reading keeps reach a player as text: WebVTT writes "&", "<" and ">" as
// references, SRT loses only "-->" (to "→") and keeps the tags its players read.
TEST(Subtitles, CueTextStaysText) {
  struct Case {
    std::string text, srt, vtt;
  };
  // The second case shows the search resuming after each arrow. "--->" keeps its first "-", and
  // "-->-->" becomes two "→".
  const Case cases[] = {
      {"Hà Nội --> Huế", "Hà Nội → Huế", "Hà Nội --&gt; Huế"},
      {"a--->b-->-->", "a-→b→→", "a---&gt;b--&gt;--&gt;"},
      {"<i>nghiêng</i>", "<i>nghiêng</i>", "&lt;i&gt;nghiêng&lt;/i&gt;"},
      {"A & B &amp; <3 >", "A & B &amp; <3 >", "A &amp; B &amp;amp; &lt;3 &gt;"},
      {"-- > -> --", "-- > -> --", "-- &gt; -&gt; --"},
  };
  for (const auto& [text, srt, vtt] : cases) {
    // With one unit per case, the line text is the case text unchanged, so only each renderer's
    // escaping differs.
    const KaraokeDocument document = build_karaoke_document({unit(text, 0, 500)}, 24000, 500, 80);
    EXPECT_EQ(render_srt(document), "1\n00:00:00,000 --> 00:00:00,500\n" + srt + "\n\n") << text;
    EXPECT_EQ(render_vtt(document), "WEBVTT\n\n00:00:00.000 --> 00:00:00.500\n" + vtt + "\n\n") << text;
  }

  // Karaoke WebVTT escapes each unit's text and punctuation; its timestamps stay tags.
  const KaraokeDocument karaoke = build_karaoke_document(
      {unit("Nội", 0, 100, "-->"), unit("<b>", 100, 200), unit("&", 200, 300, ">")}, 24000, 300, 80);
  // The line text is "Nội--> <b> &>": three blank-separated parts for three units, each escaped on
  // its own after its timestamp tag.
  EXPECT_EQ(render_vtt_karaoke(karaoke),
            "WEBVTT\n\n00:00:00.000 --> 00:00:00.300\n"
            "<00:00:00.000>Nội--&gt; <00:00:00.100>&lt;b&gt; <00:00:00.200>&amp;&gt;\n\n");
}

// A unit whose marks are cut as the front end cuts them: `leading` bytes stood before its
// text, `opening` bytes (a straight quote is one, a guillemet two) open the next one.
TimedUnit marked(std::string text, std::uint64_t start, std::string punctuation, std::size_t leading,
                 std::size_t opening, bool phrase_end = false) {
  // Each marked unit lasts 100 ms from `start`, so the quoted speech runs from 0 to 500.
  TimedUnit u = unit(std::move(text), start, start + 100, std::move(punctuation), phrase_end);
  u.leading_marks = leading;
  u.opening_marks = opening;
  return u;
}

// «"(Anh) nói: «"Xin chào"» (à)» over three lines: the first closed by a phrase end, the second
// by the limit.
std::vector<TimedUnit> quoted_speech() {
  // "Anh" puts its first two marks, the quote and the parenthesis, before its text. "nói" keeps
  // ":" after it and hands the guillemet and quote (three bytes) to "Xin". "chào" hands its "(" to
  // "à".
  return {marked("Anh", 0, "\"()", 2, 0), marked("nói", 100, ":«\"", 0, 3, true), marked("Xin", 200, "", 0, 0),
          marked("chào", 300, "\"»(", 0, 1), marked("à", 400, ")", 0, 0)};
}

TEST(Subtitles, AMarkThatOpensATextStandsBeforeIt) {
  // Limit 11 closes the second line at "chào". "Xin" counts 3, then "chào" adds 4 characters, its
  // 3 marks and a blank, 11 in all, with the "(" it hands on included.
  const KaraokeDocument document = build_karaoke_document(quoted_speech(), 24000, 500, 11);
  ASSERT_EQ(document.lines.size(), 3u);
  EXPECT_EQ(document.lines[0].text, "\"(Anh) nói:");
  EXPECT_EQ(document.lines[1].text, "«\"Xin chào\"»");
  EXPECT_EQ(document.lines[2].text, "(à)");
  // The boundaries are those of the marks as written: the limit counts every mark of a unit.
  EXPECT_EQ(build_karaoke_document(quoted_speech(), 24000, 500, 12).lines.size(), 2u);
  EXPECT_EQ(render_srt(document),
            "1\n00:00:00,000 --> 00:00:00,200\n\"(Anh) nói:\n\n"
            "2\n00:00:00,200 --> 00:00:00,400\n«\"Xin chào\"»\n\n"
            "3\n00:00:00,400 --> 00:00:00,500\n(à)\n\n");
  // Each line's text splits on blanks into one part per unit, so an opening mark rides with the
  // unit it stands before, as "«\"Xin" does under 200.
  EXPECT_EQ(render_vtt_karaoke(document),
            "WEBVTT\n\n00:00:00.000 --> 00:00:00.200\n<00:00:00.000>\"(Anh) <00:00:00.100>nói:\n\n"
            "00:00:00.200 --> 00:00:00.400\n<00:00:00.200>«\"Xin <00:00:00.300>chào\"»\n\n"
            "00:00:00.400 --> 00:00:00.500\n<00:00:00.400>(à)\n\n");
  // No cue ends with an opening mark, even with no text after it to open.
  std::vector<TimedUnit> dangling = quoted_speech();
  // Without "à", the "(" that "chào" opens has no line to go to and is dropped.
  dangling.pop_back();
  EXPECT_EQ(render_vtt(build_karaoke_document(dangling, 24000, 400, 80)),
            "WEBVTT\n\n00:00:00.000 --> 00:00:00.200\n\"(Anh) nói:\n\n00:00:00.200 --> 00:00:00.400\n«\"Xin chào\"»\n\n");
}

// A document read back from its JSON has no cut of its units' marks, but its lines keep the
// texts: every rendering of it is the one of the document written.
TEST(Subtitles, ADocumentReadBackRendersAsTheOneWritten) {
  const KaraokeDocument document = build_karaoke_document(quoted_speech(), 24000, 500, 11);
  json::Writer writer(json::Style::pretty);
  write_karaoke_document_json(document, writer);
  // The JSON holds no leading_marks or opening_marks, so the units read back have 0 for both and
  // differ from those written. The renderings still match because they use each line's stored
  // text.
  auto read_back = json::parse<KaraokeDocument>(writer.text());
  ASSERT_TRUE(read_back) << read_back.error().text();
  EXPECT_EQ(render_srt(*read_back), render_srt(document));
  EXPECT_EQ(render_vtt(*read_back), render_vtt(document));
  EXPECT_EQ(render_vtt_karaoke(*read_back), render_vtt_karaoke(document));
  // A line whose text has not one part per unit shows each unit's own text and marks.
  read_back->lines[1].text = "«\"Xin chào\"» ";
  // The trailing blank splits the text into three parts against two units, so unit_parts falls
  // back to each unit's text plus its whole punctuation. "chào" then shows "\"»(", its opening "("
  // included.
  EXPECT_NE(render_vtt_karaoke(*read_back).find("<00:00:00.200>Xin <00:00:00.300>chào\"»("), std::string::npos);
}

TEST(KaraokeJson, DocumentWritersKeepTheRecordOrder) {
  // "bạn" has no punctuation, so its objects carry no "punctuation" key. It ends the sentence,
  // which closes the single line "chào, bạn".
  std::vector<TimedUnit> units = {unit("chào", 0, 420, ","), unit("bạn", 420, 800, std::nullopt, true, true)};
  units[1].kind = TimedUnitKind::word;
  const KaraokeDocument document = build_karaoke_document(units, 24000, 800, 80);

  json::Writer compact(json::Style::compact);
  compact.begin_object();
  write_karaoke_json_field("karaoke", document, compact);
  compact.end_object();
  // The units appear twice: once under the document and once inside their line.
  EXPECT_EQ(compact.text(),
            R"({"karaoke":{"version":1,"sample_rate":24000,"duration_ms":800,"units":[)"
            R"({"text":"chào","start_ms":0,"end_ms":420,"kind":"syllable","punctuation":",","sentence_end":false,"phrase_end":false},)"
            R"({"text":"bạn","start_ms":420,"end_ms":800,"kind":"word","sentence_end":true,"phrase_end":true}],)"
            R"("lines":[{"text":"chào, bạn","start_ms":0,"end_ms":800,"units":[)"
            R"({"text":"chào","start_ms":0,"end_ms":420,"kind":"syllable","punctuation":",","sentence_end":false,"phrase_end":false},)"
            R"({"text":"bạn","start_ms":420,"end_ms":800,"kind":"word","sentence_end":true,"phrase_end":true}]}]}})");

  json::Writer pretty(json::Style::pretty);
  write_karaoke_document_json(build_karaoke_document({}, 16000, 0, 80), pretty);
  EXPECT_EQ(pretty.text(),
            "{\n  \"version\": 1,\n  \"sample_rate\": 16000,\n  \"duration_ms\": 0,\n  \"units\": [],\n  \"lines\": []\n}");

  // Offset 11 is the length of {"karaoke":, and the size less 12 also drops the closing brace,
  // leaving just the document object.
  const auto read_back = json::parse<KaraokeDocument>(compact.text().substr(11, compact.text().size() - 12));
  ASSERT_TRUE(read_back) << read_back.error().text();
  // Equality holds here because `unit` leaves both mark counts at 0, as reading does.
  EXPECT_EQ(*read_back, document);
}

TEST(KaraokeJson, UnitsEventHasSortedKeys) {
  std::vector<TimedUnit> units = {unit("chào", 0, 420, ","), unit("bạn", 420, 800)};
  // timed_units_to_json builds a generic value whose keys the dump writes in sorted order, unlike
  // the field order of the record writers.
  EXPECT_EQ(json::dump_compact(timed_units_to_json(units)),
            R"([{"end_ms":420,"kind":"syllable","phrase_end":false,"punctuation":",","sentence_end":false,"start_ms":0,"text":"chào"},)"
            R"({"end_ms":800,"kind":"syllable","phrase_end":false,"sentence_end":false,"start_ms":420,"text":"bạn"}])");
}

TEST(KaraokeJson, ReadsUnitsLeniently) {
  // A kind given as a one-key object with null reads, and so does an explicit null punctuation.
  // Flags that are missing default to false.
  const auto minimal = json::parse<TimedUnit>(R"({"text":"a","start_ms":1,"end_ms":2,"kind":{"word":null},"punctuation":null})");
  ASSERT_TRUE(minimal) << minimal.error().text();
  EXPECT_EQ(minimal->kind, TimedUnitKind::word);
  EXPECT_EQ(minimal->punctuation, std::nullopt);
  EXPECT_FALSE(minimal->sentence_end);

  const auto empty_punctuation = json::parse<TimedUnit>(R"({"text":"a","start_ms":1,"end_ms":2,"kind":"syllable","punctuation":""})");
  ASSERT_TRUE(empty_punctuation) << empty_punctuation.error().text();
  EXPECT_EQ(empty_punctuation->punctuation, "");

  // The array form takes values in field order. Four values fill the required fields, and the
  // flags take their defaults.
  const auto four = json::parse<TimedUnit>(R"(["a",1,2,"word"])");
  ASSERT_TRUE(four) << four.error().text();
  EXPECT_EQ(four->kind, TimedUnitKind::word);
  EXPECT_FALSE(four->phrase_end);

  // Each refusal is checked only against the start of its message. Three values are fewer than the
  // four required fields. A kind that is neither a known name nor a one-key object holding null is
  // refused.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"(["a",1,2])", "invalid length 3, expected struct TimedUnit with 7 elements"},
      {R"({"text":"a","start_ms":1,"end_ms":2,"kind":"Word"})", "unknown variant `Word`, expected `syllable` or `word`"},
      {R"({"text":"a","start_ms":1,"end_ms":2,"kind":{"word":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"text":"a","start_ms":1,"end_ms":2,"kind":{}})", "expected value"},
      {R"({"text":"a","start_ms":1,"end_ms":2,"kind":{"word":null,"x":1}})", "expected value"},
      {R"({"text":"a","start_ms":1,"end_ms":2,"kind":3})", "expected value"},
      {R"({"text":"a","start_ms":1,"end_ms":2,"kind":null})", "expected value"},
      {R"({"text":"a","start_ms":1,"end_ms":2,"kind":["word"]})", "expected value"},
      {R"({"text":"a","start_ms":1,"end_ms":2,"kind":"word","phrase_end":null})", "invalid type: null, expected a boolean"},
      {R"({"text":"a","start_ms":1,"kind":"word"})", "missing field `end_ms`"},
  };
  for (const auto& [text, message] : refused) {
    const auto result = json::parse<TimedUnit>(text);
    ASSERT_FALSE(result) << text;
    EXPECT_TRUE(result.error().text().starts_with(message)) << text << " -> " << result.error().text();
  }
  // A top-level null is refused for the whole document rather than giving defaults.
  const auto null_document = json::parse<KaraokeDocument>("null");
  ASSERT_FALSE(null_document);
  EXPECT_TRUE(null_document.error().text().starts_with("invalid type: null, expected struct KaraokeDocument"))
      << null_document.error().text();
}

}  // namespace
}  // namespace orvane::text
