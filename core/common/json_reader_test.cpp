/*
 * Checks the reader against exact message texts and positions. Each tabled case goes through
 * outcome, which reads the text whole and then through parse_stream in pieces of 1, 2 and 5 bytes
 * and requires the same result, so every case also tests streaming. Pair, Single and Numbers cover
 * required, optional and defaulted fields and the array form. Tree, read through a Decoder,
 * reaches the depth limit, and Kind covers unit variants. Further tests split syntax errors from
 * data errors, check defaults and far exponents, and check stream buffering, source failures and
 * repeated keys in a TextMap.
 */
#include "core/common/json_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

namespace orvane::json::testing {

// Two required fields, then two optional ones; an absent or null d keeps the 1.5f that
// ReadsValuesAndDefaults checks.
struct Pair {
  std::string a;
  std::uint32_t b = 0;
  std::optional<std::string> c;
  float d = 1.5f;
};

// One required field, to check the singular "with 1 element" wording of the short-array error.
struct Single {
  std::string only;
};

// Every field is optional except flag, which is defaulted, so {"flag":null} is refused while {} is
// accepted; u and i take the 64-bit extremes.
struct Numbers {
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  bool flag = false;
};

// Arrays inside arrays, as deep as the text goes: read through a Decoder specialisation.
struct Tree {
  // Only arrays of arrays: each level is one '[' counted toward the depth limit.
  std::vector<Tree> children;
};

// Enumerator order must match the names in Decoder<Kind>, since the variant index is cast straight
// to Kind.
enum class Kind { syllable, word };

}  // namespace orvane::json::testing

