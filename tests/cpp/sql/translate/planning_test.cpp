// SELECT planning: how result columns, joins, WHERE terms and clauses become plan records, and the errors
// of each clause, checked through the plan's display text and its fields.
#include <gtest/gtest.h>

#include "planner_harness.hpp"
#include "schema_builder.hpp"
#include "sql/core/translate/display/plan_display.hpp"
#include "sql/core/translate/plan/table_references.hpp"

namespace quorl::core {
namespace {

using testing::build_schema;
using testing::plan_error;
using testing::plan_select;

// The cases below lean on how these tables overlap. t and u share id and a, so a bare a over both
// is ambiguous and NATURAL JOIN pairs both columns; b is in t but not in u, which makes USING (b)
// fail. v2 has no INTEGER PRIMARY KEY, and selfv selects from itself. Adding or renaming a column
// here changes the expected star expansions and join conditions.
Schema shop() {
  return build_schema({
      testing::table("t", "CREATE TABLE t(id INTEGER PRIMARY KEY, a INT, b TEXT, c REAL)"),
      testing::table("u", "CREATE TABLE u(id INTEGER PRIMARY KEY, a INT, x TEXT)"),
      testing::table("v2", "CREATE TABLE v2(a INT, b INT, x TEXT)"),
      testing::index("u_a", "u", "CREATE INDEX u_a ON u(a)"),
      testing::view("tv", "CREATE VIEW tv AS SELECT a, b FROM t WHERE a > 1"),
      testing::view("selfv", "CREATE VIEW selfv AS SELECT * FROM selfv"),
  });
}

// A failure comes back as text with an ERROR prefix, so a case that does not plan shows its
// message in the comparison instead of ending the loop. Optimizing is off by default because the
// expected texts show the WHERE terms and sorts as planned, before the optimizer can consume or
// drop them.
std::string text_of(const Schema& s, const std::string& sql, bool optimize = false) {
  auto p = plan_select(s, sql, optimize);
  if (!p.ok()) return "ERROR " + p.error().to_string();
  return plan_to_text(*p);
}

// Whole messages are compared, so both the wording and the choice of the error reported first are
// fixed. LIMIT 'x' OFFSET 'y' has two bad clauses, and the OFFSET one must be named.
TEST(SelectPlanning, ErrorsOfEachClause) {
  Schema s = shop();
  // Several cases are about scope. An ON term sees the tables joined so far, so u.a = v2.a fails
  // when v2 is joined after it; an alias hides the table's own name, and a CTE body cannot read a
  // CTE defined later in the list.
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"SELECT a FROM t, u", "Parse error: Column a is ambiguous"},
      {"SELECT nope FROM t", "Parse error: Column nope not found"},
      {"SELECT t.nope FROM t", "Parse error: Column nope not found"},
      {"SELECT w.a FROM t", "Parse error: Table w not found"},
      {"SELECT rowid FROM t, u", "Parse error: ROWID is ambiguous"},
      {"SELECT nosuch.t.a FROM t", "Parse error: unknown database nosuch"},
      {"SELECT * FROM nosuch.t", "Parse error: unknown database nosuch"},
      {"SELECT * FROM missing", "Parse error: Table missing not found"},
      {"SELECT y.* FROM t AS x", "Parse error: Table y not found"},
      {"SELECT upper(*) FROM t", "Parse error: Invalid aggregate function: upper"},
      {"SELECT abs(DISTINCT a, b) FROM t", "Parse error: DISTINCT aggregate functions must have exactly one argument"},
      {"SELECT sum() FROM t", "Parse error: wrong number of arguments to function sum()"},
      {"SELECT nofunc(a) FROM t", "Parse error: no such function: nofunc"},
      {"SELECT a FROM t GROUP BY a HAVING a > 1", "Parse error: HAVING clause must contain an aggregate function"},
      {"SELECT a FROM t ORDER BY 2", "Parse error: invalid column index: 2"},
      {"SELECT a FROM t LIMIT 'x' OFFSET 'y'", "Parse error: Invalid OFFSET clause"},
      {"SELECT a FROM t LIMIT +1", "Parse error: Invalid LIMIT clause"},
      {"SELECT * FROM t JOIN u USING (b)",
       "Parse error: cannot join using column b - column not present in all tables"},
      {"SELECT * FROM t JOIN u ON u.a = v2.a JOIN v2 ON 1", "Parse error: Table v2 not found"},
      {"SELECT * FROM (t JOIN u) AS j", "Parse error: table alias is not allowed on a parenthesized join"},
      {"SELECT * FROM selfv", "Parse error: too many levels of view nesting (possible circular view definition)"},
      {"SELECT * FROM t UNION SELECT * FROM u",
       "Parse error: SELECTs to the left and right of UNION do not have the same number of result columns"},
      {"SELECT a FROM t UNION SELECT a FROM u ORDER BY 'x'",
       "Parse error: ORDER BY terms in a compound SELECT must be a result column name or an ordinal position"},
      {"SELECT a FROM t UNION SELECT a FROM u ORDER BY zz",
       "Parse error: ORDER BY term does not match any column in the result set: zz"},
      {"SELECT a FROM t UNION SELECT a FROM u LIMIT 'x'", "Parse error: Invalid LIMIT clause"},
      {"WITH RECURSIVE c AS (SELECT 1) SELECT * FROM c", "Parse error: Recursive CTEs are not yet supported"},
      {"WITH c AS MATERIALIZED (SELECT 1) SELECT * FROM c", "Parse error: Materialized CTEs are not yet supported"},
      {"WITH c(x, y) AS (SELECT 1) SELECT * FROM c", "Parse error: table c has 1 values for 2 columns"},
      {"WITH t AS (SELECT 1) SELECT 2", "Parse error: CTE name t conflicts with catalog table name"},
      {"WITH b AS (SELECT x FROM a), a AS (SELECT 1 AS x) SELECT * FROM b", "Parse error: Table a not found"},
  };
  for (auto& c : cases) EXPECT_EQ(plan_error(s, c.sql), c.error) << c.sql;
  // One table more than a table set holds is refused, not an internal stop.
  std::string many = "SELECT 1 FROM t AS t0";
  // t0 is already in the text, so i from 1 to 127 brings the total to 128, one above the limit in
  // the message. Each copy has its own alias.
  for (int i = 1; i < 128; ++i) many += ", t AS t" + std::to_string(i);
  EXPECT_EQ(plan_error(s, many), "Parse error: at most 127 tables in a join");
}

