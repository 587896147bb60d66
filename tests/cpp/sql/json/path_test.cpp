/*
 * Checks how path text and SQL argument values turn into a list of path elements, by rendering the
 * elements back to a string and comparing. Path text goes straight to parse_json_path; argument
 * values go through path_from_value, whose strict flag decides whether a bare key or a number is
 * accepted. The last test checks that a key made from a number survives moves and copies of its
 * path.
 */
#include "sql/core/json/path.hpp"

#include <gtest/gtest.h>

namespace quorl::core {
namespace {

// A compact rendering of a path: $ for the root, .key or ."key" for keys, [n] / [#] for positions.
std::string render(const JsonPath& p) {
  std::string out;
  for (const PathElement& e : p.elements) {
    switch (e.kind) {
      case PathElement::Kind::Root: out += "$"; break;
      case PathElement::Kind::Key:
        out += e.quoted ? ".\"" + std::string(e.key) + "\"" : "." + std::string(e.key);
        break;
      case PathElement::Kind::ArrayPosition:
        // An empty position is the end of the array. Offsets from the end are stored negative, so
        // [#-1] renders as [-1], which is not itself valid path text.
        out += e.position ? "[" + std::to_string(*e.position) + "]" : "[#]";
        break;
    }
  }
  return out;
}

TEST(JsonPathText, Reads) {
  struct Case { const char* text; const char* rendered; };
  const Case cases[] = {
      {"$", "$"},
      {"$.a.b[2]", "$.a.b[2]"},
      {"$[#]", "$[#]"},
      {"$[#-1]", "$[-1]"},
      {"$[#-12]", "$[-12]"},
      {"$[#-0]", "$[#]"},
      {"$[#-00]", "$[#]"},
      {"$[#-05]", "$[-5]"},
      {"$.\"a.b\"", "$.\"a.b\""},
      {"$.\"\"", "$.\"\""},
      {"$.\"a\\\"b\".c", "$.\"a\\\"b\".c"},
      {"$.a b", "$.a b"},
      {"$.a]b", "$.a]b"},
      {"$[0][1].x[#-2]", "$[0][1].x[-2]"},
      // Positions never wrap: beyond 64 bits they saturate and name no element.
      {"$[4294967296]", "$[4294967296]"},
      {"$[2147483648]", "$[2147483648]"},
      {"$[99999999999999999999999]", "$[9223372036854775807]"},
  };
  for (const Case& c : cases) {
    auto p = parse_json_path(c.text);
    ASSERT_TRUE(p.ok()) << c.text;
    EXPECT_EQ(render(*p), c.rendered) << c.text;
  }
}

TEST(JsonPathText, Faults) {
  for (const char* text : {"", " $", "$x", "$.", "$.a.", "$..", "$.[0]", "$[", "$[1", "$[]", "$[-1]", "$[#-]", "$[#x]",
                           "$[1]x", "$.\"a\"x", "$.\"open", "$.a\"b\".c", "a"}) {
    auto p = parse_json_path(text);
    ASSERT_FALSE(p.ok()) << text;
    EXPECT_EQ(p.error().kind(), EngineError::Kind::ParseError);
    EXPECT_EQ(p.error().message(), std::string("Bad json path: ") + text);
  }
}

TEST(JsonPathArgument, StrictAndLenient) {
  struct Case { Value arg; bool strict; const char* rendered; };
  // Lenient text without a leading $ is one whole key, even when empty. Integers become positions
  // and reals become keys: 1.5 is the single key "1.5", not two steps.
  const Case cases[] = {
      {Value::text("$.a"), true, "$.a"},
      {Value::text("$.a"), false, "$.a"},
      {Value::text("a"), false, "$.a"},
      {Value::text(""), false, "$."},
      {Value::integer(2), false, "$[2]"},
      {Value::integer(-1), false, "$[-1]"},
      {Value::integer(4294967296), false, "$[4294967296]"},
      {Value::real(1.5), false, "$.1.5"},
      {Value::real(2.0), false, "$.2"},
      {Value::real(1e21), false, "$.1000000000000000000000"},
  };
  for (const Case& c : cases) {
    auto p = path_from_value(c.arg, c.strict);
    ASSERT_TRUE(p.ok() && p->has_value()) << c.rendered;
    EXPECT_EQ(render(**p), c.rendered);
  }
  // NULL is no error in either mode: the result is ok but holds no path, so callers must test both
  // before dereferencing.
  EXPECT_FALSE(path_from_value(Value::null(), true)->has_value());
  EXPECT_FALSE(path_from_value(Value::null(), false)->has_value());
  EXPECT_EQ(path_from_value(Value::text("a"), true).error().message(), "Bad json path: a");

  struct Fault { Value arg; bool strict; const char* message; };
  const Fault faults[] = {
      {Value::integer(5), true, "JSON path error near: \"5\""},
      {Value::real(1.5), true, "JSON path error near: \"1.5\""},
      {Value::blob({'a', '"'}), false, "JSON path error near: \"a\\\"\""},
  };
  for (const Fault& f : faults) {
    auto p = path_from_value(f.arg, f.strict);
    ASSERT_FALSE(p.ok()) << f.message;
    EXPECT_EQ(p.error().kind(), EngineError::Kind::Constraint);
    EXPECT_EQ(p.error().message(), f.message);
  }
}

TEST(JsonPathArgument, NumberKeyOutlivesMoves) {
  // This key has no caller text behind it, so it must stay readable through the move, the copies
  // and each relocation of the growing vector.
  auto p = path_from_value(Value::real(0.0000001), false);
  JsonPath moved = std::move(**p);
  std::vector<JsonPath> many;
  for (int i = 0; i < 8; ++i) many.push_back(moved);
  EXPECT_EQ(many.back().elements[1].key, "0.0000001");
}

}  // namespace
}  // namespace quorl::core