namespace orvane::json {

using testing::Numbers;
using testing::Pair;
using testing::Single;
using testing::Tree;
using testing::Kind;

template <>
struct Record<Pair> {
  static constexpr std::string_view name = "Pair";
  static const Fields<Pair>& fields() {
    // Order here is the positional order of the array form: ["x",1,null,2.5] binds a, b, c, d in
    // turn.
    static const Fields<Pair> f{required("a", &Pair::a), required("b", &Pair::b), optional("c", &Pair::c),
                                optional("d", &Pair::d)};
    return f;
  }
};

template <>
struct Record<Single> {
  static constexpr std::string_view name = "Single";
  static const Fields<Single>& fields() {
    static const Fields<Single> f{required("only", &Single::only)};
    return f;
  }
};

template <>
struct Record<Numbers> {
  static constexpr std::string_view name = "Numbers";
  static const Fields<Numbers>& fields() {
    // Mixing optional and defaulted members lets one record show that only the optional ones
    // accept null.
    static const Fields<Numbers> f{optional("u", &Numbers::u), optional("i", &Numbers::i),
                                   optional("f", &Numbers::f), defaulted("flag", &Numbers::flag)};
    return f;
  }
};

template <>
struct Decoder<Tree> {
  static Result<Tree> read(Reader& reader) {
    // Each level goes through the vector branch of read_value and so through begin_compound;
    // nested(127) is accepted and nested(128) is refused at column 128.
    auto children = reader.read<std::vector<Tree>>();
    if (!children) return std::unexpected(std::move(children.error()));
    return Tree{std::move(*children)};
  }
};

template <>
struct Decoder<Kind> {
  static Result<Kind> read(Reader& reader) {
    // The index read_unit_variant returns points into this array: "word" gives 1 and so
    // Kind::word.
    static constexpr std::string_view names[] = {"syllable", "word"};
    auto index = reader.read_unit_variant(names);
    if (!index) return std::unexpected(std::move(index.error()));
    return static_cast<Kind>(*index);
  }
};

namespace {

// A source that hands out `text` in pieces of `size` bytes.
Source pieces_of(std::string_view text, std::size_t size) {
  // The view holds no copy, so the caller keeps text alive. Once at reaches the end, substr
  // returns an empty piece, which ends the stream: "abc" in pieces of 2 gives "ab", "c", then ""
  // on every later call.
  return [text, size, at = std::size_t{0}]() mutable -> Result<std::string_view> {
    auto piece = text.substr(at, size);
    at += piece.size();
    return piece;
  };
}

// "ok" or the error text of reading `text` as one T; read while it arrives, in pieces of
// one, two and five bytes, it must come out the same.
template <class T>
std::string outcome(std::string_view text) {
  // The whole-text reading sets the expected outcome; each streamed reading must give exactly the
  // same text, position included.
  auto result = parse<T>(text);
  std::string whole = result ? "ok" : result.error().text();
  // Sizes 1, 2 and 5 split keys, escapes, numbers and multi-byte characters at different points
  // across pieces.
  for (std::size_t size : {1, 2, 5}) {
    auto streamed = parse_stream<T>(pieces_of(text, size));
    EXPECT_EQ(streamed ? "ok" : streamed.error().text(), whole) << "in pieces of " << size << ": " << text;
  }
  return whole;
}

// nested(3) is "[[[]]]": depth opening brackets, then as many closing ones.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

struct Case {
  std::string text;
  std::string expected;
  // A pointer to one outcome instantiation, so a single table can mix target types.
  std::string (*read)(std::string_view);
};

TEST(JsonReader, MessagesAndPositions) {
  // 300 levels lie beyond the 127 allowed, yet the text parses because they sit under the unknown
  // key z, and skipped values are not held to the limit.
  const std::string deep_unknown = "{\"z\":" + nested(300) + ",\"a\":\"x\",\"b\":1}";
  // Columns count bytes from 1. An error about a value already read stands at its last byte, a
  // syntax error at the byte not yet consumed. Column 0 means nothing was consumed: {} read as a
  // sequence fails before its '{'. Integers too large for u64 or i64 are shown as floating point,
  // e.g. 18446744073709551616.
  const Case cases[] = {
      // Members in any order, unknown keys skipped whatever they hold, optional nulls.
      {R"({"b":1,"a":"x"})", "ok", outcome<Pair>},
      {R"({"z":{"q":[1,{"r":null}],"s":"\u00e9","t":-1.5e3},"a":"x","b":2,"z":true})", "ok", outcome<Pair>},
      {deep_unknown, "ok", outcome<Pair>},
      {R"({"a":"x","b":1,"c":null,"d":null})", "ok", outcome<Pair>},
      {" \t\r\n{\"a\":\"x\",\"b\":1} \n\t\r", "ok", outcome<Pair>},
      // Duplicates stand after the second key (and the blanks after it).
      {R"({"a":"x","b":1,"a":"y"})", "duplicate field `a` at line 1 column 18", outcome<Pair>},
      {R"({"a":"x", "a" :1})", "duplicate field `a` at line 1 column 14", outcome<Pair>},
      // Missing fields: the first in field order, at the closing brace.
      {R"({})", "missing field `a` at line 1 column 2", outcome<Pair>},
      {R"({"a":"x"})", "missing field `b` at line 1 column 9", outcome<Pair>},
      {R"({"c":"x","d":2})", "missing field `a` at line 1 column 15", outcome<Pair>},
      {R"([{"a":"x","b":1},{"a":"y"}])", "missing field `b` at line 1 column 26", outcome<std::vector<Pair>>},
      // Null only where the field is optional.
      {R"({"a":null,"b":1})", "invalid type: null, expected a string at line 1 column 9", outcome<Pair>},
      {R"({"flag":null})", "invalid type: null, expected a boolean at line 1 column 12", outcome<Numbers>},
      {"null", "invalid type: null, expected struct Pair at line 1 column 4", outcome<Pair>},
      // The array form of a record.
      {R"(["x",1])", "ok", outcome<Pair>},
      {R"(["x",1,null,2.5])", "ok", outcome<Pair>},
      {R"(["x"])", "invalid length 1, expected struct Pair with 4 elements at line 1 column 5", outcome<Pair>},
      {R"([])", "invalid length 0, expected struct Pair with 4 elements at line 1 column 2", outcome<Pair>},
      {R"([])", "invalid length 0, expected struct Single with 1 element at line 1 column 2", outcome<Single>},
      {R"(["x",1,"c",2.5,true])", "trailing characters at line 1 column 16", outcome<Pair>},
      {R"(["x",1,])", "trailing comma at line 1 column 8", outcome<Pair>},
      {R"(["a/m.oac"])", "ok", outcome<Single>},
      // Wrong types.
      {R"({"b":"x","a":"y"})", "invalid type: string \"x\", expected u32 at line 1 column 8", outcome<Pair>},
      {R"({"a":5,"b":1})", "invalid type: integer `5`, expected a string at line 1 column 6", outcome<Pair>},
      {R"({"a":["x"],"b":1})", "invalid type: sequence, expected a string at line 1 column 5", outcome<Pair>},
      {R"({"a":"x","b":true})", "invalid type: boolean `true`, expected u32 at line 1 column 17", outcome<Pair>},
      {R"({"a":"x","b":1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 16", outcome<Pair>},
      {R"({"a":"x","b":"t\"ab\tc"})", R"(invalid type: string "t\"ab\tc", expected u32 at line 1 column 23)", outcome<Pair>},
      {R"({"a":"x","b":1,"d":"1"})", "invalid type: string \"1\", expected f32 at line 1 column 22", outcome<Pair>},
      {R"("x")", "invalid type: string \"x\", expected struct Pair at line 1 column 3", outcome<Pair>},
      {R"({"only":{}})", "invalid type: map, expected a string at line 1 column 8", outcome<Single>},
      {R"({})", "invalid type: map, expected a sequence at line 1 column 0", outcome<std::vector<Pair>>},
      {R"([])", "invalid type: sequence, expected a map at line 1 column 0", outcome<TextMap>},
      {R"({"flag":"yes"})", "invalid type: string \"yes\", expected a boolean at line 1 column 13", outcome<Numbers>},
      {"{\n  \"a\": 1\n}", "invalid type: integer `1`, expected a string at line 2 column 8", outcome<Pair>},
      // Integer ranges.
      {R"({"a":"x","b":4294967295})", "ok", outcome<Pair>},
      {R"({"a":"x","b":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 23", outcome<Pair>},
      {R"({"a":"x","b":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 15", outcome<Pair>},
      {R"({"a":"x","b":-0})", "invalid type: floating point `-0.0`, expected u32 at line 1 column 15", outcome<Pair>},
      {R"({"u":18446744073709551615,"i":-9223372036854775808})", "ok", outcome<Numbers>},
      {R"({"u":18446744073709551616})", "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 25", outcome<Numbers>},
      {R"({"u":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 7", outcome<Numbers>},
      {R"({"i":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 24", outcome<Numbers>},
      {R"({"i":-9223372036854775809})", "invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column 25", outcome<Numbers>},
      {R"({"f":1e999})", "number out of range at line 1 column 10", outcome<Numbers>},
      {R"({"f":1e-999,"u":0})", "ok", outcome<Numbers>},
      // Nesting of known structure: 127 open arrays are fine, the 128th is refused.
      {nested(127), "ok", outcome<Tree>},
      {nested(128), "recursion limit exceeded at line 1 column 128", outcome<Tree>},
      // After the top-level value only JSON white space.
      {R"({"a":"x","b":1} x)", "trailing characters at line 1 column 17", outcome<Pair>},
      {"[] x", "trailing characters at line 1 column 4", outcome<std::vector<Single>>},
      {R"({"a":"x","b":1}{})", "trailing characters at line 1 column 16", outcome<Pair>},
      // Syntax.
      {"", "EOF while parsing a value at line 1 column 0", outcome<Pair>},
      {"  \n", "EOF while parsing a value at line 2 column 0", outcome<Pair>},
      {R"({"a":"x")", "EOF while parsing an object at line 1 column 8", outcome<Pair>},
      {R"({"a")", "EOF while parsing an object at line 1 column 4", outcome<Pair>},
      {R"({"a":"x)", "EOF while parsing a string at line 1 column 7", outcome<Pair>},
      {R"(["x")", "EOF while parsing a list at line 1 column 4", outcome<std::vector<std::string>>},
      {R"({"a":"x","b":1,})", "trailing comma at line 1 column 16", outcome<Pair>},
      {R"(["x",])", "trailing comma at line 1 column 6", outcome<std::vector<std::string>>},
      {R"({"a" "x"})", "expected `:` at line 1 column 6", outcome<Pair>},
      {R"({"a":"x" "b":1})", "expected `,` or `}` at line 1 column 10", outcome<Pair>},
      {R"(["x" "y"])", "expected `,` or `]` at line 1 column 6", outcome<std::vector<std::string>>},
      {R"({1:2})", "key must be a string at line 1 column 2", outcome<Pair>},
      {R"({,"a":"x"})", "key must be a string at line 1 column 2", outcome<Pair>},
      {R"({"a":x})", "expected value at line 1 column 6", outcome<Pair>},
      {R"({"z":[1,],"a":"x","b":1})", "expected value at line 1 column 9", outcome<Pair>},
      {R"({"z":{"k" 1}})", "expected `:` at line 1 column 11", outcome<Pair>},
      {R"({"z":nul})", "expected ident at line 1 column 9", outcome<Pair>},
      {R"({"a":"x","b":01})", "invalid number at line 1 column 15", outcome<Pair>},
      {R"({"a":"x","b":-})", "invalid number at line 1 column 15", outcome<Pair>},
      {R"({"a":"x","b":1.})", "invalid number at line 1 column 16", outcome<Pair>},
      {R"({"a":"x","b":1e})", "invalid number at line 1 column 16", outcome<Pair>},
      {R"({"a":"x","b":1)", "EOF while parsing an object at line 1 column 14", outcome<Pair>},
      {R"({"a":"\q"})", "invalid escape at line 1 column 8", outcome<Pair>},
      {R"({"a":"\u12G4"})", "invalid escape at line 1 column 12", outcome<Pair>},
      {std::string("{\"a\":\"x\x01\"}"), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8", outcome<Pair>},
      {R"({"a":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 12", outcome<Pair>},
      {R"({"a":"\ud800\u0041"})", "lone leading surrogate in hex escape at line 1 column 18", outcome<Pair>},
      {R"({"a":"\ud800"})", "unexpected end of hex escape at line 1 column 13", outcome<Pair>},
      {R"({"a":"\ud83d\ude00","b":1})", "ok", outcome<Pair>},
      {std::string("{\"a\":\"\xff\"}"), "invalid unicode code point at line 1 column 8", outcome<Pair>},
      {std::string("{\"a\":\"\xed\xa0\x80\"}"), "invalid unicode code point at line 1 column 10", outcome<Pair>},
      {std::string("{\"z\":\"\xc3\"}"), "invalid unicode code point at line 1 column 8", outcome<Pair>},
  };
  // The text follows each failure so a broken case is easy to find.
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.expected) << c.text;
}

TEST(JsonReader, UnitVariants) {
  // A unit variant is accepted as a bare name or as a one-key object whose value is null. An empty
  // object, a second key, null and an array are refused as "expected value", and a value other
  // than null is "invalid type ... expected unit".
  const Case cases[] = {
      {R"("word")", "ok", outcome<Kind>},
      {R"( { "word" : null } )", "ok", outcome<Kind>},
      {R"("Word")", "unknown variant `Word`, expected `syllable` or `word` at line 1 column 6", outcome<Kind>},
      {R"({"Word":null})", "unknown variant `Word`, expected `syllable` or `word` at line 1 column 7", outcome<Kind>},
      {R"({"word":1})", "invalid type: integer `1`, expected unit at line 1 column 9", outcome<Kind>},
      {R"({})", "expected value at line 1 column 2", outcome<Kind>},
      {R"({"word":null,"syllable":null})", "expected value at line 1 column 12", outcome<Kind>},
      {R"({1:null})", "key must be a string at line 1 column 2", outcome<Kind>},
      {R"(null)", "expected value at line 1 column 1", outcome<Kind>},
      {R"([5])", "expected value at line 1 column 1", outcome<Kind>},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.expected) << c.text;
  // Read once outside the table to check that the index maps to the right enumerator, not only
  // that reading succeeds.
  auto kind = parse<Kind>(R"({"word":null})");
  ASSERT_TRUE(kind);
  EXPECT_EQ(*kind, Kind::word);
}

TEST(JsonReader, TellsSyntaxFromDataErrors) {
  // An out-of-range number and nesting past the limit count as syntax. A missing field, an
  // out-of-range integer, a wrong type, a short array and a duplicate count as data.
  const std::pair<std::string_view, bool> cases[] = {
      {R"({"a":"x","b":1} x)", true},  {R"({"a":"x")", true},   {R"({"a":"\q","b":1})", true},
      {R"({"a":"x","b":1e999})", true}, {R"({"a":"x"})", false}, {R"({"a":"x","b":-1})", false},
      {R"({"a":1,"b":1})", false},      {R"(["x"])", false},    {R"({"a":"x","a":"x"})", false},
  };
  for (const auto& [text, syntax] : cases) {
    auto result = parse<Pair>(text);
    ASSERT_FALSE(result) << text;
    EXPECT_EQ(is_syntax_error(result.error()), syntax) << result.error().text();
  }
  EXPECT_TRUE(is_syntax_error(parse<Tree>(nested(128)).error()));
}

TEST(JsonReader, ReadsValuesAndDefaults) {
  auto pair = parse<Pair>(R"({"d":0.8,"a":"t\u00e9\n\/","c":"k","b":7})");
  ASSERT_TRUE(pair) << pair.error().text();
  EXPECT_EQ(pair->a, "té\n/");
  EXPECT_EQ(pair->b, 7u);
  EXPECT_EQ(pair->c, "k");
  EXPECT_EQ(pair->d, 0.8f);

  // Three elements bind a, b and a null c; the absent fourth leaves d at the record's default
  // 1.5f.
  auto defaults = parse<Pair>(R"(["x",2,null])");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->c, std::nullopt);
  EXPECT_EQ(defaults->d, 1.5f);

