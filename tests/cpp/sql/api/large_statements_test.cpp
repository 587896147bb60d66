// Statements larger than hand-written ones: compound SELECTs of thousands of arms, WITH clauses of a hundred
// chained common table expressions, and tables wider than 128 columns. Each gives its rows (checked against
// sums and counts worked out in the test), or the error the dialect gives, never a crash or an internal
// error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::memory_connection;
using testing::query_text;

// "SELECT 0 AS x <op> SELECT 1 <op> ... SELECT n-1".
std::string compound_of(std::size_t n, const char* op) {
  std::string sql = "SELECT 0 AS x";
  for (std::size_t i = 1; i < n; ++i) sql += std::string(" ") + op + " SELECT " + std::to_string(i);
  return sql;
}

void exec(Connection& c, const std::string& sql) { ASSERT_EQ(query_text(c, sql), "") << sql.substr(0, 200); }

TEST(LargeStatements, CompoundsOfThousandsOfArmsGiveTheirRows) {
  auto c = memory_connection();
  for (std::size_t n : {5000u, 20000u}) {
    const std::string all = compound_of(n, "UNION ALL");
    const std::string sum = std::to_string(n * (n - 1) / 2);
    // 0 .. n-1 once each: n rows summing to n(n-1)/2, however many arms.
    EXPECT_EQ(query_text(*c, "SELECT count(*), sum(x) FROM (" + all + ")"), std::to_string(n) + "|" + sum) << n;
    EXPECT_EQ(query_text(*c, "SELECT count(*) FROM (" + compound_of(n, "UNION") + ")"), std::to_string(n)) << n;
    EXPECT_EQ(query_text(*c, "WITH k AS (" + all + ") SELECT max(x) FROM k"), std::to_string(n - 1)) << n;
    EXPECT_EQ(query_text(*c, "SELECT 7 IN (" + all + "), " + std::to_string(n) + " IN (" + all + ")"), "1|0") << n;
  }
  // The top level, with LIMIT and ORDER BY over the arms: the last rows of a descending order.
  EXPECT_EQ(query_text(*c, compound_of(6000, "UNION ALL") + " ORDER BY 1 DESC LIMIT 3"), "5999\n5998\n5997");
  // Arms of every operator, worked out left to right: {0..5999} EXCEPT {1} INTERSECT {0, 2} UNION ALL {9}.
  EXPECT_EQ(query_text(*c, compound_of(6000, "UNION") + " EXCEPT SELECT 1 INTERSECT SELECT 0 UNION SELECT 2 "
                                                         "INTERSECT SELECT 0 UNION ALL SELECT 9"),
            "0\n9");
}

TEST(LargeStatements, ChainedCommonTableExpressions) {
  auto c = memory_connection();
  // c0 is 1 and each ci adds 1 to the one before it: c99 is 100. Each CTE is planned once; the chain costs
  // one copy of each plan where it is read (exponentially many before).
  std::string chain = "WITH c0 AS (SELECT 1 AS a)";
  for (int i = 1; i < 100; ++i)
    chain += ", c" + std::to_string(i) + " AS (SELECT a + 1 AS a FROM c" + std::to_string(i - 1) + ")";
  EXPECT_EQ(query_text(*c, chain + " SELECT a FROM c99"), "100");
  EXPECT_EQ(query_text(*c, chain + " SELECT a FROM c0"), "1");
  EXPECT_EQ(query_text(*c, chain + " SELECT x.a + y.a FROM c50 AS x, c9 AS y"), "61");
  // Each CTE of the chain nests one level of subquery: past 1000 levels the statement is refused, where the
  // recursive walks of planning and code generation would run out of stack.
  std::string long_chain = "WITH c0 AS (SELECT 1 AS a)";
  for (int i = 1; i < 3000; ++i)
    long_chain += ", c" + std::to_string(i) + " AS (SELECT a + 1 AS a FROM c" + std::to_string(i - 1) + ")";
  EXPECT_EQ(query_text(*c, long_chain + " SELECT a FROM c2999"),
            "error: Parse error: too many levels of nested subqueries (at most 1000)");
  // A thousand that each read the first: only c0 is ever named by the query.
  std::string wide = "WITH c0 AS (SELECT 5 AS a)";
  for (int i = 1; i < 1000; ++i) wide += ", c" + std::to_string(i) + " AS (SELECT a * 2 AS a FROM c0)";
  EXPECT_EQ(query_text(*c, wide + " SELECT a FROM c999 UNION ALL SELECT a FROM c0"), "10\n5");
}

