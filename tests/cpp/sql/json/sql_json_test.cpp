// The JSON functions as SQL sees them: through the parser, the Function instruction and the aggregate
// instructions, on a connection.
#include <gtest/gtest.h>

#include "../api/api_fixture.hpp"

namespace quorl {
namespace {


TEST(SqlJson, FunctionsAndOperators) {
  auto c = testing::memory_connection();
  struct Case { const char* sql; const char* want; };
  const Case cases[] = {
      {"SELECT json_extract('{\"a\":[1,2]}', '$.a[1]')", "2"},
      {"SELECT '{\"a\":\"x\"}' -> '$.a', '{\"a\":\"x\"}' ->> 'a', '[5,6]' -> 1", "\"x\"|x|6"},
      {"SELECT json_object('a', 1, 'b', json('[1]'), 'c', json_array(1, 'two'))",
       "{\"a\":1,\"b\":[1],\"c\":[1,\"two\"]}"},
      // An extracted string is plain text: placed into another document it stays a string.
      {"SELECT json_array(json_extract('{\"s\":\"x\\ny\"}', '$.s'))", "[\"x\\ny\"]"},
      {"SELECT json_set('{}', '$.a', json_extract('{\"b\":[1]}', '$.b'))", "{\"a\":[1]}"},
      {"SELECT json_insert('{\"a\":{\"x\":1}}', '$.a.y', 2), json_remove('[1,2,3]', '$[0]')",
       "{\"a\":{\"x\":1,\"y\":2}}|[2,3]"},
      {"SELECT json_patch('{\"a\":1,\"b\":2}', '{\"b\":null}'), json_type('[1]', '$[0]')", "{\"a\":1}|integer"},
      {"SELECT json_valid('[1 2]'), json_error_position('[1 2]'), json_quote('a\"b')", "0|4|\"a\\\"b\""},
      {"SELECT hex(jsonb('[1]')), json(jsonb('{\"k\":true}'))", "2B1331|{\"k\":true}"},
      {"SELECT json('[1 2]')", "error: Parse error: malformed JSON"},
      {"SELECT json_object(1, 2)", "error: Runtime error: json_object() labels must be TEXT"},
      {"SELECT json_set('{}', '$.a')", "error: Runtime error: json_set() needs an odd number of arguments"},
  };
  for (const Case& k : cases) EXPECT_EQ(testing::query_text(*c, k.sql), k.want) << k.sql;
}

TEST(SqlJson, OverRowsAndGroups) {
  auto c = testing::memory_connection();
  const char* rows =
      "(SELECT 1 AS g, 'a' AS k, '{\"v\":1}' AS doc UNION ALL SELECT 1, 'b', '{\"v\":[2]}' "
      "UNION ALL SELECT 2, 'c', '{\"v\":\"s\"}')";
  struct Case { std::string sql; const char* want; };
  const Case cases[] = {
      {std::string("SELECT json_extract(doc, '$.v') FROM ") + rows, "1\n[2]\ns"},
      {std::string("SELECT g, json_group_array(doc ->> '$.v') FROM ") + rows + " GROUP BY g", "1|[1,[2]]\n2|[\"s\"]"},
      {std::string("SELECT json_group_object(k, json(doc)) FROM ") + rows,
       "{\"a\":{\"v\":1},\"b\":{\"v\":[2]},\"c\":{\"v\":\"s\"}}"},
      {std::string("SELECT hex(jsonb_group_array(g)) FROM ") + rows, "6B133113311332"},
      {std::string("SELECT json_group_array(g) FROM ") + rows + " WHERE g > 5", ""},
  };
  for (const Case& k : cases) EXPECT_EQ(testing::query_text(*c, k.sql), k.want) << k.sql;
}

// An infinite real is the JSON number 9e999 (or -9e999) wherever JSON text is written: a document built
// from values, a value set into one, json() and json_quote() of it, JSONB and back, the aggregates; and
// that number reads back as the same infinity.
TEST(SqlJson, InfiniteRealsAreJsonNumbersThatReadBackInfinite) {
  auto c = testing::memory_connection();
  struct Case { const char* sql; const char* want; };
  const Case cases[] = {
      {"SELECT json_array(1e999, -1e999, 1.5), json_object('a', 1e999, 'b', -1e999)",
       "[9e999,-9e999,1.5]|{\"a\":9e999,\"b\":-9e999}"},
      {"SELECT json_quote(1e999), json_quote(-1e999), typeof(json_quote(1e999)), json(1e999), json(-1e999)",
       "9e999|-9e999|text|9e999|-9e999"},
      {"SELECT json_set('{}', '$.a', 1e999), json_insert('[]', '$[#]', -1e999), json_replace('[0]', '$[0]', 1e999)",
       "{\"a\":9e999}|[-9e999]|[9e999]"},
      {"SELECT json(jsonb_array(1e999)), json(jsonb_object('k', -1e999)), json_array(json_quote(1e999))",
       "[9e999]|{\"k\":-9e999}|[9e999]"},
      {"SELECT json_array(1e999) -> '$[0]', json_object('k', -1e999) -> 'k', json_pretty(-1e999)",
       "9e999|-9e999|-9e999"},
      {"SELECT json_array(1e999) ->> '$[0]' = 1e999, json_extract(json_object('k', -1e999), '$.k') = -1e999, "
       "json_extract(json_quote(1e999), '$') = 1e999, json_valid(json_quote(-1e999))",
       "1|1|1|1"},
      {"SELECT json_group_array(x), json_group_object('k' || i, x) FROM "
       "(SELECT 1 AS i, 1e999 AS x UNION ALL SELECT 2, -1e999 UNION ALL SELECT 3, 2.5)",
       "[9e999,-9e999,2.5]|{\"k1\":9e999,\"k2\":-9e999,\"k3\":2.5}"},
      {"SELECT json(jsonb_group_array(x)) FROM (SELECT 1e999 AS x UNION ALL SELECT 0.5)", "[9e999,0.5]"},
  };
  for (const Case& k : cases) EXPECT_EQ(testing::query_text(*c, k.sql), k.want) << k.sql;
}

}  // namespace
}  // namespace quorl