  // Both 64-bit extremes read exactly, with no pass through floating point.
  auto numbers = parse<Numbers>(R"({"u":18446744073709551615,"i":-9223372036854775808,"f":-2.5e-3,"flag":true})");
  ASSERT_TRUE(numbers);
  EXPECT_EQ(numbers->u, 18446744073709551615u);
  EXPECT_EQ(numbers->i, INT64_MIN);
  EXPECT_EQ(numbers->f, -2.5e-3);
  EXPECT_TRUE(numbers->flag);
}

// Reads `number` as the member that `prefix` opens: its value with its sign, or the
// out-of-range error standing at the number's last character.
template <class R, class V>
void expect_number(std::string_view prefix, V R::*member, const std::string& number, std::optional<V> expected) {
  // The number goes last, before the brace, so an out-of-range error, standing at the number's
  // last byte, is at column prefix.size() + number.size(). For "{\"f\":" (5 bytes) and "1E" plus
  // 19 digits (21 bytes), that is column 26.
  auto read = parse<R>(std::string(prefix) + number + "}");
  if (!expected) {
    ASSERT_FALSE(read) << number;
    EXPECT_EQ(read.error().text(), fmt::format("number out of range at line 1 column {}", prefix.size() + number.size()));
    return;
  }
  ASSERT_TRUE(read) << number << ": " << read.error().text();
  EXPECT_EQ((*read).*member, *expected) << number;
  // -0.0 compares equal to 0.0, so the sign is checked apart from the value.
  EXPECT_EQ(std::signbit((*read).*member), std::signbit(*expected)) << number;
}

