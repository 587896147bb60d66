/*
 * Calls the JSON SQL functions directly through exec_json_function, without a SQL statement, and
 * compares each result or error as one string. Tables of calls go to run, which gives each call
 * its own JsonCache, and outcome puts the kind of value in front of its text, so a wrong subtype
 * fails just as a wrong value does. The later tests work without that table: one keeps a single
 * cache across several calls, and the aggregate test feeds rows to json_group_step and reads the
 * accumulator back with finalize_json_group.
 */
#include "sql/core/json/functions/dispatch.hpp"

#include <limits>

#include "json_test_util.hpp"
#include "sql/core/json/functions/aggregate.hpp"

namespace quorl::core {
namespace {

using json_test::bytes;
using F = JsonFunc;

Value t(const char* s) { return Value::text(s); }
// The bytes are the same as from t, only the subtype differs, and that decides how a function
// takes the argument: json_array gives [[1]] for j("[1]") but ["[1]"] for t("[1]").
Value j(const char* s) { return Value::text(s, TextSubtype::Json); }
Value i(std::int64_t v) { return Value::integer(v); }
Value r(double v) { return Value::real(v); }
Value null() { return Value::null(); }
Value b(std::initializer_list<int> v) { return Value::blob(bytes(v)); }

// What a call gave: its value with the text subtype, or its error.
std::string outcome(const EngineResult<Value>& res) {
  // The kind is part of the string, so a Constraint error where a ParseError is wanted fails even
  // when the message is the same.
  if (!res.ok())
    return "error " + std::string(EngineError::kind_name(res.error().kind())) + ": " + res.error().message();
  const Value& v = *res;
  // The prefix separates JSON text from plain text. Without it the -> result "x" (with its quotes,
  // as JSON) and a json_quote result (plain text) could not be told apart by subtype.
  if (v.is_text()) return v.as_text().subtype == TextSubtype::Json ? "json " + std::string(v.text_bytes())
                                                                   : "text " + std::string(v.text_bytes());
  // Blobs are decoded from JSONB, so the tables can state them as JSON. Bytes that do not decode
  // appear as "<error: ...>" and fail the comparison instead of stopping the test.
  if (v.is_blob()) return "blob " + json_test::text_of(v.as_blob());
  return v.debug();
}

struct Call {
  JsonFunc f;
  std::vector<Value> args;
  // Written in the form outcome returns: "json ...", "text ...", "blob ...", "error Kind:
  // message", or the debug form such as Integer(5) or Null.
  std::string want;
};

void run(const std::vector<Call>& calls) {
  for (const Call& c : calls) {
    // A new cache for each call keeps the rows independent: no row can pass or fail because of a
    // document an earlier row left in the cache.
    JsonCache cache;
    // All rows fail at the same EXPECT_EQ, so the function name and its arguments are what
    // identifies the failing row.
    std::string label = c.f.sql_name();
    for (const Value& a : c.args) label += " " + a.debug();
    EXPECT_EQ(outcome(exec_json_function(c.f, c.args, cache)), c.want) << label;
  }
}

TEST(JsonFunctions, Constructing) {
  // Text already marked as JSON comes back from json() untouched, space included, while plain text
  // is parsed and written again without it. The second argument of json_pretty is used as the
  // indent text: the integer 2 gives the line "21", which is the indent 2 followed by the element
  // 1, and NULL falls back to four spaces. A label of json_object is taken as a string even when
  // it is marked as JSON, so j("[1]") twice gives {"[1]":[1]}, and repeated labels are both kept.
  run({
      {F::Json, {null()}, "Null"},
      {F::Json, {j("{\"a\" : 1}")}, "json {\"a\" : 1}"},
      {F::Json, {t("{\"a\" : 1}")}, "json {\"a\":1}"},
      {F::Json, {i(5)}, "Integer(5)"},
      {F::Json, {r(1.5)}, "Float(1.5)"},
      {F::Json, {b({0x0B})}, "json []"},
      {F::Json, {t("abc")}, "error ParseError: malformed JSON"},
      {F::Json, {t("[1 2]")}, "error ParseError: malformed JSON"},
      {F::Json, {b({0x2C, 0x13, '1'})}, "error ParseError: malformed JSON"},
      {F::JsonPretty, {t("[1,2]")}, "json [\n    1,\n    2\n]"},
      {F::JsonPretty, {t("[1]"), t("..")}, "json [\n..1\n]"},
      {F::JsonPretty, {t("[1]"), i(2)}, "json [\n21\n]"},
      {F::JsonPretty, {t("[1]"), null()}, "json [\n    1\n]"},
      {F::JsonPretty, {b({0x2B, 0x13, '1'})}, "json [\n    1\n]"},
      {F::Jsonb, {null()}, "blob null"},
      {F::Jsonb, {t("[1]")}, "blob [1]"},
      {F::Jsonb, {t("{")}, "error ParseError: malformed JSON"},
      {F::JsonArray, {}, "json []"},
      {F::JsonArray, {i(1), t("a"), null(), r(1.5)}, "json [1,\"a\",null,1.5]"},
      {F::JsonArray, {j("[1]")}, "json [[1]]"},
      {F::JsonArray, {t("[1]")}, "json [\"[1]\"]"},
      {F::JsonArray, {t("back\\slash \"q\"")}, "json [\"back\\\\slash \\\"q\\\"\"]"},
      {F::JsonArray, {b({0x00})}, "error Constraint: JSON cannot hold BLOB values"},
      {F::JsonbArray, {i(1), t("a")}, "blob [1,\"a\"]"},
      {F::JsonObject, {t("a"), i(1), t("a"), i(2)}, "json {\"a\":1,\"a\":2}"},
      {F::JsonObject, {t("a"), null()}, "json {\"a\":null}"},
      {F::JsonObject, {j("[1]"), j("[1]")}, "json {\"[1]\":[1]}"},
      {F::JsonObject, {t("k\"ey"), b({0x0B})}, "json {\"k\\\"ey\":[]}"},
      {F::JsonObject, {t("a")}, "error Constraint: json_object() requires an even number of arguments"},
      {F::JsonObject, {i(1), i(2)}, "error Constraint: json_object() labels must be TEXT"},
      {F::JsonbObject, {t("a"), i(1)}, "blob {\"a\":1}"},
      {F::JsonQuote, {t("a\"b")}, "text \"a\\\"b\""},
      {F::JsonQuote, {t("\t\x01\\")}, "text \"\\t\\u0001\\\\\""},
      {F::JsonQuote, {null()}, "text null"},
      {F::JsonQuote, {i(3)}, "Integer(3)"},
      {F::JsonQuote, {j("[1]")}, "json [1]"},
      {F::JsonQuote, {b({0x00})}, "error Constraint: JSON cannot hold BLOB values"},
  });
}

TEST(JsonFunctions, Querying) {
  // After C++ unescaping, the member s holds the JSON escape \n, so extracting it as SQL text must
  // give a real line break.
  const char* doc = "{\"a\":{\"b\":[1,2]},\"s\":\"x\\ny\"}";
  // With one path json_extract gives the value itself, with several it gives an array in which a
  // missing path is null, and a NULL path makes the whole result NULL. The index 4294967296 is
  // 2^32: cut to 32 bits it would become 0 and wrongly find the element 1. The -> operator keeps a
  // string quoted as JSON where ->> gives bare text, and -1 counts from the end, so [5,6] gives 6.
  // Positions from json_error_position are one-based with 0 for valid text: in "[1 2]" the fault
  // is the fourth character.
  run({
      {F::JsonExtract, {t(doc), t("$.a.b[1]")}, "Integer(2)"},
      {F::JsonExtract, {t(doc), t("$.a")}, "json {\"b\":[1,2]}"},
      {F::JsonExtract, {t(doc), t("$.x")}, "Null"},
      {F::JsonExtract, {t(doc), t("$.a"), t("$.x")}, "json [{\"b\":[1,2]},null]"},
      {F::JsonExtract, {t(doc), t("$.a"), null()}, "Null"},
      {F::JsonExtract, {t(doc)}, "Null"},
      {F::JsonExtract, {}, "Null"},
      {F::JsonExtract, {t(doc), t("$.s")}, "text x\ny"},
      {F::JsonExtract, {t(doc), t("$.a.b[4294967296]")}, "Null"},
      {F::JsonExtract, {t(doc), t("a")}, "error ParseError: Bad json path: a"},
      {F::JsonExtract, {t(doc), i(1)}, "error Constraint: JSON path error near: \"1\""},
      {F::JsonbExtract, {t(doc), t("$.a.b")}, "json [1,2]"},
      {F::JsonArrowExtract, {t("{\"a\":\"x\"}"), t("$.a")}, "json \"x\""},
      {F::JsonArrowShiftExtract, {t("{\"a\":\"x\"}"), t("$.a")}, "text x"},
      {F::JsonArrowExtract, {t("[5,6]"), i(1)}, "json 6"},
      {F::JsonArrowExtract, {t("[5,6]"), i(-1)}, "json 6"},
      {F::JsonArrowShiftExtract, {t("{\"1\":7}"), r(1.0)}, "Integer(7)"},
      {F::JsonArrowShiftExtract, {t("{\"1\":7}"), t("1")}, "Integer(7)"},
      {F::JsonArrowExtract, {t("{\"a\":1}"), b({0x00})}, "error Constraint: JSON path error near: \"\\0\""},
      {F::JsonArrowExtract, {t("{\"a\":1}"), null()}, "Null"},
      {F::JsonArrowExtract, {null(), t("$")}, "Null"},
      {F::JsonType, {t("[1,2.5,\"a\"]")}, "json array"},
      {F::JsonType, {t("[1,2.5,\"a\"]"), t("$[0]")}, "json integer"},
      {F::JsonType, {t("[1,2.5,\"a\"]"), t("$[1]")}, "json real"},
      {F::JsonType, {t("[1,2.5,\"a\"]"), t("$[2]")}, "json text"},
      {F::JsonType, {t("[1,2.5,\"a\"]"), t("$[3]")}, "Null"},
      {F::JsonType, {null()}, "Null"},
      {F::JsonArrayLength, {t("[1,2,3]")}, "Integer(3)"},
      {F::JsonArrayLength, {t("{\"a\":1}")}, "Integer(0)"},
      {F::JsonArrayLength, {null()}, "Integer(0)"},
      {F::JsonArrayLength, {t("{\"a\":[1,2]}"), t("$.a")}, "Integer(2)"},
      {F::JsonArrayLength, {t("[1]"), t("$.x")}, "Null"},
      {F::JsonValid, {t("{\"a\":1}")}, "Integer(1)"},
      {F::JsonValid, {t("{a:1}")}, "Integer(1)"},
      {F::JsonValid, {t("")}, "Integer(0)"},
      {F::JsonValid, {t("[1 2]")}, "Integer(0)"},
      {F::JsonValid, {null()}, "Null"},
      {F::JsonValid, {r(std::numeric_limits<double>::infinity())}, "Integer(1)"},
      {F::JsonErrorPosition, {t("[1,2")}, "Integer(5)"},
      {F::JsonErrorPosition, {t("[1] x")}, "Integer(5)"},
      {F::JsonErrorPosition, {t("[1 2]")}, "Integer(4)"},
      {F::JsonErrorPosition, {t("[1]")}, "Integer(0)"},
      {F::JsonErrorPosition, {t("")}, "error InternalError: failed to determine json error position"},
      {F::JsonErrorPosition, {b({0x00})}, "error ParseError: Unsupported"},
  });
}

TEST(JsonFunctions, Modifying) {
  // json_set writes whether or not the path exists, json_insert only where it is missing,
  // json_replace only where it exists. Edits run from left to right on the changed document:
  // removing $[0] twice from [1,2,3] first leaves [2,3], then [3]. The twelve-letter string set in
  // [[1]] needs a two-byte header, so the inner payload grows from 2 to 14 bytes and the outer one
  // from 3 to 16, and both enclosing headers must widen too. The string "bad" is stored as a
  // string when plain, but parsed, and refused, when marked as JSON.
  run({
      {F::JsonSet, {t("{\"a\":1}"), t("$.a"), i(2), t("$.b"), i(3)}, "json {\"a\":2,\"b\":3}"},
      {F::JsonInsert, {t("{\"a\":1}"), t("$.a"), i(2), t("$.b"), i(3)}, "json {\"a\":1,\"b\":3}"},
      {F::JsonReplace, {t("{\"a\":1}"), t("$.a"), i(2), t("$.b"), i(3)}, "json {\"a\":2}"},
      {F::JsonSet, {t("[1,2]"), t("$[#]"), i(3)}, "json [1,2,3]"},
      {F::JsonSet, {t("[1,2]"), t("$[5]"), i(3)}, "json [1,2]"},
      {F::JsonInsert, {t("[1,2]"), t("$[0]"), i(9)}, "json [1,2]"},
      {F::JsonSet, {t("{}"), t("$.a"), t("x")}, "json {\"a\":\"x\"}"},
      {F::JsonSet, {t("{}"), t("$.a"), j("[1]")}, "json {\"a\":[1]}"},
      {F::JsonSet, {t("{\"a\":1}"), null(), i(2)}, "json {\"a\":1}"},
      {F::JsonSet, {t("{\"a\":1}"), t("$.a"), null()}, "json {\"a\":null}"},
      {F::JsonInsert, {t("{\"a\":1}"), t("$.b")}, "json {\"a\":1}"},
      {F::JsonSet, {t("{\"a\":1}"), t("$.b")}, "error Constraint: json_set() needs an odd number of arguments"},
      {F::JsonInsert, {}, "Null"},
      {F::JsonSet, {t("\"abc\""), t("$"), t("x")}, "json \"x\""},
      {F::JsonSet, {t("null"), t("$.a"), i(1)}, "json null"},
      {F::JsonRemove, {t("-9223372036854775809"), t("$.a")}, "json -9223372036854775809"},
      {F::JsonPatch, {t("1"), t("true")}, "json true"},
      {F::JsonSet, {null(), t("$"), i(1)}, "Null"},
      {F::JsonbSet, {t("\"abc\""), t("$"), t("x")}, "blob \"x\""},
      {F::JsonSet, {t("{}"), t("$.a"), i(1), t("a"), i(2)}, "error ParseError: Bad json path: a"},
      {F::JsonSet, {t("[[1]]"), t("$[0][0]"), t("abcdefghijkl")}, "json [[\"abcdefghijkl\"]]"},
      {F::JsonSet, {t("{}"), t("$.\"a\\\"b\""), i(1)}, "json {\"a\\\"b\":1}"},
      {F::JsonSet, {t("{}"), t("$.a\\b"), i(1)}, "json {\"a\\\\b\":1}"},
      {F::JsonInsert, {t("{\"a\":{\"x\":1}}"), t("$.a.y"), i(2)}, "json {\"a\":{\"x\":1,\"y\":2}}"},
      {F::JsonSet, {t("{}"), t("$.a"), t("bad")}, "json {\"a\":\"bad\"}"},
      {F::JsonSet, {t("{}"), t("$.a"), j("bad")}, "error ParseError: malformed JSON"},
      {F::JsonRemove, {t("[1,2,3]"), t("$[1]")}, "json [1,3]"},
      {F::JsonRemove, {t("{\"a\":1,\"b\":2}"), t("$.a")}, "json {\"b\":2}"},
      {F::JsonRemove, {t("{\"a\":1}"), t("$.x")}, "json {\"a\":1}"},
      {F::JsonRemove, {t("[1,2,3]"), t("$[0]"), t("$[0]")}, "json [3]"},
      {F::JsonRemove, {t("[1]"), t("$")}, "Null"},
      {F::JsonbRemove, {t("[1]"), t("$")}, "blob null"},
      {F::JsonRemove, {}, "Null"},
      {F::JsonPatch, {t("{\"a\":1,\"b\":2}"), t("{\"b\":null,\"c\":3}")}, "json {\"a\":1,\"c\":3}"},
      {F::JsonPatch, {t("{}"), b({0x00})}, "error Constraint: blob is not supported!"},
      {F::JsonPatch, {t("{\"a\":1}"), null()}, "Null"},
      {F::JsonbPatch, {t("{\"a\":1}"), t("{\"a\":[2]}")}, "blob {\"a\":[2]}"},
  });
}

// Every function that reads an argument refuses a call without it, before reading anything.
TEST(JsonFunctions, ArgumentCounts) {
  for (JsonFunc f : {F::Json, F::Jsonb, F::JsonArrayLength, F::JsonType, F::JsonErrorPosition, F::JsonValid,
                     F::JsonPretty, F::JsonQuote, F::JsonArrowExtract, F::JsonArrowShiftExtract, F::JsonPatch,
                     F::JsonbPatch}) {
    JsonCache cache;
    auto res = exec_json_function(f, {}, cache);
    // A fatal assertion, so that the error below is read only from a result that holds one.
    ASSERT_FALSE(res.ok()) << f.sql_name();
    // The message is built from sql_name, so the operators report themselves as ->() and ->>().
    EXPECT_EQ(res.error().message(), std::string("wrong number of arguments to function ") + f.sql_name() + "()");
  }
  // Too many arguments are treated differently by function: json_patch takes exactly two and
  // refuses a third, while json_type leaves a third one unread.
  run({
      {F::JsonArrowExtract, {t("[1]")}, "error ParseError: wrong number of arguments to function ->()"},
      {F::JsonPatch,
       {t("{}"), t("{}"), t("{}")},
       "error ParseError: wrong number of arguments to function json_patch()"},
      {F::JsonbSet, {}, "error Constraint: json_set() needs an odd number of arguments"},
      {F::JsonType, {t("[1]"), t("$[0]"), t("ignored")}, "json integer"},
  });
}

TEST(JsonFunctions, EditsNeverChangeTheCachedDocument) {
  // One cache for all three calls, unlike in run, because the test is about what one call leaves
  // behind for the next.
  JsonCache cache;
  const Value doc = t("{\"a\":[1]}");
  const std::vector<Value> set = {doc, t("$.a[#]"), i(2)};
  EXPECT_EQ(outcome(exec_json_function(F::JsonSet, set, cache)), "json {\"a\":[1,2]}");
  // The same call again must start from the original text. Had the first edit been written into
  // the cached document, this one would append to [1,2] and give [1,2,2].
  EXPECT_EQ(outcome(exec_json_function(F::JsonSet, set, cache)), "json {\"a\":[1,2]}");
  const std::vector<Value> extract = {doc, t("$.a")};
  // A reading function on the same text must see the unedited array as well.
  EXPECT_EQ(outcome(exec_json_function(F::JsonExtract, extract, cache)), "json [1]");
}

TEST(JsonAggregates, StepAndFinalize) {
  // An empty blob is the start state of a group; the first step has to set it up.
  Blob acc;
  // The last argument of json_group_step chooses the kind of group: false takes one value per row
  // for an array, true takes a label and a value for an object.
  for (const Value& v : {i(1), t("a"), null()})
    ASSERT_TRUE(json_group_step(acc, std::span<const Value>(&v, 1), false).ok());
  EXPECT_EQ(outcome(finalize_json_group(acc, false)), "json [1,\"a\",null]");
  // Here the flag chooses the output form instead: true gives JSONB, false gives JSON text.
  EXPECT_EQ(outcome(finalize_json_group(acc, true)), "blob [1,\"a\",null]");
  EXPECT_EQ(outcome(finalize_json_group(acc, false)), "json [1,\"a\",null]");  // the accumulator is kept

  // Twelve one-byte elements: the header grows to two bytes.
  Blob nulls;
  const Value n = null();
  for (int k = 0; k < 12; ++k) ASSERT_TRUE(json_group_step(nulls, std::span<const Value>(&n, 1), false).ok());
  auto bin = finalize_json_group(nulls, true);
  // The low half of 0xCB is the array type, and the high half, 12, says that the size follows in
  // one byte. That byte is 0x0C, the twelve payload bytes of twelve nulls. Eleven would still have
  // fitted in the first byte.
  EXPECT_EQ(bin->as_blob()[0], 0xCB);
  EXPECT_EQ(bin->as_blob()[1], 0x0C);

  Blob obj;
  // The label "a" comes twice on purpose: the group keeps both members in row order and does not
  // merge them. The last value is marked as JSON, so it goes in as an array and not as a quoted
  // string.
  const std::vector<std::vector<Value>> rows = {{t("a"), i(1)}, {t("b"), t("x")}, {t("a"), j("[2]")}};
  for (const auto& row : rows) ASSERT_TRUE(json_group_step(obj, row, true).ok());
  EXPECT_EQ(outcome(finalize_json_group(obj, false)), "json {\"a\":1,\"b\":\"x\",\"a\":[2]}");
  // A label that is not text is refused and leaves the accumulator as it was.
  const std::vector<Value> bad = {i(1), i(2)};
  EXPECT_EQ(json_group_step(obj, bad, true).error().message(), "json_group_object() labels must be TEXT");
  // The label is good and only the value fails to parse, so a step that had already added the
  // label must not leave it behind. The finalize after it checks both refused rows at once.
  const std::vector<Value> bad_value = {t("c"), j("{")};
  EXPECT_FALSE(json_group_step(obj, bad_value, true).ok());
  EXPECT_EQ(outcome(finalize_json_group(obj, false)), "json {\"a\":1,\"b\":\"x\",\"a\":[2]}");
  // Damaged accumulator bytes have to come out as an error, not as text.
  EXPECT_EQ(outcome(finalize_json_group(Blob{0xFD}, false)), "error ParseError: malformed JSON");
}

}  // namespace
}  // namespace quorl::core
