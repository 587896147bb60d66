// The rowid of a table without an INTEGER PRIMARY KEY: its three names (rowid, oid, _rowid_) unless a
// declared column takes one, and row-id seeks by equality and ranges as for a table whose alias column
// holds the rowid (such a table was scanned whole).
#include <gtest/gtest.h>

#include "engine_harness.hpp"
#include "planner_harness.hpp"
#include "sql/core/translate/display/explain_query_plan.hpp"
#include "write_plans.hpp"

namespace quorl::core {
namespace {

using testing::Engine;
using testing::I;
using testing::N;
using testing::T;
using testing::rows_text;
using V = std::vector<std::string>;

// t: no alias column (rowids 1..5); c: declared columns named oid and _rowid_; u: keys to join by.
Engine words() {
  Engine e;
  e.table("CREATE TABLE t(a TEXT, b)", {{T("one"), I(10)}, {T("two"), I(20)}, {T("three"), I(30)}, {T("four"), I(40)},
                                        {T("five"), I(50)}});
  e.table("CREATE TABLE c(oid, _rowid_)", {{T("x"), T("y")}, {I(1), I(2)}});
  e.table("CREATE TABLE u(k)", {{I(2)}, {I(5)}, {I(7)}, {N()}});
  return e;
}

std::string plan_text(Engine& e, const std::string& sql) {
  auto p = testing::plan_select(e.schema(), sql);
  return p.ok() ? explain_query_plan_text(*p) : "error: " + p.error().to_string();
}

// The rowid answers to rowid, oid and _rowid_ in any case, bare or qualified; a declared column of one of
// those names is that column (a bare oid over two tables is the one table's column, not an ambiguous rowid).
TEST(RowidAccess, NamesOfTheRowid) {
  Engine e = words();
  const struct {
    const char* sql;
    V rows;
  } cases[] = {
      {"SELECT rowid, oid, _rowid_, OID, _ROWID_ FROM t WHERE a = 'two'", {"2|2|2|2|2"}},
      {"SELECT t.rowid, t.oid, t._rowid_ FROM t WHERE b = 30", {"3|3|3"}},
      {"SELECT x.oid FROM t AS x WHERE x._rowid_ = 4", {"4"}},
      {"SELECT oid, _rowid_, rowid FROM c ORDER BY rowid", {"x|y|1", "1|2|2"}},
      {"SELECT c.oid, c._rowid_, c.rowid FROM c ORDER BY c.rowid", {"x|y|1", "1|2|2"}},
      {"SELECT oid FROM t, c WHERE t.rowid = 1 ORDER BY 1", {"1", "x"}},
      {"SELECT t.a FROM t, c WHERE t.rowid = c.oid", {"one"}},
      {"SELECT a FROM t WHERE oid IN (SELECT _rowid_ FROM c)", {"two"}},
      {"SELECT max(oid), min(_rowid_) FROM t", {"5|1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(rows_text(e.rows(c.sql)), c.rows) << c.sql;
  EXPECT_EQ(e.error("SELECT rowid FROM t, u"), "Parse error: ROWID is ambiguous");
  EXPECT_EQ(e.error("SELECT oid FROM t, u"), "Parse error: ROWID is ambiguous");
}

// Equality, ranges and joins on the rowid of a table without an alias seek by rowid: the rows are those of
// the comparison (the rowid compares under integer affinity: '3' finds row 3, 3.5 and 'abc' find none; a
// NULL bound finds nothing), and the plan is a rowid search. The scan that stood in for the seek compared
// '3' with the rowid as a text and found no row.
TEST(RowidAccess, SeeksWithoutAnAliasColumn) {
  Engine e = words();
  const struct {
    const char* sql;
    V rows;
  } cases[] = {
      {"SELECT a FROM t WHERE rowid = 3", {"three"}},
      {"SELECT a FROM t WHERE _rowid_ = '3'", {"three"}},
      {"SELECT a FROM t WHERE 3.0 = oid", {"three"}},
      {"SELECT a FROM t WHERE rowid = 3.5", {}},
      {"SELECT a FROM t WHERE rowid = 'abc'", {}},
      {"SELECT a FROM t WHERE rowid = NULL", {}},
      {"SELECT a FROM t WHERE rowid = 9", {}},
      {"SELECT a FROM t WHERE rowid > 3", {"four", "five"}},
      {"SELECT a FROM t WHERE rowid >= 2 AND rowid < 4", {"two", "three"}},
      {"SELECT a FROM t WHERE rowid > 2.5 AND 4 >= rowid", {"three", "four"}},
      {"SELECT a FROM t WHERE rowid < '3'", {"one", "two"}},
      {"SELECT a FROM t WHERE rowid <= 2 ORDER BY rowid DESC", {"two", "one"}},
      {"SELECT a FROM t WHERE rowid > NULL", {}},
      {"SELECT a FROM t WHERE rowid < 9223372036854775807 AND rowid > 4", {"five"}},
      {"SELECT a FROM t WHERE rowid IN (2, 4, 9)", {"two", "four"}},
      // Tested as filters, not seeks: the rowid compares as an INTEGER column all the same.
      {"SELECT a FROM t WHERE rowid < '3' OR b = 'x'", {"one", "two"}},
      {"SELECT a FROM t WHERE rowid IN ('1', 2)", {"one", "two"}},
      {"SELECT rowid = '2', '2' = oid FROM t WHERE b < 25", {"0|0", "1|1"}},
      {"SELECT u.k, t.a FROM u JOIN t ON t.rowid = u.k", {"2|two", "5|five"}},
      {"SELECT u.k, t.a FROM u LEFT JOIN t ON t.rowid = u.k", {"2|two", "5|five", "7|NULL", "NULL|NULL"}},
      {"SELECT k, (SELECT a FROM t WHERE rowid = u.k) FROM u", {"2|two", "5|five", "7|NULL", "NULL|NULL"}},
      {"SELECT count(*) FROM t AS x, t AS y WHERE y.rowid = x.rowid + 1", {"4"}},
  };
  for (const auto& c : cases) EXPECT_EQ(rows_text(e.rows(c.sql)), c.rows) << c.sql;
  EXPECT_EQ(rows_text(e.rows("SELECT a FROM t WHERE rowid = ?1", {I(4)})), V{"four"});

  const struct {
    const char* sql;
    const char* bounds;
  } searches[] = {{"SELECT a FROM t WHERE rowid = ?", "(rowid=?)"},
                  {"SELECT a FROM t WHERE _rowid_ = 2", "(rowid=?)"},
                  {"SELECT a FROM t WHERE oid > 2", "(rowid>?)"},
                  {"SELECT a FROM t WHERE rowid >= 2 AND rowid < 4", "(rowid>=? AND rowid<?)"}};
  for (const auto& s : searches) {
    EXPECT_EQ(plan_text(e, s.sql), std::string("QUERY PLAN\n`--SEARCH t USING INTEGER PRIMARY KEY ") + s.bounds + "\n")
        << s.sql;
  }
  // A declared column named oid is a column like any other: no rowid search.
  EXPECT_EQ(plan_text(e, "SELECT 1 FROM c WHERE oid = 1"), "QUERY PLAN\n`--SCAN c\n");
}

// A table read in its own order gives its rows in rowid order: ORDER BY rowid reads forwards or backwards
// instead of sorting (it sorted every row when no alias column named the rowid), and a rowid range
// keeps that order.
TEST(RowidAccess, OrderByRowidReadsInRowidOrder) {
  Engine e = words();
  const struct {
    const char* sql;
    V rows;
    bool sorted;  // whether the rows still go through a sort
  } cases[] = {
      {"SELECT a FROM t ORDER BY rowid", {"one", "two", "three", "four", "five"}, false},
      {"SELECT a FROM t ORDER BY oid DESC", {"five", "four", "three", "two", "one"}, false},
      {"SELECT a FROM t WHERE b > 15 ORDER BY _rowid_ DESC LIMIT 2", {"five", "four"}, false},
      {"SELECT a FROM t WHERE rowid BETWEEN 2 AND 4 ORDER BY rowid DESC", {"four", "three", "two"}, false},
      // Another order first: sorted; a declared column named oid is no rowid.
      {"SELECT a FROM t ORDER BY b / 20, rowid DESC", {"one", "three", "two", "five", "four"}, true},
      {"SELECT oid FROM c ORDER BY oid", {"1", "x"}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rows_text(e.rows(c.sql)), c.rows) << c.sql;
    EXPECT_EQ(e.program_has(c.sql, "SorterSort"), c.sorted) << c.sql;
  }
}

// UPDATE and DELETE find their rows through the same seeks.
TEST(RowidAccess, WritesSeekByRowid) {
  Engine e = words();
  auto write = [&](const std::string& sql) {
    auto plan = testing::plan_write(e.schema(), sql);
    ASSERT_TRUE(plan.ok()) << sql;
    auto program = e.program_of(std::move(*plan));
    ASSERT_TRUE(program.ok()) << sql;
    ASSERT_TRUE(e.run(*program).ok()) << sql;
  };
  write("UPDATE t SET b = 0 WHERE rowid = '2'");
  write("UPDATE t SET b = -1 WHERE oid > 3");
  write("DELETE FROM t WHERE _rowid_ = 1");
  write("DELETE FROM t WHERE rowid < 3 AND rowid > 1.5");
  EXPECT_EQ(rows_text(e.rows("SELECT rowid, a, b FROM t")), (V{"3|three|30", "4|four|-1", "5|five|-1"}));
}

}  // namespace
}  // namespace quorl::core
