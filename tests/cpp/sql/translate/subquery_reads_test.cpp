// Which tables of a query its subqueries may read, judged before they are planned: every table a planned
// subquery would read must be found (a miss lets the table's seek or loop run before the subquery can
// see its row); a name the subquery resolves by its own FROM items is no read.
#include <gtest/gtest.h>

#include "engine_harness.hpp"
#include "planner_harness.hpp"
#include "schema_builder.hpp"
#include "sql/core/translate/display/explain_query_plan.hpp"
#include "sql/core/translate/planner/subquery_reads.hpp"

namespace quorl::core {
namespace {

Schema shapes() {
  using testing::table;
  return testing::build_schema({table("t", "CREATE TABLE t(a, b)"), table("u", "CREATE TABLE u(k, b)"),
                                table("v", "CREATE TABLE v(k, w)"),
                                table("n", "CREATE TABLE n(c, d, PRIMARY KEY(c)) WITHOUT ROWID")});
}

// The joined tables (by identifier, in FROM order) read by the subqueries of the first WHERE term.
std::string reads(const Schema& s, const std::string& sql) {
  auto p = testing::plan_select(s, sql, false);
  if (!p.ok()) return "error: " + p.error().to_string();
  const SelectPlan& plan = *p->select();
  auto set = tables_read_by_subqueries(plan.where_clause.at(0).expr, plan.table_references, s);
  if (!set.ok()) return "error: " + set.error().to_string();
  std::string out;
  for (std::size_t q = 0; q < plan.table_references.joined_tables.size(); ++q) {
    if (set->contains_table(q)) out += (out.empty() ? "" : ",") + plan.table_references.joined_tables[q].identifier;
  }
  return out;
}

TEST(SubqueryReads, NamesResolvedInsideOrOutside) {
  Schema s = shapes();
  const struct {
    const char* where;
    const char* read;
  } cases[] = {
      {"x.a = 1", ""},                                                         // no subquery
      {"(SELECT count(*) FROM v WHERE y.k) > 0", "y"},                         // qualified
      {"(SELECT count(*) FROM v WHERE Y.\"k\") > 0", "y"},                     // any case, quoted
      {"(SELECT max(w) FROM v) = x.a", ""},                                    // bare, declared by v
      {"(SELECT max(w) FROM v WHERE w = a) = 1", "x"},                         // a: only x declares it
      {"(SELECT max(w) FROM v WHERE w = b) = 1", "x,y"},                       // b: both outer tables
      {"(SELECT 1 FROM v AS x WHERE x.k) = 1", ""},                            // the alias hides x
      {"(SELECT 1 FROM v AS y WHERE x.a) = 1", "x"},
      {"EXISTS (SELECT 1 FROM v WHERE EXISTS (SELECT 1 WHERE y.k = v.k))", "y"},  // nested
      {"x.a IN (SELECT k FROM v WHERE w = y.b)", "y"},
      {"(SELECT rowid) = 1", "x,y"},                                           // no FROM: the outer rowids
      {"(SELECT rowid FROM v) = 1", ""},
      {"(SELECT k FROM v UNION SELECT a FROM n) = 1", "x"},                    // each arm its own FROM
      {"(SELECT 1 FROM v JOIN n ON n.c = y.k) = 1", "y"},                      // ON clauses
      {"(SELECT 1 FROM (SELECT k FROM v WHERE w = x.a)) = 1", "x"},            // FROM-clause subquery
      {"(SELECT 1 FROM t AS z, (SELECT b) AS s) = 1", "x,y"},                  // ... sees no sibling item
      {"(WITH q AS (SELECT 1 AS z) SELECT k FROM q) = 1", "y"},                // a CTE is opaque: k counted
      {"(SELECT 1 FROM v WHERE w = x.a ORDER BY y.k LIMIT x.b) = 1", "x,y"},
      {"(SELECT count(*) FILTER (WHERE y.k) FROM v) = 1", "y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reads(s, std::string("SELECT 1 FROM t AS x, u AS y WHERE ") + c.where), c.read) << c.where;
  }
}

// A subquery reading a table of the query is evaluated in that table's loop: as a filter (it was run once,
// before an inner table's row, and read NULL) and never as that table's own seek key (the seek by it ran
// before the row it reads). A subquery reading nothing of the query still drives a seek.
TEST(SubqueryReads, CorrelatedSubqueriesWaitForTheRowsTheyRead) {
  using testing::I;
  using testing::T;
  using V = std::vector<std::string>;
  testing::Engine e;
  e.table("CREATE TABLE t0(c1, c2)", {{I(1), I(0)}});
  e.table("CREATE TABLE t2(c1 PRIMARY KEY, c2)", {{T("x"), I(1)}, {T("y"), I(0)}});
  e.table("CREATE TABLE t3(c0)", {{testing::N()}});
  e.table("CREATE TABLE t4(c1, c2)", {{T("x"), I(1)}});
  e.index("CREATE INDEX t4_c1 ON t4(c1)");
  e.table("CREATE TABLE p(id INTEGER PRIMARY KEY, code INTEGER)", {{I(1), I(10)}, {I(2), I(20)}, {I(3), I(30)}});
  e.index("CREATE INDEX p_code ON p(code)");
  const struct {
    const char* sql;
    V rows;
  } cases[] = {
      {"SELECT 1 FROM t0 AS a, t0 AS c WHERE (SELECT count(*) FROM t0 AS s0 WHERE c.c1) + a.c2", {"1"}},
      {"SELECT count(*) FROM t4 AS a WHERE (NULL NOT IN (SELECT c0 FROM t3 WHERE a.c2)) < a.c1", {"0"}},
      {"SELECT a.c1 FROM t2 AS a WHERE a.c1 = (SELECT min(b.c1) FROM t2 AS b WHERE b.c2 = a.c2)", {"x", "y"}},
      {"SELECT a.c1 FROM t2 AS a WHERE a.c1 > (SELECT b.c1 FROM t2 AS b WHERE b.c2 = a.c2 - 1)", {}},
      {"SELECT id FROM p WHERE code = (SELECT max(code) FROM p)", {"3"}},
      {"SELECT id FROM p WHERE id = (SELECT count(*) FROM p AS q WHERE q.code < p.code) + 1 ORDER BY id",
       {"1", "2", "3"}},
      {"SELECT p.id, t0.c1 FROM t0, p WHERE p.code = (SELECT 10 * (t0.c1 + t0.c2))", {"1|1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::rows_text(e.rows(c.sql)), c.rows) << c.sql;
  auto plan = [&](const std::string& sql) {
    auto p = testing::plan_select(e.schema(), sql);
    return p.ok() ? explain_query_plan_text(*p) : "error: " + p.error().to_string();
  };
  EXPECT_EQ(plan("SELECT id FROM p WHERE code = (SELECT max(code) FROM p)"),
            "QUERY PLAN\n`--SEARCH p USING INDEX p_code (code=?)\n");
  EXPECT_EQ(plan("SELECT id FROM p WHERE code = (SELECT max(q.code) FROM p AS q WHERE q.id < p.id)"),
            "QUERY PLAN\n`--SCAN p\n");
}

}  // namespace
}  // namespace quorl::core
