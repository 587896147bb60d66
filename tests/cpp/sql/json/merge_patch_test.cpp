/*
 * Applies JSON merge patches to JSONB documents in place and compares the result as JSON text.
 * Documents and patches are written as JSON5 to keep the table short, and damaged patches are
 * given as raw bytes.
 */
#include "sql/core/json/jsonb/merge_patch.hpp"

#include "json_test_util.hpp"

namespace quorl::core {
namespace {

using json_test::bytes;
using json_test::jsonb;
using json_test::text_of;

TEST(JsonMergePatch, Rfc7396) {
  struct Case { const char* target; const char* patch; const char* want; };
  const Case cases[] = {
      {"{a:1,b:2}", "{b:null,c:3}", "{\"a\":1,\"c\":3}"},
      {"{a:1}", "[1,2]", "[1,2]"},
      {"{a:1}", "null", "null"},
      {"{a:{x:1,y:2}}", "{a:{y:null,z:3}}", "{\"a\":{\"x\":1,\"z\":3}}"},
      {"{a:1}", "{a:{b:null,c:{d:null,e:1}}}", "{\"a\":{\"c\":{\"e\":1}}}"},
      {"1", "{a:2}", "{\"a\":2}"},
      {"{a:1}", "{b:{}}", "{\"a\":1,\"b\":{}}"},
      {"{a:1}", "{a:2,a:3}", "{\"a\":3}"},
      {"{a:[1,2]}", "{a:[3]}", "{\"a\":[3]}"},
      {"{\"a\\u0062\":1}", "{ab:2}", "{\"a\\u0062\":2}"},
      {"{a:1}", "{\"x\\\"y\":1}", "{\"a\":1,\"x\\\"y\":1}"},
      // RFC 7396 appendix A examples.
      {"{\"a\":\"b\"}", "{\"a\":\"c\"}", "{\"a\":\"c\"}"},
      {"{\"a\":[{\"b\":\"c\"}]}", "{\"a\":[1]}", "{\"a\":[1]}"},
      {"[1,2]", "{\"a\":\"b\",\"c\":null}", "{\"a\":\"b\"}"},
      {"{\"e\":null}", "{\"a\":1}", "{\"e\":null,\"a\":1}"},
      {"{}", "{\"a\":{\"bb\":{\"ccc\":null}}}", "{\"a\":{\"bb\":{}}}"},
  };
  for (const Case& c : cases) {
    JsonbValue target = jsonb(c.target);
    ASSERT_TRUE(jsonb_merge_patch(target, jsonb(c.patch)).ok()) << c.target << " + " << c.patch;
    EXPECT_EQ(text_of(target), c.want) << c.target << " + " << c.patch;
  }
}

TEST(JsonMergePatch, Faults) {
  JsonbValue target = jsonb("{}");
  EXPECT_EQ(jsonb_merge_patch(target, bytes({0x4C, 0x13, '1', 0x13, '2'})).error().message(), "Invalid key type");
  // The object has three payload bytes: the key takes two, leaving one for a value whose header
  // claims two more.
  EXPECT_EQ(jsonb_merge_patch(target, bytes({0x3C, 0x17, 'a', 0x23, '1'})).error().message(), "malformed JSON");
  EXPECT_EQ(jsonb_merge_patch(target, bytes({0xFC})).error().message(), "Invalid JSONB header size marker: 15");
}

}  // namespace
}  // namespace quorl::core