TEST(SelectPlanning, ClausesThatWouldChangeTheMeaningAreRefused) {
  // Each of these used to be planned as something else (RIGHT and FULL as LEFT joins, FILTER and OVER
  // dropped, NULLS placement ignored); they are refused instead.
  Schema s = shop();
  // For NULLS placement, the refused forms are the opposites of the default: NULLs come first in
  // ascending order and last in descending order, so ASC NULLS LAST and DESC NULLS FIRST fail.
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"SELECT * FROM t RIGHT JOIN u ON t.a = u.a", "Parse error: RIGHT OUTER JOIN is not supported"},
      {"SELECT * FROM t FULL JOIN u ON t.a = u.a", "Parse error: FULL OUTER JOIN is not supported"},
      {"SELECT count(*) FILTER (WHERE a > 1) FROM t",
       "Parse error: FILTER clause on aggregate functions is not supported"},
      {"SELECT sum(a) OVER () FROM t", "Parse error: window functions (OVER) are not supported"},
      {"SELECT group_concat(b ORDER BY a) FROM t", "Parse error: ORDER BY inside a function call is not supported"},
      {"SELECT a FROM t ORDER BY a NULLS LAST", "Parse error: NULLS LAST is not supported with ASC ordering"},
      {"SELECT a FROM t ORDER BY a DESC NULLS FIRST", "Parse error: NULLS FIRST is not supported with DESC ordering"},
  };
  for (auto& c : cases) EXPECT_EQ(plan_error(s, c.sql), c.error) << c.sql;
  // The orders NULLs have anyway are accepted.
  EXPECT_EQ(plan_error(s, "SELECT a FROM t ORDER BY a NULLS FIRST, b DESC NULLS LAST"), "");
}

