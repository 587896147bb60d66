/*
 * These tests pin down how a connection turns SQL text into a statement, and how parameters get
 * their indexes. Each connection test opens its own in-memory connection and compares result rows
 * or error text exactly. They set prepare, which must yield a statement or an error, against
 * query, which may succeed with a null statement. In that case a query plan, if there is one, is
 * left on the connection to be collected by a separate call. The last test drives the parameter
 * table directly, with no connection.
 */
#include <gtest/gtest.h>

#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::memory_connection;
using testing::query_rows;

TEST(Prepare, TextsWithoutAStatement) {
  auto c = memory_connection();
  for (const char* sql : {"", "   ", "-- only a comment\n", "/* c */ ;"}) {
    auto s = c->prepare(sql);
    ASSERT_FALSE(s.ok()) << sql;
    EXPECT_EQ(s.error().to_string(), "Invalid argument supplied: The supplied SQL string contains no statements");
    // The text prepare rejects is a success here with a null statement, so a caller has to test
    // the pointer as well as ok().
    auto q = c->query(sql);
    ASSERT_TRUE(q.ok()) << sql;
    EXPECT_EQ(*q, nullptr);
  }
}

TEST(Prepare, OnlyTheFirstCommandIsRead) {
  auto c = memory_connection();
  // The tail is not valid SQL, so parsing beyond the first semicolon would turn this result into
  // an error.
  auto rows = query_rows(*c, "SELECT 1; SELECT 2; this is not SQL");
  ASSERT_TRUE(rows.ok()) << rows.error().to_string();
  EXPECT_EQ(*rows, (std::vector<std::string>{"1"}));
  auto q = c->query("SELECT 3; DROP TABLE nothing");
  ASSERT_TRUE(q.ok());
  ASSERT_NE(*q, nullptr);
  EXPECT_EQ(*testing::rows_of(**q), (std::vector<std::string>{"3"}));
}

TEST(Prepare, ExplainForms) {
  auto c = memory_connection();
  auto eqp = c->prepare("EXPLAIN QUERY PLAN SELECT 1");
  ASSERT_FALSE(eqp.ok());
  EXPECT_EQ(eqp.error().to_string(),
            "Parse error: EXPLAIN QUERY PLAN is not supported via Connection::prepare(); use Connection::query() or "
            "Connection::execute() instead");
  // Only the QUERY PLAN form is refused; plain EXPLAIN prepares like any statement.
  auto explain = c->prepare("EXPLAIN SELECT 1");
  ASSERT_TRUE(explain.ok()) << explain.error().to_string();
  // Through query the plan is no statement: its text waits on the connection, and nothing is printed.
  ASSERT_TRUE(query_rows(*c, "CREATE TABLE t (a)").ok());
  ::testing::internal::CaptureStdout();
  auto plan = c->query("EXPLAIN QUERY PLAN SELECT a FROM t");
  // Fetching the output also ends the capture, so it comes before the assertions whose failure
  // messages must reach the real stdout.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(plan.ok()) << plan.error().to_string();
  EXPECT_EQ(*plan, nullptr);
  EXPECT_EQ(c->take_query_plan(), "QUERY PLAN\n`--SCAN t\n");
  // Taking the plan empties it, so a second take returns an empty string.
  EXPECT_EQ(c->take_query_plan(), "");
  ASSERT_TRUE(c->query("EXPLAIN QUERY PLAN SELECT a FROM t").ok());
  ASSERT_TRUE(c->query("SELECT 1").ok());  // a later query takes the place of an untaken plan
  EXPECT_EQ(c->take_query_plan(), "");
  auto insert = c->query("EXPLAIN QUERY PLAN INSERT INTO t VALUES (1)");
  ASSERT_FALSE(insert.ok());
  EXPECT_EQ(insert.error().to_string(), "Parse error: EXPLAIN QUERY PLAN is not supported for INSERT statements");
  auto create = c->query("EXPLAIN QUERY PLAN CREATE TABLE u (a)");
  EXPECT_EQ(create.error().to_string(),
            "Parse error: EXPLAIN QUERY PLAN is only supported for SELECT, UPDATE, and DELETE statements");
}