TEST(LargeStatements, CommonTableExpressionScopes) {
  auto c = memory_connection();
  const struct {
    const char* sql;
    const char* want;
  } cases[] = {
      // A CTE's body reads an earlier CTE only through its own FROM clause.
      {"WITH c0 AS (SELECT 1 AS a), c2 AS (SELECT a AS z) SELECT * FROM c2", "error: Parse error: Column a not found"},
      {"WITH c0 AS (SELECT 1 AS a), c2 AS (SELECT c0.a AS z) SELECT * FROM c2",
       "error: Parse error: Table c0 not found"},
      {"WITH c0 AS (SELECT 1 AS a), c2 AS (SELECT a AS z FROM c0) SELECT * FROM c2", "1"},
      // The CTEs of a WITH clause are seen inside FROM-clause subqueries and expression subqueries.
      {"WITH x AS (SELECT 1 AS a) SELECT * FROM (SELECT a FROM x)", "1"},
      {"WITH x AS (SELECT 1 AS a) SELECT * FROM (SELECT * FROM (SELECT a + 1 FROM x))", "2"},
      {"WITH x AS (SELECT 1 AS a) SELECT (SELECT a FROM x), 1 IN (SELECT a FROM x), EXISTS (SELECT 1 FROM x)",
       "1|1|1"},
      {"WITH x AS (SELECT 3 AS a) SELECT y.b FROM (SELECT 4 AS b) AS y WHERE y.b > (SELECT a FROM x)", "4"},
      {"WITH x AS (SELECT 1 AS a), y AS (SELECT (SELECT a + 1 FROM x) AS b) SELECT b FROM y", "2"},
      // A nested WITH sees the outer one's CTEs, and its own name shadows an outer one.
      {"WITH x AS (SELECT 1 AS a) SELECT * FROM (WITH y AS (SELECT a + 10 AS b FROM x) SELECT b FROM y)", "11"},
      {"WITH x AS (SELECT 1 AS a) SELECT * FROM (WITH x AS (SELECT 2 AS a) SELECT a FROM x)", "2"},
  };
  for (const auto& k : cases) EXPECT_EQ(query_text(*c, k.sql), k.want) << k.sql;
}

TEST(LargeStatements, TablesWiderThan128Columns) {
  auto c = memory_connection();
  // c0 .. c199, row r holding r * 1000 + i in column i.
  std::string create = "CREATE TABLE w(id INTEGER PRIMARY KEY";
  std::string names, values1, values2;
  for (int i = 0; i < 200; ++i) {
    create += ", c" + std::to_string(i);
    names += (i ? ", c" : "c") + std::to_string(i);
    values1 += (i ? ", " : "") + std::to_string(1000 + i);
    values2 += (i ? ", " : "") + std::to_string(2000 + i);
  }
  exec(*c, create + ")");
  exec(*c, "INSERT INTO w(id, " + names + ") VALUES (1, " + values1 + "), (2, " + values2 + ")");
  EXPECT_EQ(query_text(*c, "SELECT c0, c127, c128, c199 FROM w ORDER BY id"),
            "1000|1127|1128|1199\n2000|2127|2128|2199");
  EXPECT_EQ(query_text(*c, "SELECT id FROM w WHERE c150 = 2150"), "2");
  exec(*c, "CREATE INDEX w_c190 ON w(c190, c3)");
  EXPECT_EQ(query_text(*c, "SELECT c3, c199 FROM w WHERE c190 = 1190"), "1003|1199");
  EXPECT_EQ(query_text(*c, "SELECT c3 FROM w WHERE c190 > 1000 ORDER BY c190 DESC"), "2003\n1003");
  exec(*c, "UPDATE w SET c170 = c170 + c199 WHERE c190 = 2190");
  exec(*c, "ALTER TABLE w ADD COLUMN c200 DEFAULT 7");
  EXPECT_EQ(query_text(*c, "SELECT sum(c170), sum(c200) FROM w"), std::to_string(1170 + 2170 + 2199) + "|14");
  const std::string star = query_text(*c, "SELECT * FROM w WHERE id = 1");
  EXPECT_EQ(std::count(star.begin(), star.end(), '|'), 201);
  EXPECT_EQ(query_text(*c, "SELECT a.c199 + b.c128 FROM w AS a JOIN w AS b ON b.c140 = a.c140 WHERE a.id = 2"),
            "4327");
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
}

TEST(LargeStatements, VariableNumbersOutOfRange) {
  auto c = memory_connection();
  const std::string out_of_range = "error: Parse error: variable number must be between ?1 and ?32766";
  // (A ?0 that ends the text is refused by the lexer already, as a bad variable name.)
  for (const char* sql :
       {"SELECT ?0;", "SELECT ?32767;", "SELECT ?99999999999999999999 + 1", "SELECT 1 WHERE ?0 = 1"}) {
    EXPECT_EQ(query_text(*c, sql), out_of_range) << sql;
  }
  EXPECT_EQ(query_text(*c, "SELECT ?32766 IS NULL, ?1 IS NULL, ?007 IS NULL"), "1|1|1");
}

}  // namespace
}  // namespace quorl