// The expected text is a rendering of the plan, not the input SQL. Conditions from ON, USING and
// NATURAL all appear as WHERE terms, a LEFT JOIN prints as OUTER JOIN, and columns are qualified
// by the table's alias where it has one.
TEST(SelectPlanning, PlanTextShowsBoundColumnsJoinsAndClauses) {
  Schema s = shop();
  // A star leaves out the right-hand copy of a joined column: USING (a) drops u.a and NATURAL JOIN
  // drops u.id and u.a, while u.* still lists all three columns of u. GROUP BY 1 becomes the first
  // result column, t.a, and the alias y in WHERE becomes u.x. A parameter as LIMIT has no number
  // to print, so OFFSET 0 stands alone.
  struct Case {
    const char* sql;
    const char* text;
  } cases[] = {
      {"SELECT a AS x FROM t WHERE b = 1 AND c = 2 ORDER BY a DESC LIMIT 5",
       "SELECT t.a AS x FROM t WHERE t.b = 1 AND t.c = 2 ORDER BY t.a DESC LIMIT 5 OFFSET 0"},
      {"SELECT * FROM t AS x LEFT JOIN u ON x.a = u.a AND u.x > 1",
       "SELECT x.id, x.a, x.b, x.c, u.id, u.a, u.x FROM t AS x OUTER JOIN u WHERE x.a = u.a AND u.x > 1"},
      {"SELECT * FROM t JOIN u USING (a)", "SELECT t.id, t.a, t.b, t.c, u.id, u.x FROM t JOIN u WHERE t.a = u.a"},
      {"SELECT * FROM t NATURAL JOIN u",
       "SELECT t.id, t.a, t.b, t.c, u.x FROM t JOIN u WHERE t.id = u.id AND t.a = u.a"},
      {"SELECT u.* FROM t JOIN u USING (a)", "SELECT u.id, u.a, u.x FROM t JOIN u WHERE t.a = u.a"},
      {"SELECT a FROM t WHERE a = 1 AND (b = 2 AND c = 3)",
       "SELECT t.a FROM t WHERE t.a = 1 AND (t.b = 2 AND t.c = 3)"},
      {"SELECT a, count(*) FROM t GROUP BY 1 HAVING count(*) > 1",
       "SELECT t.a, count(*) FROM t GROUP BY t.a ASC HAVING count(*) > 1"},
      {"VALUES (1, 2), (3, 4)", "VALUES (1, 2), (3, 4)"},
      {"SELECT a FROM t LIMIT ?", "SELECT t.a FROM t OFFSET 0"},
      {"SELECT x AS y FROM u WHERE y > 0", "SELECT u.x AS y FROM u WHERE u.x > 0"},
  };
  for (auto& c : cases) EXPECT_EQ(text_of(s, c.sql), c.text) << c.sql;
}

TEST(SelectPlanning, SubqueriesViewsAndCtesGetTheirOwnTableNumbers) {
  Schema s = shop();
  auto p = plan_select(s, "WITH a AS (SELECT 1 AS x) SELECT * FROM a, a AS b", false);
  ASSERT_TRUE(p.ok()) << p.error().to_string();
  auto& refs = p->select()->table_references.joined_tables;
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_FALSE(refs[0].internal_id == refs[1].internal_id);
  EXPECT_EQ(refs[1].identifier, "b");
  // The copies are independent plans: each has its own numbers.
  EXPECT_NE(refs[0].table.subquery()->plan.get(), refs[1].table.subquery()->plan.get());
  // One x from each use of the CTE: a comma join merges no columns, even when the names are equal.
  ASSERT_EQ(p->select()->result_columns.size(), 2u);

  auto sub = plan_select(s, "SELECT * FROM (SELECT 1), (SELECT a, a + 1 FROM t)", false);
  ASSERT_TRUE(sub.ok());
  auto& tables = sub->select()->table_references.joined_tables;
  // Subqueries without an alias get generated names, numbered from 0 in FROM order.
  EXPECT_EQ(tables[0].identifier, "subquery_0");
  EXPECT_EQ(tables[1].identifier, "subquery_1");
  auto& cols = tables[1].table.column_list();
  ASSERT_EQ(cols.size(), 2u);
  // A plain column reference hands its name and declared type on to the subquery's column list.
  // The expression a + 1 has neither, so its name stays empty and its type falls back to BLOB.
  EXPECT_EQ(cols[0].name, "a");
  EXPECT_EQ(cols[0].ty_str, "INT");
  EXPECT_FALSE(cols[1].name.has_value());
  EXPECT_EQ(cols[1].ty_str, "BLOB");

  auto v = plan_select(s, "SELECT b FROM tv WHERE a = 3", false);
  ASSERT_TRUE(v.ok()) << v.error().to_string();
  // The view's body becomes a subquery under the view's name. The outer a = 3 binds to tv.a and
  // stays outside the body, whose own a > 1 binds to t.a.
  EXPECT_EQ(plan_to_text(*v), "SELECT tv.b FROM (SELECT t.a, t.b FROM t WHERE t.a > 1) AS tv WHERE tv.a = 3");

  // Here b reads a CTE defined before it, which is allowed; the reverse order is the "Table a not
  // found" case in ErrorsOfEachClause.
  auto chained = plan_select(s, "WITH a AS (SELECT 1 AS x), b AS (SELECT x FROM a) SELECT * FROM b", false);
  ASSERT_TRUE(chained.ok()) << chained.error().to_string();
}

