#include "sql/core/json/jsonb/writer.hpp"

#include "json_test_util.hpp"

namespace quorl::core {
namespace {

using json_test::bytes;
using json_test::jsonb;
using json_test::text_of;

TEST(JsonWriter, Json5FormsBecomeJson) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"0x1F", "31"},
      {"-0x10", "-16"},
      {"0xFFFFFFFFFFFFFFFF", "18446744073709551615"},
      {"0x10000000000000000", "9.0e999"},
      {"-0x10000000000000000", "-9.0e999"},
      {"+5", "5"},
      {".5", "0.5"},
      {"-.5", "-0.5"},
      {"5.", "5.0"},
      {"5.e3", "5.0e3"},
      {"+1.5", "1.5"},
      {"Infinity", "9e999"},
      {"-Infinity", "-9e999"},
      {"'\\''", "\"'\""},
      {"'\\x41'", "\"\\u0041\""},
      {"'\\0\\v'", "\"\\u0000\\u000b\""},
      {"'a\\\nb'", "\"ab\""},
      {"\"tab\there\"", "\"tab\\there\""},
      {"\"\x01\"", "\"\\u0001\""},
      {"'say \"hi\"'", "\"say \\\"hi\\\"\""},
      {"\"\xC3\xA9\"", "\"\xC3\xA9\""},
      {"\"a\\u00e9\\n\"", "\"a\\u00e9\\n\""},
      {"{a:1, 'b':[true,false,null],}", "{\"a\":1,\"b\":[true,false,null]}"},
      {"[1, {\"a\" : null}]", "[1,{\"a\":null}]"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(jsonb(c.in)), c.out) << c.in;
}

TEST(JsonWriter, RawAndForeignStringsAreEscaped) {
  // TextRaw holding a double quote, a backslash and a control character.
  EXPECT_EQ(text_of(bytes({0x4A, '"', '\\', 0x1F, 'x'})), "\"\\\"\\\\\\u001fx\"");
  // A Text payload from outside that should not have needed escaping is escaped rather than copied.
  EXPECT_EQ(text_of(bytes({0x27, 'a', '"'})), "\"a\\\"\"");
}

TEST(JsonWriter, Pretty) {
  EXPECT_EQ(*jsonb_to_json_pretty(jsonb("[1,{\"a\":null}]")), "[\n    1,\n    {\n        \"a\": null\n    }\n]");
  EXPECT_EQ(*jsonb_to_json_pretty(jsonb("[]")), "[\n]");
  EXPECT_EQ(*jsonb_to_json_pretty(jsonb("[[]]")), "[\n    [\n    ]\n]");
  EXPECT_EQ(*jsonb_to_json_pretty(jsonb("{}"), ".."), "{\n}");
  EXPECT_EQ(*jsonb_to_json_pretty(jsonb("[1]"), ".."), "[\n..1\n]");
}

