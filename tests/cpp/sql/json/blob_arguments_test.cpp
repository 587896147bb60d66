// BLOB arguments of the JSON functions are JSONB: a blob that is not exactly one whole JSONB element is
// "malformed JSON" in every function that takes a JSON document or value, never read as what its first
// bytes would make of it (a leading 0x00 is a JSON null only when nothing follows it). The blobs are
// written out here byte by byte from the JSONB layout: a header byte (size in the high nibble, type in the
// low one: 0 null, 1 true, 3 integer, 5 real, 7 text, 11 array, 12 object) and the payload.
#include <gtest/gtest.h>

#include <string>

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
  };
  for (const Case& k : cases) EXPECT_EQ(testing::query_text(*c, k.sql), k.want) << k.sql;
}

}  // namespace
}  // namespace quorl