// However far the exponent goes: a value too large for a double is out of range, one too
// small reads as zero with its sign.
TEST(JsonReader, FarNumbersAreOutOfRangeOrZero) {
  // The exponents reach the largest int64 value and, with a digit appended, go past it, yet the
  // expected outcomes stay those of any far exponent.
  const std::string huge_exponent = "9223372036854775807";
  const std::pair<std::string, std::optional<double>> doubles[] = {
      {"1E" + huge_exponent, std::nullopt},
      {"-1e+" + huge_exponent + "0", std::nullopt},
      {"0.001e" + huge_exponent, std::nullopt},
      {"0.001e-" + huge_exponent, 0.0},
      {"-1e-" + huge_exponent + "9", -0.0},
      {"123e-400", 0.0},
      {"1e-999", 0.0},
  };
  // A double field treats a value beyond the double range as out of range, while one below it
  // reads as zero keeping its sign, e.g. "-1e-...9" gives -0.0.
  for (const auto& [number, expected] : doubles) expect_number(R"({"f":)", &Numbers::f, number, expected);
  // A float field rounds to the nearest float: beyond the float range, however far, the
  // infinity of its sign.
  constexpr float infinity = std::numeric_limits<float>::infinity();
  // A float field accepts the largest float exactly and gives infinity a little above it, and also
  // well beyond the double range (1e309, 1e400), where a double field fails.
  const std::pair<std::string, std::optional<float>> floats[] = {
      {"3.4028235e38", 3.4028235e38f}, {"-3.4028235e38", -3.4028235e38f}, {"3.4028236e38", infinity},
      {"-1e39", -infinity},            {"1e300", infinity},               {"-1e-50", -0.0f},
      {"1e309", infinity},             {"-1e400", -infinity},             {"1E" + huge_exponent, infinity},
      {"-0.1e-" + huge_exponent, -0.0f},
  };
  for (const auto& [number, expected] : floats) expect_number(R"({"a":"x","b":1,"d":)", &Pair::d, number, expected);
}

