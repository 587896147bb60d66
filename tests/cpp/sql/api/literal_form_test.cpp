// INSERT ... VALUES statements of literals read in their literal form: which texts have one, the
// parameters and values it gives, and the statements that share one translation through it, which must
// write what the same statements write when prepared as written.
#include <gtest/gtest.h>

#include "api_fixture.hpp"
#include "sql/core/api/literal_form.hpp"

namespace quorl {
namespace {

using testing::memory_connection;
using testing::query_text;

std::string values_debug(const std::vector<core::Value>& values) {
  std::string out;
  for (const core::Value& v : values) out += (out.empty() ? "" : ", ") + v.debug();
  return out;
}

TEST(LiteralForm, ReadsTheLiteralsOfAnInsert) {
  struct Case {
    const char* sql;
    const char* parameterized;
    std::vector<core::Value> values;
  };
  const std::vector<Case> cases = {
      {"INSERT INTO t VALUES (1, 'a''b', x'0aFF', NULL, 2.5)",
       "INSERT INTO t VALUES ( ?1 , ?2 , ?3 , ?4 , ?5 )",
       {core::Value::integer(1), core::Value::text("a'b"), core::Value::blob({0x0a, 0xff}), core::Value::null(),
        core::Value::real(2.5)}},
      // A minus sign belongs to its number, as translation folds it: the smallest integer stays one.
      {"insert or replace into main.t(a, \"B\") values (-5, -2.5), (-9223372036854775808, 7);  SELECT 1",
       "insert or replace into main . t ( a , \"B\" ) values ( ?1 , ?2 ) , ( ?3 , ?4 )",
       {core::Value::integer(-5), core::Value::real(-2.5), core::Value::integer(INT64_MIN), core::Value::integer(7)}},
      {"REPLACE INTO t VALUES (0x10) -- a comment", "REPLACE INTO t VALUES ( ?1 )", {core::Value::integer(16)}},
      {"INSERT INTO t VALUES(1e3, 9223372036854775808)",
       "INSERT INTO t VALUES ( ?1 , ?2 )",
       {core::Value::real(1000.0), core::Value::real(9223372036854775808.0)}},
  };
  for (const Case& c : cases) {
    std::optional<LiteralForm> form = literal_form(c.sql);
    ASSERT_TRUE(form.has_value()) << c.sql;
    EXPECT_EQ(form->parameterized, c.parameterized) << c.sql;
    EXPECT_EQ(values_debug(form->values), values_debug(c.values)) << c.sql;
  }
  // Anything else in the statement, or a text the tokenizer refuses, leaves it as written.
  for (const char* sql : {"INSERT INTO t SELECT 1", "INSERT INTO t DEFAULT VALUES", "INSERT INTO t VALUES (?)",
                          "INSERT INTO t VALUES (:a)", "INSERT INTO t VALUES (1 + 2)", "INSERT INTO t VALUES ((1))",
                          "INSERT INTO t VALUES (- 'a')", "INSERT INTO t VALUES (+1)", "INSERT INTO t VALUES (- -1)",
                          "INSERT INTO t VALUES (1) ON CONFLICT DO NOTHING", "INSERT INTO t VALUES (1) RETURNING *",
                          "INSERT INTO t VALUES (1) (2)", "INSERT INTO t VALUES (1,)", "INSERT INTO t VALUES ()",
                          "INSERT INTO t VALUES ('open", "INSERT INTO t VALUES (1", "INSERT INTO t VALUES",
                          "WITH c AS (SELECT 1) INSERT INTO t VALUES (1)", "SELECT 1", "UPDATE t SET a = 1",
                          "INSERT INTO t VALUES (CURRENT_TIME)", "INSERT INTO t VALUES (TRUE)",
                          "INSERT INTO 't' VALUES (1)", "INSERT INTO t VALUES (\"a\")", "INSERT INTO t VALUES (1) x"}) {
    EXPECT_FALSE(literal_form(sql).has_value()) << sql;
  }
}

// Statements of one form share one program and write what the same values written another way write
// (an INSERT ... SELECT of the same literals, which is prepared as written): every affinity, a blob, a
// NULL, a real that is an integer's value, text that looks like a number.
TEST(LiteralForm, StatementsOfOneFormShareTheirTranslation) {
  auto c = memory_connection();
  ASSERT_EQ(query_text(*c, "CREATE TABLE t(id INTEGER PRIMARY KEY, a INTEGER, b TEXT, c REAL, d)"), "");
  ASSERT_EQ(query_text(*c, "CREATE TABLE u(id INTEGER PRIMARY KEY, a INTEGER, b TEXT, c REAL, d)"), "");
  const std::vector<std::string> rows = {"1, '12', 3, 4, x'00'", "2, 'x', -1.5, '7', NULL", "3, 2.0, '-0', -3, 'y'",
                                         "4, ' 5 ', 1e2, '1e2', 8.25"};
  std::vector<std::unique_ptr<Statement>> statements;
  for (const std::string& row : rows) {
    auto s = c->prepare("INSERT INTO t VALUES (" + row + ")");
    ASSERT_TRUE(s.ok()) << s.error().to_string();
    statements.push_back(std::move(*s));
    ASSERT_EQ(query_text(*c, "INSERT INTO u SELECT " + row), "");
  }
  for (auto& s : statements) {
    EXPECT_EQ(&s->program(), &statements.front()->program());
    // The literals are no parameters of the caller's: a binding changes nothing.
    EXPECT_EQ(s->parameters().count(), 0u);
    s->bind_at(1, core::Value::integer(99));
    ASSERT_TRUE(testing::rows_of(*s).ok());
  }
  const char* read = "SELECT id, a, typeof(a), b, typeof(b), c, typeof(c), quote(d) FROM ";
  EXPECT_EQ(query_text(*c, std::string(read) + "t ORDER BY id"), query_text(*c, std::string(read) + "u ORDER BY id"));
  EXPECT_EQ(query_text(*c, "SELECT count(*) FROM t"), "4");
  // A reset statement writes its values again.
  auto again = c->prepare("INSERT INTO t(a, b) VALUES (5, 'five')");
  ASSERT_TRUE(again.ok());
  ASSERT_TRUE(testing::rows_of(**again).ok());
  (*again)->reset();
  ASSERT_TRUE(testing::rows_of(**again).ok());
  EXPECT_EQ(query_text(*c, "SELECT a, b FROM t WHERE id > 4"), "5|five\n5|five");
}

// A form's program serves the schema it was translated against: a table made again with other column
// types, a TEMP table of the same name, and a table that is gone each change what the next statement of
// the form does; errors read as those of the statement written.
TEST(LiteralForm, TheSchemaDecidesEachStatement) {
  auto c = memory_connection();
  ASSERT_EQ(query_text(*c, "CREATE TABLE t(a INTEGER, b TEXT NOT NULL)"), "");
  ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES ('1', 2)"), "");
  ASSERT_EQ(query_text(*c, "DROP TABLE t"), "");
  ASSERT_EQ(query_text(*c, "CREATE TABLE t(a TEXT, b INTEGER NOT NULL)"), "");
  ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES ('3', 4)"), "");
  EXPECT_EQ(query_text(*c, "SELECT typeof(a), typeof(b) FROM t"), "text|integer");
  ASSERT_EQ(query_text(*c, "CREATE TEMP TABLE t(a, b)"), "");
  ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES ('5', 6)"), "");
  EXPECT_EQ(query_text(*c, "SELECT count(*) FROM main.t"), "1");
  EXPECT_EQ(query_text(*c, "SELECT a, b FROM temp.t"), "5|6");
  ASSERT_EQ(query_text(*c, "DROP TABLE temp.t"), "");
  EXPECT_EQ(query_text(*c, "INSERT INTO t VALUES ('7', NULL)"),
            "error: Runtime error: NOT NULL constraint failed: t.b (19)");
  EXPECT_EQ(query_text(*c, "INSERT INTO t VALUES (7)"),
            "error: Parse error: table t has 2 columns but 1 values were supplied");
  ASSERT_EQ(query_text(*c, "DROP TABLE t"), "");
  EXPECT_EQ(query_text(*c, "INSERT INTO t VALUES ('8', 9)"), "error: Parse error: no such table: t");
}

}  // namespace
}  // namespace quorl
