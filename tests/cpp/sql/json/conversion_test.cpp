/*
 * Checks conversion in both directions between SQL values and JSONB, plus the error positions of
 * the complete-text parser. Inputs go through `jsonb_from_value` under a `TextConversion` and are
 * written back as JSON text for comparison; JSONB documents go through `jsonb_to_value` under a
 * `JsonResultMode` and are compared by kind, value and text subtype. `check_jsonb_root` supplies
 * the root type that the second direction takes as an argument.
 */
#include "sql/core/json/conversion.hpp"

#include <cmath>
#include <limits>

#include "json_test_util.hpp"

namespace quorl::core {
namespace {

using json_test::bytes;
using json_test::jsonb;
using json_test::text_of;

// The Json subtype is what makes `ParseIfJson` parse a text instead of quoting it.
Value json_text(const char* s) { return Value::text(s, TextSubtype::Json); }

// The root type and payload text of a conversion's result.
std::string converted(const Value& v, TextConversion c) {
  auto r = jsonb_from_value(v, c);
  // Folding a failure into the string lets one table hold good and failing cases side by side.
  if (!r.ok()) return "error: " + r.error().message();
  return text_of(*r);
}

TEST(JsonFromValue, ByTypeAndConversion) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { Value v; TextConversion c; const char* want; };
  // `Parse` demands that a text be JSON, `ParseIfJson` parses only text marked as JSON, and
  // `Quote` makes a string even of marked text. Reals keep a fraction or an exponent so they stay
  // reals: 1e15 is written out with `.0`, 1e16 turns to exponent form, and so does 1e-6 where
  // 0.00001 does not. Infinity becomes 9e999, a number too large for a double that reads back as
  // infinity; NaN has no such spelling and fails. The blob 0x13 announces one payload byte that is
  // not there.
  const Case cases[] = {
      {Value::null(), TextConversion::Parse, "null"},
      {Value::integer(-5), TextConversion::Parse, "-5"},
      {Value::real(1.0), TextConversion::Parse, "1.0"},
      {Value::real(-0.0), TextConversion::Parse, "-0.0"},
      {Value::real(0.1), TextConversion::Parse, "0.1"},
      {Value::real(0.00001), TextConversion::Parse, "0.00001"},
      {Value::real(1e15), TextConversion::Parse, "1000000000000000.0"},
      {Value::real(1e16), TextConversion::Parse, "1e16"},
      {Value::real(1.5e20), TextConversion::Parse, "1.5e20"},
      {Value::real(1e-6), TextConversion::Parse, "1e-6"},
      {Value::real(-1.2345e-7), TextConversion::Parse, "-1.2345e-7"},
      {Value::real(inf), TextConversion::Parse, "9e999"},
      {Value::real(-inf), TextConversion::ParseIfJson, "-9e999"},
      {Value::real(std::nan("")), TextConversion::Parse, "error: malformed JSON"},
      {Value::text("abc"), TextConversion::Parse, "error: malformed JSON"},
      {Value::text(" [1] "), TextConversion::Parse, "[1]"},
      {Value::text("[1] x"), TextConversion::Parse, "error: malformed JSON"},
      {Value::text("[1] // done"), TextConversion::Parse, "[1]"},
      {Value::text("abc"), TextConversion::ParseIfJson, "\"abc\""},
      {json_text("[1,2]"), TextConversion::ParseIfJson, "[1,2]"},
      {Value::text("[1,2]"), TextConversion::ParseIfJson, "\"[1,2]\""},
      {json_text("[1,2]"), TextConversion::Quote, "\"[1,2]\""},
      // A plain text keeps every character: backslashes, quotes, control characters, a final backslash.
      {Value::text("a\\nb"), TextConversion::ParseIfJson, "\"a\\\\nb\""},
      {Value::text("ends\\"), TextConversion::ParseIfJson, "\"ends\\\\\""},
      {Value::text("say \"hi\""), TextConversion::Quote, "\"say \\\"hi\\\"\""},
      {Value::text("line\nfeed"), TextConversion::Quote, "\"line\\nfeed\""},
      {Value::blob({0x00}), TextConversion::Parse, "null"},
      {Value::blob({0x0B}), TextConversion::ParseIfJson, "[]"},
      {Value::blob({0x13}), TextConversion::Parse, "error: malformed JSON"},
  };
  for (const Case& c : cases) EXPECT_EQ(converted(c.v, c.c), c.want) << c.v.debug();
}

TEST(JsonFromValue, PlainTextRoundTripsThroughAString) {
  // The last text is six plain characters, a backslash followed by u0041. It must come back as
  // those six and not as the letter A, which would happen if the backslash were stored unescaped.
  for (const char* s : {"a\\nb", "\\", "\"", "tab\t", "\x01", "\xC3\xA9", "\\u0041"}) {
    auto j = jsonb_from_value(Value::text(s), TextConversion::ParseIfJson);
    ASSERT_TRUE(j.ok()) << s;
    auto back = jsonb_to_value(*j, *check_jsonb_root(*j), JsonResultMode::Element);
    ASSERT_TRUE(back.ok()) << s;
    EXPECT_EQ(back->text_bytes(), s);
  }
}

TEST(ParseCompleteJson, Positions) {
  // Empty input reports no position at all, whereas the other failures give a zero-based offset:
  // in `1 2` the stray 2 is at offset 2, and in `[1 2]` at offset 3.
  EXPECT_EQ(parse_complete_json("").error(), (JsonParseError{"Unexpected input after json", std::nullopt}));
  EXPECT_EQ(parse_complete_json("1 2").error(), (JsonParseError{"Unexpected input after json", 2}));
  EXPECT_EQ(parse_complete_json("[1 2]").error(), (JsonParseError{"Expected , or ]", 3}));
  // Comments are accepted on both sides of the document, so only other leftover input counts as
  // trailing.
  EXPECT_TRUE(parse_complete_json("/* a */ {\"x\":[1]} // b\n").ok());
}

TEST(JsonToValue, ByRootAndMode) {
  const auto to_value = [](const JsonbValue& j, JsonResultMode m) {
    auto r = jsonb_to_value(j, *check_jsonb_root(j), m);
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : Value::text("<error>");
  };
  struct Case { JsonbValue j; JsonResultMode m; Value want; TextSubtype subtype; };
  // `Element` gives the SQL value of a scalar and JSON text for arrays and objects, while `Quoted`
  // gives JSON text for every root. An integer beyond 64 bits becomes a real as an element but
  // keeps its digits when quoted. The hexadecimal minimum shows that the sign counts in the range
  // check, since its magnitude, 2^63, does not fit as a positive value. The surrogate pair d83d
  // de00 joins into one four-byte UTF-8 character.
  const Case cases[] = {
      {jsonb("\"abc\""), JsonResultMode::Element, Value::text("abc"), TextSubtype::Text},
      // Escapes are decoded: the characters themselves, not their JSON spelling.
      {jsonb("\"a\\nb\""), JsonResultMode::Element, Value::text("a\nb"), TextSubtype::Text},
      {jsonb("\"\\ud83d\\ude00\""), JsonResultMode::Element, Value::text("\xF0\x9F\x98\x80"), TextSubtype::Text},
      {jsonb("'it\\'s \\x41'"), JsonResultMode::Element, Value::text("it's A"), TextSubtype::Text},
      // Quoted: the JSON text whatever the root, marked as JSON.
      {jsonb("\"a\\nb\""), JsonResultMode::Quoted, Value::text("\"a\\nb\""), TextSubtype::Json},
      {jsonb("true"), JsonResultMode::Quoted, Value::text("true"), TextSubtype::Json},
      {jsonb("null"), JsonResultMode::Quoted, Value::text("null"), TextSubtype::Json},
      {jsonb("-9223372036854775809"), JsonResultMode::Quoted, Value::text("-9223372036854775809"), TextSubtype::Json},
      {jsonb("99999999999999999999"), JsonResultMode::Element, Value::real(1e20), TextSubtype::Text},
      {jsonb("0x1F"), JsonResultMode::Element, Value::integer(31), TextSubtype::Text},
      {jsonb("-0x8000000000000000"), JsonResultMode::Element, Value::integer(std::numeric_limits<std::int64_t>::min()),
       TextSubtype::Text},
      {jsonb("1.5"), JsonResultMode::Element, Value::real(1.5), TextSubtype::Text},
      {jsonb("Infinity"), JsonResultMode::Element, Value::real(std::numeric_limits<double>::infinity()),
       TextSubtype::Text},
      {jsonb("[1]"), JsonResultMode::Element, Value::text("[1]"), TextSubtype::Json},
      {jsonb("{a:1}"), JsonResultMode::Quoted, Value::text("{\"a\":1}"), TextSubtype::Json},
      {jsonb("true"), JsonResultMode::Element, Value::integer(1), TextSubtype::Text},
      {jsonb("false"), JsonResultMode::Element, Value::integer(0), TextSubtype::Text},
  };
  for (const Case& c : cases) {
    const Value got = to_value(c.j, c.m);
    // The kind is compared separately so that an integer 1 cannot pass for a real 1.0, whatever
    // `eq` makes of the pair.
    EXPECT_EQ(got.kind(), c.want.kind()) << c.want.debug();
    EXPECT_TRUE(got.eq(c.want)) << got.debug() << " vs " << c.want.debug();
    // `eq` does not look at the subtype, as the `[1]` case matches a plain text, so it needs its
    // own check. For results that are not text the table's subtype is ignored.
    if (got.is_text()) EXPECT_EQ(got.as_text().subtype, c.subtype) << c.want.debug();
  }
  // An element null is the SQL null, unlike the quoted mode, which yields the text `null`.
  EXPECT_TRUE(to_value(jsonb("null"), JsonResultMode::Element).is_null());
  // 0x2B is an array with two payload bytes, and 0x13 an integer with one, the digit itself.
  EXPECT_EQ(to_value(jsonb("[1]"), JsonResultMode::Binary).as_blob(), bytes({0x2B, 0x13, '1'}));
  // A writer fault is the result, not the text written before it.
  auto bad = jsonb_to_value(bytes({0x2C, 0x13, '1'}), JsonbElementType::Object, JsonResultMode::Element);
  // The header 0x2C is an object of two bytes, but they hold an integer where a text key belongs.
  // Passing the root type directly skips `check_jsonb_root`, so the fault is met only while
  // writing.
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "malformed JSON");
}

}  // namespace
}  // namespace quorl::core