TEST(SelectPlanning, AggregatesAreCollectedOncePerDistinctCall) {
  Schema s = shop();
  // Entries are numbered as the calls appear: 0 is count(*), reused by count(*) + 1; 1 and 2 are
  // max(a) and min(a); 3 is sum(a). SUM(a) is a whole column, so it gets entry 4 although it
  // equals entry 3.
  auto p = plan_select(s, "SELECT count(*), count(*) + 1, max(a) + min(a), sum(a), SUM(a) FROM t", false);
  ASSERT_TRUE(p.ok()) << p.error().to_string();
  auto& plan = *p->select();
  // A whole-column aggregate is its own entry; inside expressions repeats are found by equivalence.
  ASSERT_EQ(plan.aggregates.size(), 5u);
  EXPECT_EQ(plan.aggregates[0].func.kind(), AggFunc::Count0);
  // count(*) has no argument expression in the SQL, yet its entry carries one in args.
  ASSERT_EQ(plan.aggregates[0].args.size(), 1u);
  // contains_aggregates is a bit set over plan.aggregates, with bit n standing for entry n.
  // Columns 0 and 1 both give 1 because they share entry 0, and max(a) + min(a) uses entries 1 and
  // 2, hence 0b110.
  EXPECT_EQ(plan.result_columns[0].contains_aggregates.bits(), 1u);
  EXPECT_EQ(plan.result_columns[1].contains_aggregates.bits(), 1u);
  EXPECT_EQ(plan.result_columns[2].contains_aggregates.bits(), 0b110u);
  EXPECT_EQ(plan.result_columns[3].contains_aggregates.bits(), 0b1000u);
  EXPECT_EQ(plan.result_columns[4].contains_aggregates.bits(), 0b10000u);

  // ALL spells out the default, so it must leave the distinct flag unset; the two calls over the
  // same column keep separate entries.
  auto distinct = plan_select(s, "SELECT count(DISTINCT a), count(ALL a) FROM t", false);
  ASSERT_TRUE(distinct.ok());
  EXPECT_TRUE(distinct->select()->aggregates[0].distinctness.distinct);
  EXPECT_FALSE(distinct->select()->aggregates[1].distinctness.distinct);
}

TEST(SelectPlanning, LimitAndOffsetForms) {
  Schema s = shop();
  // Constants are reduced to integers while planning: 2.0 gives 2, 1e1 gives 10, 0x10 gives 16 and
  // TRUE gives 1. A negative limit is kept as -1 rather than rewritten, and an absent OFFSET is
  // stored as 0, not left empty.
  struct Case {
    const char* sql;
    std::optional<std::int64_t> limit, offset;
    // Whether the expression itself is kept. A parameter has no value during planning, so with ?
    // the number is empty and the pointer is set; with a constant it is the other way round.
    bool limit_expr, offset_expr;
  } cases[] = {
      {"SELECT a FROM t LIMIT 10 OFFSET 5", 10, 5, false, false},
      {"SELECT a FROM t LIMIT 10", 10, 0, false, false},
      {"SELECT a FROM t LIMIT -1", -1, 0, false, false},
      {"SELECT a FROM t LIMIT 2.0 OFFSET 0x10", 2, 16, false, false},
      {"SELECT a FROM t LIMIT -1.0 OFFSET 1e1", -1, 10, false, false},
      {"SELECT a FROM t LIMIT TRUE", 1, 0, false, false},
      {"SELECT a FROM t LIMIT ? OFFSET ?", std::nullopt, std::nullopt, true, true},
  };
  for (auto& c : cases) {
    auto p = plan_select(s, c.sql, false);
    ASSERT_TRUE(p.ok()) << c.sql << ": " << p.error().to_string();
    auto& plan = *p->select();
    EXPECT_EQ(plan.limit, c.limit) << c.sql;
    EXPECT_EQ(plan.offset, c.offset) << c.sql;
    EXPECT_EQ(plan.limit_expr != nullptr, c.limit_expr) << c.sql;
    EXPECT_EQ(plan.offset_expr != nullptr, c.offset_expr) << c.sql;
  }
  // A compound carries its own limit and offset, separate from those of a single SELECT, and
  // converts 3.0 to 3 in the same way.
  auto compound = plan_select(s, "SELECT a FROM t UNION SELECT a FROM u LIMIT 3.0 OFFSET 2", false);
  ASSERT_TRUE(compound.ok());
  EXPECT_EQ(compound->compound()->limit, 3);
  EXPECT_EQ(compound->compound()->offset, 2);
  // A number that is no 64-bit integer was read as LIMIT 0 (no rows) or, in a compound, as no LIMIT at all.
  for (const char* sql : {"SELECT a FROM t LIMIT 1.5", "SELECT a FROM t LIMIT 99999999999999999999",
                          "SELECT a FROM t LIMIT 1 OFFSET 0.5", "SELECT a FROM t UNION SELECT a FROM u LIMIT 1.5"}) {
    // 1.5 and 0.5 have a fraction, and 99999999999999999999 is above 9223372036854775807, the
    // largest 64-bit integer. Simple and compound SELECTs must give the same message.
    EXPECT_EQ(plan_error(s, sql), "Parse error: datatype mismatch") << sql;
  }
}