TEST(Prepare, SyntaxErrorsAreTheFrontEndsText) {
  auto c = memory_connection();
  auto s = c->prepare("SELECT FROM WHERE");
  ASSERT_FALSE(s.ok());
  // Every word here is a valid token, yet the grammar error is also reported under the lexer kind.
  EXPECT_EQ(s.error().kind(), EngineError::Kind::LexerError);
}

TEST(Prepare, ParametersNumberInTextOrder) {
  auto c = memory_connection();
  struct Case { const char* sql; std::vector<core::Value> binds; const char* row; };
  const Case cases[] = {
      // ?1 then ? are 1 and 2; ?3 then ? are 3 and 4; a repeated name keeps its index.
      {"SELECT ?1, ?", {core::Value::integer(10), core::Value::text("x")}, "10|x"},
      {"SELECT ?3, ?", {core::Value::null(), core::Value::null(), core::Value::integer(3), core::Value::integer(4)},
       "3|4"},
      {"SELECT :a, :b, :a", {core::Value::integer(1), core::Value::integer(2)}, "1|2|1"},
      {"SELECT ?, ?1", {core::Value::integer(7)}, "7|7"},
  };
  for (const Case& k : cases) {
    auto s = c->prepare(k.sql);
    ASSERT_TRUE(s.ok()) << k.sql << ": " << s.error().to_string();
    // Indexes start at 1, so binds[0] goes to index 1. For "SELECT ?3, ?" the two nulls fill the
    // unread indexes 1 and 2, and the row shows 3 and 4.
    for (std::size_t i = 0; i < k.binds.size(); ++i) (*s)->bind_at(i + 1, k.binds[i]);
    (*s)->bind_at(9, core::Value::integer(99));  // no parameter reads it
    EXPECT_EQ(*testing::rows_of(**s), (std::vector<std::string>{k.row})) << k.sql;
  }
  // Names differ by case and by prefix.
  auto names = *c->prepare("SELECT :a, :A, @a");
  // The lookup key includes the prefix character, which keeps :a and @a apart.
  EXPECT_EQ(names->parameters().index_of(":a"), 1u);
  EXPECT_EQ(names->parameters().index_of(":A"), 2u);
  EXPECT_EQ(names->parameters().index_of("@a"), 3u);
}

TEST(Prepare, BindingTheSameIndexTwiceKeepsTheSecond) {
  auto c = memory_connection();
  auto s = *c->prepare("SELECT ?");
  s->bind_at(1, core::Value::integer(1));
  s->bind_at(1, core::Value::integer(2));
  EXPECT_EQ(*testing::rows_of(*s), (std::vector<std::string>{"2"}));
  // A parameter never bound reads as NULL, so the test yields 1.
  auto unbound = *c->prepare("SELECT ? IS NULL");
  EXPECT_EQ(*testing::rows_of(*unbound), (std::vector<std::string>{"1"}));
}

}  // namespace
}  // namespace quorl

namespace quorl::core::vdbe {
namespace {

// A numbered parameter moves the next anonymous index past itself, so "?N" and "?" never share an index.
TEST(Parameters, NumberedThenAnonymousDoNotCollide) {
  // An empty text stands for a bare "?", digits for "?N", and a name keeps its prefix. The next
  // bare index follows the highest so far, not the latest: 2, 1, "" gives 2, 1, 3.
  struct Case { std::vector<const char*> texts; std::vector<std::size_t> indexes; };
  const Case cases[] = {
      {{"1", ""}, {1, 2}},
      {{"3", ""}, {3, 4}},
      {{"", "1"}, {1, 1}},
      {{"2", "1", ""}, {2, 1, 3}},
      {{":a", "1", ""}, {1, 1, 2}},
  };
  for (const Case& c : cases) {
    // Numbering builds up across pushes, so each case starts with a fresh table.
    Parameters p;
    std::vector<std::size_t> got;
    for (const char* t : c.texts) got.push_back(*p.push(t));
    EXPECT_EQ(got, c.indexes);
  }
}

}  // namespace
}  // namespace quorl::core::vdbe
