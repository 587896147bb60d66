// BLOB arguments of the JSON functions are JSONB: a blob that is not exactly one whole JSONB element is
// "malformed JSON" in every function that takes a JSON document or value, never read as what its first
// bytes would make of it (a leading 0x00 is a JSON null only when nothing follows it). The blobs are
// written out here byte by byte from the JSONB layout: a header byte (size in the high nibble, type in the
// low one: 0 null, 1 true, 3 integer, 5 real, 7 text, 11 array, 12 object) and the payload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../api/api_fixture.hpp"

namespace quorl {
namespace {

// Every call that reads a JSON argument; %s stands for the blob.
const char* const kCalls[] = {
    "json(%s)",
    "json_pretty(%s)",
    "jsonb(%s)",
    "json_extract(%s, '$')",
    "jsonb_extract(%s, '$[0]')",
    "%s -> '$'",
    "%s ->> '$'",
    "json_type(%s)",
    "json_type(%s, '$.a')",
    "json_array_length(%s)",
    "json_array_length(%s, '$')",
    "json_set(%s, '$.a', 1)",
    "jsonb_set(%s, '$.a', 1)",
    "json_insert(%s, '$[0]', 1)",
    "jsonb_insert(%s, '$[0]', 1)",
    "json_replace(%s, '$', 1)",
    "jsonb_replace(%s, '$', 1)",
    "json_remove(%s, '$.a')",
    "jsonb_remove(%s, '$[0]')",
    "json_set('{}', '$.a', %s)",
    "json_insert('[]', '$[#]', %s)",
    "json_replace('[0]', '$[0]', %s)",
    "json_object('a', %s)",
    "jsonb_object('a', %s)",
    "(SELECT json_group_array(%s))",
    "(SELECT json_group_object('k', %s))",
};

std::string call(const char* pattern, const std::string& blob) {
  std::string out = pattern;
  out.replace(out.find("%s"), 2, blob);
  return out;
}

TEST(JsonBlobArguments, ABlobThatIsNotJsonbIsMalformedInEveryFunction) {
  auto c = testing::memory_connection();
  const char* const malformed[] = {
      "x''",              // no element
      "x'00ab'",          // a null, then a byte more
      "x'0c0c'",          // an object, then another
      "x'1001'",          // true with a payload byte
      "x'13'",            // an integer whose digit is missing
      "x'137a'",          // an integer whose text is 'z'
      "x'1b0d'",          // an array holding an element of type 13
      "x'2b0013'",        // an array whose second element runs past it
      "x'2c0000'",        // an object whose key is a null
      "x'1c07'",          // an object holding a key and no value
      "x'17ff'",          // text that is not UTF-8
      "x'3b0c7b7d'",      // an array holding {} and the bytes of '{}'
      "x'4430787a7a'",    // a JSON5 integer 0x whose digits are not hexadecimal
      "x'285c71'",        // JSON-escaped text holding \q, which is no JSON escape
  };
  for (const char* blob : malformed) {
    for (const char* pattern : kCalls) {
      const std::string sql = "SELECT " + call(pattern, blob);
      EXPECT_EQ(testing::query_text(*c, sql), "error: Parse error: malformed JSON") << sql;
    }
    EXPECT_EQ(testing::query_text(*c, std::string("SELECT json_valid(") + blob + ")"), "0") << blob;
  }
}

TEST(JsonBlobArguments, WholeJsonbIsRead) {
  auto c = testing::memory_connection();
  struct Case {
    const char* sql;
    const char* want;
  };
  const Case cases[] = {
      {"SELECT json(x'00'), json(x'2b1331'), json(x'4c17611331')", "null|[1]|{\"a\":1}"},
      {"SELECT json_extract(x'4c17611331', '$.a'), x'4c17611331' ->> 'a', json_type(x'2b1331')", "1|1|array"},
      {"SELECT json_set(x'4c17611331', '$.b', x'2b1331'), json_array_length(x'4b13311332')", "{\"a\":1,\"b\":[1]}|2"},
      {"SELECT json_valid(x'4b13311332'), json_valid(x'0b'), hex(jsonb(x'0c'))", "1|1|0C"},
      // An array holding a real written 1, a real written 1.5, a text "ab" whose bytes need no escaping.
      {"SELECT json(x'2b1531'), json(x'35312e35'), json(x'276162')", "[1]|1.5|\"ab\""},
      // Headers of a larger size class than the payload needs: a size byte (class 12), two (13), four (14).
      {"SELECT json(x'c70161'), json(x'd7000161'), json(x'e70000000161'), json(x'cb021331')",
       "\"a\"|\"a\"|\"a\"|[1]"},
      // The JSON5 kinds are whole elements too, written back as JSON: the integer 0x1f (type 4), the real
      // .5 (type 6), text holding the escape \n as written (type 8), a raw double quote and a raw backslash
      // (type 10), the escape \x41 (type 9), an object whose key is raw text (type 10).
      {"SELECT json(x'4430783166'), json(x'262e35'), json(x'38615c6e'), json(x'1a22'), json(x'2a5c7a')",
       "31|0.5|\"a\\n\"|\"\\\"\"|\"\\\\z\""},
      {"SELECT json(x'495c783431'), json(x'4c1a6b1331'), json_type(x'4430783166'), json_type(x'262e35')",
       "\"\\u0041\"|{\"k\":1}|integer|real"},
  };
  for (const Case& k : cases) EXPECT_EQ(testing::query_text(*c, k.sql), k.want) << k.sql;
}

// The header of an array of `size` payload bytes, the smallest of the layout: the size in the high nibble
// below 12, else 0xCB and one size byte, 0xDB and two, 0xEB and four (big-endian).
std::string array_header(std::size_t size) {
  if (size < 12) return std::string(1, static_cast<char>(size << 4 | 0x0b));
  const int width = size < 256 ? 1 : size < 65536 ? 2 : 4;
  std::string header(1, static_cast<char>(width == 1 ? 0xcb : width == 2 ? 0xdb : 0xeb));
  for (int i = width - 1; i >= 0; --i) header += static_cast<char>((size >> (8 * i)) & 0xff);
  return header;
}

// `depth` arrays nested one in another, the innermost empty, as the hex of a blob literal: the payload
// sizes from the innermost out, then the headers from the outermost in.
std::string nested_arrays_hex(std::size_t depth) {
  std::vector<std::size_t> payload(depth, 0);
  for (std::size_t k = 1; k < depth; ++k) payload[k] = payload[k - 1] + array_header(payload[k - 1]).size();
  static const char digits[] = "0123456789abcdef";
  std::string hex = "x'";
  for (std::size_t k = depth; k-- > 0;) {
    for (unsigned char b : array_header(payload[k])) {
      hex += digits[b >> 4];
      hex += digits[b & 15];
    }
  }
  return hex + "'";
}

TEST(JsonBlobArguments, DeepNestingIsRefusedNotFollowed) {
  auto c = testing::memory_connection();
  // 500 levels, the deepest the JSON text reader makes, read back to the same text.
  const std::string text = std::string(500, '[') + std::string(500, ']');
  EXPECT_EQ(testing::query_text(*c, "SELECT json(" + nested_arrays_hex(500) + ")"), text);
  EXPECT_EQ(testing::query_text(*c, "SELECT json_array_length(" + nested_arrays_hex(500) + ", '$[0][0]')"), "1");
  // 100000 levels: malformed, never a descent that exhausts the stack.
  const std::string deep = nested_arrays_hex(100000);
  EXPECT_EQ(testing::query_text(*c, "SELECT json(" + deep + ")"), "error: Parse error: malformed JSON");
  EXPECT_EQ(testing::query_text(*c, "SELECT json_extract(" + deep + ", '$[0]')"), "error: Parse error: malformed JSON");
  EXPECT_EQ(testing::query_text(*c, "SELECT json_valid(" + deep + ")"), "0");
}

}  // namespace
}  // namespace quorl