// A fault anywhere fails the whole text: no partial output passes for a result.
TEST(JsonWriter, FaultsFailTheWholeText) {
  struct Case { JsonbValue b; const char* message; };
  std::vector<Case> cases = {
      {bytes({0x2C, 0x13, '1'}), "malformed JSON"},                 // object key that is a number
      {bytes({0x2C, 0x17, 'a'}), "malformed JSON"},                 // key without its value
      {bytes({0x2B, 0x23, '1', '2'}), "malformed JSON"},            // child runs past its array
      {bytes({0x2B, 0x13}), "malformed JSON"},                      // payload past the buffer
      {bytes({0x33, '1', ',', '2'}), "Failed to parse integer"},   // an Int that is not an integer
      {bytes({0x23, '0', '1'}), "Failed to parse integer"},
      {bytes({0x35, '1', '.', '.'}), "Failed to parse integer"},
      {bytes({0x44, '0', 'x', '1', 'g'}), "Failed to parse hex digit: g"},
      {bytes({0x16, '5'}), "Integer is less then 2 chars: 5"},
      {bytes({0x26, '#', '1'}), "Unable to serialize float5: #1"},
      {bytes({0x28, '\\', 'q'}), "malformed JSON"},                 // TextJ with no valid escape
      {bytes({0x19, '\\'}), "malformed JSON"},                      // Text5 ending in a backslash
      {bytes({0x27, 0xFF, 'a'}), "Failed to serialize string!"},   // not UTF-8
  };
  for (const Case& c : cases) {
    auto r = jsonb_to_json_text(c.b);
    ASSERT_FALSE(r.ok()) << c.message;
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(JsonWriter, DeepJsonbFromOutsideFailsClearly) {
  // 100000 nested arrays, each the only child of its parent, built without the parser: the payload
  // sizes from the innermost out, then the headers from the outermost in.
  const std::size_t depth = 100000;
  std::vector<std::uint64_t> payload(depth, 0);
  for (std::size_t k = 1; k < depth; ++k) {
    payload[k] = payload[k - 1] + write_jsonb_header(payload[k - 1], JsonbElementType::Array)->len;
  }
  JsonbValue inner;
  for (std::size_t k = depth; k-- > 0;) {
    auto h = write_jsonb_header(payload[k], JsonbElementType::Array);
    inner.insert(inner.end(), h->bytes.begin(), h->bytes.begin() + h->len);
  }
  ASSERT_EQ(*check_jsonb_root(inner), JsonbElementType::Array);
  auto r = jsonb_to_json_text(inner);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "JSON nested more than 1000 levels deep");
  // The deepest JSON text the parser accepts is still written.
  EXPECT_TRUE(jsonb_to_json_text(jsonb(std::string(500, '[') + std::string(500, ']'))).ok());
}

// The text a writer may build is bounded: at the limit it is written, one byte less fails with "string or
// blob too big" (as a run-time error), whatever makes the text long.
TEST(JsonWriter, TextStopsAtTheLimit) {
  // n arrays nested one in the other, indented by s bytes per level: every level but the innermost
  // writes "[\n", its child's indent s(d + 1), "\n", its own indent s d and "]"; the innermost, empty,
  // writes "[\n", s (n - 1) and "]". In all 4 (n - 1) + 3 + s n (n - 1) bytes, a quadratic growth that
  // lets a small document ask for any amount of memory.
  const std::size_t n = 30, s = 1000;
  const JsonbValue nested = jsonb(std::string(n, '[') + std::string(n, ']'));
  const std::string indent(s, ' ');
  const std::size_t pretty = 4 * (n - 1) + 3 + s * n * (n - 1);
  auto whole = jsonb_to_json_pretty(nested, indent, pretty);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole->size(), pretty);
  // A string of quotes doubles in length when escaped; the quotes around it add two bytes.
  auto quotes = jsonb_from_value(Value::text(std::string(200000, '"')), TextConversion::Quote);
  ASSERT_TRUE(quotes.ok());
  const std::size_t escaped = 2 * 200000 + 2;
  ASSERT_TRUE(jsonb_to_json_text(*quotes, escaped).ok());
  // A long number copied as it is (JSONB from outside may carry any length).
  const JsonbValue number = jsonb(std::string(5000, '7'));
  struct Case {
    const char* what;
    EngineResult<std::string> text;
  };
  Case cases[] = {
      {"indented", jsonb_to_json_pretty(nested, indent, pretty - 1)},
      {"indented, limit far below", jsonb_to_json_pretty(nested, indent, s)},
      {"escaped", jsonb_to_json_text(*quotes, escaped - 1)},
      {"escaped, limit far below", jsonb_to_json_text(*quotes, 10)},
      {"number", jsonb_to_json_text(number, 4999)},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.text.ok()) << c.what;
    EXPECT_EQ(c.text.error().to_string(), "Runtime error: string or blob too big") << c.what;
  }
  EXPECT_TRUE(jsonb_to_json_text(number, 5000).ok());
}

}  // namespace
}  // namespace quorl::core