TEST(JsonReader, StreamKeepsLongStringsAndStopsAtTheFirstFault) {
  const std::string long_text(100000, 'x');
  const std::string document = "{\"a\":\"" + long_text + "\u00e9\",\n\"b\":7}";
  auto pair = parse_stream<Pair>(pieces_of(document, 4096));
  ASSERT_TRUE(pair) << pair.error().text();
  EXPECT_EQ(pair->a, long_text + "é");
  EXPECT_EQ(pair->b, 7u);

  // A fault early in a long stream ends the reading there: the rest is never pulled.
  const std::string faulty = "[1,x" + std::string(100000, ' ') + "]";
  std::size_t pulls = 0;
  auto counting = [&, source = pieces_of(faulty, 10)]() mutable {
    ++pulls;
    return source();
  };
  EXPECT_EQ(parse_stream<std::vector<int>>(counting).error().text(), "expected value at line 1 column 4");
  EXPECT_EQ(pulls, 1u);
}

TEST(JsonReader, StreamFailureEndsTheReadingWithItsOwnText) {
  // Pieces, then the failure: the reading stops where it was, with the source's text.
  auto failing_after = [](std::vector<std::string> pieces) -> Source {
    // The pieces live in the closure, so each returned view stays valid until the next call. After
    // the last piece every call fails.
    return [pieces = std::move(pieces), at = std::size_t{0}]() mutable -> Result<std::string_view> {
      if (at == pieces.size()) return fail("io: connection reset");
      return std::string_view(pieces[at++]);
    };
  };
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"{\"a\":\"x", "yz"}, "io: connection reset at line 1 column 9"},
      {{"{\"a\":\"x\",\n", "\"b\":12"}, "io: connection reset at line 2 column 6"},
      {{"[\"x\",2]"}, "io: connection reset at line 1 column 7"},  // also after a complete value
      {{}, "io: connection reset at line 1 column 0"},
  };
  for (const auto& [pieces, expected] : cases) {
    EXPECT_EQ(parse_stream<Pair>(failing_after(pieces)).error().text(), expected);
  }
}

TEST(JsonReader, TextMapKeepsTheLastOfARepeatedKey) {
  // The second "k" replaces the first, and values must be strings: an integer value is refused at
  // its last byte, column 6.
  auto map = parse<TextMap>(R"({"k":"1","x":"y","k":"2"})");
  ASSERT_TRUE(map);
  EXPECT_EQ(*map, (TextMap{{"k", "2"}, {"x", "y"}}));
  EXPECT_EQ(outcome<TextMap>(R"({"k":1})"), "invalid type: integer `1`, expected a string at line 1 column 6");
}

}  // namespace
}  // namespace orvane::json
