/*
 * Checks the parser that turns JSON and JSON5 text into JSONB. It mostly keeps scalars as they
 * were written and records in the element type how the payload has to be read, so the tests
 * compare types and raw payload bytes and not decoded values. Containers are compared byte by byte
 * because their headers carry exact payload sizes. Faults are checked by message and by zero-based
 * byte offset, and nesting has a fixed limit.
 */
#include "sql/core/json/jsonb/parser.hpp"

#include "json_test_util.hpp"

namespace quorl::core {
namespace {

using json_test::bytes;

JsonbValue parse_one(std::string_view text) {
  JsonbValue out;
  auto r = parse_json_text_to_jsonb(out, text, 0, 0);
  EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().message);
  return out;
}

// The root element's type and payload.
std::pair<JsonbElementType, std::string> root_of(const JsonbValue& b) {
  auto h = read_jsonb_header(b, 0);
  EXPECT_TRUE(h.ok());
  // The payload starts after header_len bytes, not after one: longer payloads have wider headers.
  return {h->element_type, std::string(b.begin() + h->header_len, b.begin() + h->header_len + h->payload_size)};
}

TEST(JsonParser, ScalarsKeepTheirWrittenForm) {
  using T = JsonbElementType;
  struct Case { const char* text; T type; const char* payload; };
  // Digits are not converted: 0x1F stays hexadecimal as Int5, and only a leading plus is dropped.
  // Infinity is stored as 9e999 and NaN as null. Strings keep their escapes unexpanded: Text has
  // none, TextJ has those of standard JSON, and Text5 marks content that needs JSON5 rules, such
  // as \x41 or a raw tab.
  const Case cases[] = {
      {"0", T::Int, "0"},
      {"-12", T::Int, "-12"},
      {"+5", T::Int5, "5"},
      {"0x1F", T::Int5, "0x1F"},
      {"-0x1f", T::Int5, "-0x1f"},
      {"+0X10", T::Int5, "0X10"},
      {"0.5", T::Float, "0.5"},
      {"1e5", T::Float, "1e5"},
      {"-1.5E-3", T::Float, "-1.5E-3"},
      {".5", T::Float5, ".5"},
      {"5.", T::Float5, "5."},
      {"5.e3", T::Float5, "5.e3"},
      {"+1.5", T::Float5, "1.5"},
      {"Infinity", T::Float5, "9e999"},
      {"iNfInItY", T::Float5, "9e999"},
      {"-Infinity", T::Float5, "-9e999"},
      {"null", T::Null, ""},
      {"NaN", T::Null, ""},
      {"nan", T::Null, ""},
      {"true", T::True, ""},
      {"false", T::False, ""},
      {"\"abc\"", T::Text, "abc"},
      {"'a \"q\"'", T::Text5, "a \"q\""},
      {"\"a\\nb\"", T::TextJ, "a\\nb"},
      {"\"\\u00e9\"", T::TextJ, "\\u00e9"},
      {"'it\\'s'", T::Text5, "it\\'s"},
      {"'\\'x\\n'", T::Text5, "\\'x\\n"},
      {"\"\\x41\\0\\v\"", T::Text5, "\\x41\\0\\v"},
      {"\"tab\there\"", T::Text5, "tab\there"},
      {"/* c */ 1 // tail", T::Int, "1"},
  };
  for (const Case& c : cases) {
    auto [type, payload] = root_of(parse_one(c.text));
    EXPECT_EQ(type, c.type) << c.text;
    EXPECT_EQ(payload, c.payload) << c.text;
  }
}

TEST(JsonParser, Containers) {
  // [1,[2,[3]]]: three nested arrays with exact sizes.
  EXPECT_EQ(parse_one("[1,[2,[3]]]"), bytes({0x8B, 0x13, '1', 0x5B, 0x13, '2', 0x2B, 0x13, '3'}));
  EXPECT_EQ(parse_one("{a:1}"), bytes({0x4C, 0x17, 'a', 0x13, '1'}));
  EXPECT_EQ(parse_one("{'a b' : 1 , }"), bytes({0x6C, 0x37, 'a', ' ', 'b', 0x13, '1'}));
  EXPECT_EQ(parse_one("[1,2,]"), bytes({0x4B, 0x13, '1', 0x13, '2'}));
  EXPECT_EQ(parse_one("[ ]"), bytes({0x0B}));
  EXPECT_EQ(parse_one("{}"), bytes({0x0C}));
  // Strings of 11 and 12 plain bytes straddle the one-byte header.
  EXPECT_EQ(parse_one("\"abcdefghijk\"")[0], 0xB7);
  const JsonbValue twelve = parse_one("\"abcdefghijkl\"");
  // From 12 bytes on, the high half of the first byte no longer gives the size; it says that the
  // next byte does.
  EXPECT_EQ(twelve[0], 0xC7);
  EXPECT_EQ(twelve[1], 0x0C);
}

TEST(JsonParser, Faults) {
  struct Case { const char* text; const char* message; std::size_t position; };
  // Messages are compared letter for letter, so changing one in the parser means changing it here.
  // Offsets point where parsing stopped, or at the start of a bad word, as with "tru" at 0. In the
  // row with the key "a\" the escaped quote does not close the string, so the fault is at the end
  // of the text, offset 8.
  const Case cases[] = {
      {"", "Unexpected end of input", 0},
      {"[1 2]", "Expected , or ]", 3},
      {"[1,,2]", "Two commas in a row", 3},
      {"[,1]", "Unexpected character", 1},
      {"{\"a\" 1}", "Expected : after object key", 5},
      {"{\"a\":1 \"b\":2}", "Should be , or }}", 7},
      {"{\"a\":1,,}", "Two commas in a row", 7},
      {"{a-b:1}", "Expected : after object key", 2},
      {"{\"a\\\":1}", "Unexpected end of input", 8},
      {"0x", "Invalid hex digit", 2},
      {"012", "Leading zero is not allowed", 1},
      {"-", "Not a digigt", 1},
      {"+", "Not a digigt", 1},
      {"-.", "Not a digigt", 2},
      {"1e", "Invalid number", 2},
      {"1e+", "Invalid number", 3},
      {"Infin", "incomplete infinity", 0},
      {"Infinite", "Invalid number", 0},
      {"Null", "Expected null or nan", 0},
      {"nul", "Unexpected end of input", 0},
      {"True", "Unexpected character", 0},
      {"tru", "Expected true", 0},
      {"\"a\\qb\"", "Invalid escape sequence", 4},
      {"\"\\u12\"", "Incomplete unicode escape sequence", 3},
      {"\"\\u12g4\"", "Invalid unicode escape sequence", 3},
      {"\"\\x4\"", "Invalid hex escape sequence", 3},
      {"\"\\x4", "Incopmlete hex escape sequence", 3},
      {"\"abc", "Unexpected end of input", 4},
      {"\"abc\\", "Unexpected end of input", 5},
      {"[1 /* ] */", "Unexpected end of input", 10},
  };
  for (const Case& c : cases) {
    // A new buffer for each case, so that nothing from one failed parse reaches the next.
    JsonbValue out;
    auto r = parse_json_text_to_jsonb(out, c.text, 0, 0);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
    EXPECT_EQ(r.error().position, c.position) << c.text;
  }
}

TEST(JsonParser, NestingIsBounded) {
  const auto nested = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_EQ(root_of(parse_one(nested(500))).first, JsonbElementType::Array);
  JsonbValue out;
  auto r = parse_json_text_to_jsonb(out, nested(501), 0, 0);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Too deep");
  // The bracket that goes too deep is the 501st, at offset 500; the position reported is the one
  // just after it.
  EXPECT_EQ(r.error().position, 501u);
  // Far deeper input is refused the same way, without deep recursion.
  EXPECT_FALSE(parse_json_text_to_jsonb(out, std::string(200000, '['), 0, 0).ok());
}

TEST(JsonParser, WhitespaceAndComments) {
  struct Case { const char* text; std::size_t end; };
  // The result is the offset of the first character not skipped. An unclosed block comment runs to
  // the end of the text, 15 here, without an error of its own. A slash that opens no comment and a
  // form feed are not skipped, so both give 0.
  for (const Case c : {Case{" \t\r\n1", 4}, {"/**/1", 4}, {"// x\n1", 5}, {"/* never closed", 15}, {"// to end", 9},
                       {"/x", 0}, {"\f1", 0}}) {
    EXPECT_EQ(skip_json5_whitespace(c.text, 0), c.end) << c.text;
  }
}

}  // namespace
}  // namespace quorl::core