TEST(SelectPlanning, CompoundArmsAndOrderByOrdinals) {
  Schema s = shop();
  // ORDER BY X matches the first arm's alias x regardless of case and so becomes ordinal 1. The
  // second arm also has an x, in position 2, but the first arm's name decides.
  auto p = plan_select(s, "SELECT a AS x, b FROM t UNION SELECT a, x FROM u UNION ALL SELECT 1, 2 ORDER BY X, 2 DESC",
                       false);
  ASSERT_TRUE(p.ok()) << p.error().to_string();
  auto& c = *p->compound();
  // Three arms give two entries here, since an entry holds the operator that links its arm to the
  // next one.
  ASSERT_EQ(c.left.size(), 2u);
  EXPECT_EQ(c.left[0].second, CompoundOperator::Union);
  EXPECT_EQ(c.left[1].second, CompoundOperator::UnionAll);
  ASSERT_TRUE(c.order_by.has_value());
  EXPECT_EQ(plan_to_text(*p),
            "SELECT t.a AS x, t.b FROM t UNION SELECT u.a, u.x FROM u UNION ALL SELECT 1, 2 ORDER BY 1 ASC, 2 DESC");
  // Ordinals count from 1, so 0 is out of range. The 1.5 below fails earlier, while being read as
  // an integer, and is neither rounded nor taken as an expression.
  EXPECT_EQ(plan_error(s, "SELECT a FROM t UNION SELECT a FROM u ORDER BY 0"), "Parse error: invalid column index: 0");
  EXPECT_EQ(plan_error(s, "SELECT a FROM t UNION SELECT a FROM u ORDER BY 1.5"),
            "Parse error: invalid digit found in string");
}

TEST(SelectPlanning, ValuesWithOrderByAndLimitIsSortedAndCounted) {
  Schema s = shop();
  auto p = plan_select(s, "VALUES (3), (1), (2) ORDER BY 1 DESC LIMIT 2", false);
  ASSERT_TRUE(p.ok()) << p.error().to_string();
  auto& plan = *p->select();
  EXPECT_EQ(plan.limit, 2);
  ASSERT_TRUE(plan.order_by.has_value());
  // The three rows sit behind a single FROM entry, and the SELECT around it holds the sort and the
  // limit.
  EXPECT_EQ(plan.table_references.joined_tables.size(), 1u);
}

TEST(SelectPlanning, ResultColumnNames) {
  Schema s = shop();
  auto p = plan_select(s, "SELECT a AS y, t.b, 1 + 2, rowid, id FROM t", false);
  ASSERT_TRUE(p.ok());
  auto& plan = *p->select();
  std::vector<std::optional<std::string>> names;
  for (auto& c : plan.result_columns) names.push_back(result_column_name(c, plan.table_references));
  // An alias wins, then the column's own name without its qualifier; 1 + 2 has neither and gets no
  // name. rowid is reported as id because t's INTEGER PRIMARY KEY column is its rowid.
  EXPECT_EQ(names, (std::vector<std::optional<std::string>>{"y", "b", std::nullopt, "id", "id"}));
  auto q = plan_select(s, "SELECT rowid FROM v2", false);
  ASSERT_TRUE(q.ok());
  // v2 has no INTEGER PRIMARY KEY column to stand for the rowid, so the name stays rowid.
  EXPECT_EQ(result_column_name(q->select()->result_columns[0], q->select()->table_references), "rowid");
}

}  // namespace
}  // namespace quorl::core
