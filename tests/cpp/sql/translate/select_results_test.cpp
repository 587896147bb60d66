// SELECT statements run end to end over small tables: the rows each clause produces, checked against
// hand-computed results, including the statements whose rows were wrong before (affinity of index probes,
// LEFT JOIN filters, IN over an empty subquery, shared evaluation of random(), order carried through a
// non-unique index, GROUP BY registers, DISTINCT with ORDER BY, parameter numbering).
#include <gtest/gtest.h>

#include "engine_harness.hpp"

namespace quorl::core {
namespace {

using testing::Engine;
using testing::I;
using testing::N;
using testing::T;
using testing::Rows;
using testing::rows_text;
using V = std::vector<std::string>;

struct Case {
  const char* sql;
  V rows;
};

// Runs every case and compares its rows; `note` tells the engine variants apart in failures.
void expect_rows(const Engine& e, std::initializer_list<Case> cases, const char* note = "") {
  for (auto& c : cases) EXPECT_EQ(rows_text(e.rows(c.sql)), c.rows) << c.sql << note;
}


// t: integer keys, texts, a NOCASE column; u: the right side of joins; g: groups.
Engine shop(bool with_indexes) {
  Engine e;
  e.table("CREATE TABLE t(id INTEGER PRIMARY KEY, code INTEGER, name TEXT, tag TEXT COLLATE NOCASE, x varchar(10))",
          {{I(1), I(4326), T("wgs"), T("A"), T("10")},
           {I(2), I(4258), T("etrs"), T("b"), T("20")},
           {I(3), I(27700), T("osgb"), T("a"), T("3")},
           {I(4), N(), T("none"), N(), N()}});
  e.table("CREATE TABLE u(k INTEGER, v INTEGER)", {{I(1), I(10)}, {I(1), I(11)}, {I(3), I(30)}, {I(9), I(90)}});
  e.table(
      "CREATE TABLE g(grp INTEGER, val INTEGER, label TEXT)",
      {{I(2), I(5), T("x")}, {I(1), I(1), T("y")}, {I(2), I(6), T("x")}, {I(1), I(2), T("z")}, {I(3), I(7), T("y")}});
  if (with_indexes) {
    e.index("CREATE INDEX t_code ON t(code)");
    e.index("CREATE INDEX t_tag ON t(tag)");
    e.index("CREATE INDEX u_k ON u(k)");
    e.index("CREATE INDEX g_grp ON g(grp)");
  }
  return e;
}

TEST(SelectResults, ProbesTakeTheColumnAffinityWithAndWithoutIndexes) {
  for (bool indexed : {false, true}) {
    Engine e = shop(indexed);
    expect_rows(e, {
        {"SELECT id FROM t WHERE code = '4326'", {"1"}},
        {"SELECT id FROM t WHERE code = CAST('4326' AS INTEGER)", {"1"}},
        {"SELECT id FROM t WHERE code = 4326.0", {"1"}},
        {"SELECT id FROM t WHERE code > '5000' ORDER BY id", {"3"}},
        {"SELECT id FROM t WHERE id = '2'", {"2"}},
        {"SELECT id FROM t WHERE code IN ('4258', '27700') ORDER BY id", {"2", "3"}},
        {"SELECT id FROM t WHERE x = 10", {"1"}},  // varchar is TEXT: 10 is compared as '10'
        {"SELECT id FROM t WHERE tag = 'a' ORDER BY id", {"1", "3"}},
        {"SELECT id FROM t WHERE tag = 'a' COLLATE BINARY", {"3"}},
        {"SELECT id FROM t WHERE code = 'abc'", {}},
    }, (indexed ? " (indexed)" : ""));
  }
}

// Every pairing of declared affinities (TEXT, INTEGER, REAL, BLOB, none) against literals and columns: a
// scan, a declared index and an automatic index must find the same rows. A Text comparison turns 10.0 into
// '10.0', the text a Text column stores (the scan used to compare '10', the probe '10.0').
TEST(SelectResults, MixedAffinityComparisonsAgreeWithAndWithoutIndexes) {
  for (bool indexed : {false, true}) {
    Engine e;
    e.table("CREATE TABLE tx(s TEXT, n INTEGER, r REAL, b BLOB, x)",
            {{T("10"), I(10), Value::real(10.0), T("10"), T("10")},
             {T(" 10"), I(11), Value::real(10.5), I(10), I(10)},
             {T("10.0"), T("12"), T("abc"), Value::real(10.0), Value::real(10.0)}});
    e.table("CREATE TABLE ty(s TEXT, n INTEGER, x)", {{T("10"), I(10), I(10)}, {T("10.0"), I(10), T("10")}});
    if (indexed) {
      for (const char* c : {"s", "n", "r", "b", "x"})
        e.index(std::string("CREATE INDEX tx_") + c + " ON tx(" + c + ")");
      for (const char* c : {"s", "n", "x"}) e.index(std::string("CREATE INDEX ty_") + c + " ON ty(" + c + ")");
    }
    expect_rows(e, {
        {"SELECT rowid FROM tx WHERE s = 10", {"1"}},
        {"SELECT rowid FROM tx WHERE s > 10 ORDER BY 1", {"3"}},
        {"SELECT rowid FROM tx WHERE s = 10.0", {"3"}},
        {"SELECT rowid FROM tx WHERE s > 10.0", {}},
        {"SELECT rowid FROM tx WHERE s IN (10.0, 99)", {"3"}},
        {"SELECT rowid FROM tx WHERE s > ' 10' ORDER BY 1", {"1", "3"}},
        {"SELECT rowid FROM tx WHERE n = ' 10'", {"1"}},
        {"SELECT rowid FROM tx WHERE n > '10.0' ORDER BY 1", {"2", "3"}},
        {"SELECT rowid FROM tx WHERE r = '10'", {"1"}},
        {"SELECT rowid FROM tx WHERE r > 10 ORDER BY 1", {"2", "3"}},
        {"SELECT rowid FROM tx WHERE b = 10 ORDER BY 1", {"2", "3"}},
        {"SELECT rowid FROM tx WHERE b = '10.0'", {}},
        {"SELECT rowid FROM tx WHERE x > 10", {"1"}},
        {"SELECT tx.rowid, ty.rowid FROM tx, ty WHERE tx.s = ty.s ORDER BY 1, 2", {"1|1", "3|2"}},
        {"SELECT tx.rowid, ty.rowid FROM tx, ty WHERE tx.s = ty.x ORDER BY 1, 2", {"1|1", "1|2"}},
        {"SELECT count(*) FROM tx, ty WHERE tx.s = ty.n", {"6"}},
        {"SELECT tx.rowid, ty.rowid FROM tx, ty WHERE tx.n = ty.s ORDER BY 1, 2", {"1|1", "1|2"}},
        {"SELECT tx.rowid, ty.rowid FROM tx, ty WHERE tx.b = ty.s ORDER BY 1, 2", {"1|1", "2|1", "3|2"}},
        {"SELECT tx.rowid, ty.rowid FROM tx, ty WHERE tx.x = ty.s ORDER BY 1, 2", {"1|1", "2|1", "3|2"}},
        {"SELECT tx.rowid, ty.rowid FROM tx, ty WHERE tx.b = ty.x ORDER BY 1, 2", {"1|2", "2|1", "3|1"}},
    }, (indexed ? " (indexed)" : ""));
  }
}

// NOT INDEXED reads the table without its indexes (a rowid lookup still counts); INDEXED BY names an index
// of the table, or fails.
TEST(SelectResults, IndexHints) {
  Engine e = shop(true);
  EXPECT_FALSE(e.program_has("SELECT id FROM t NOT INDEXED WHERE code = 4326", "SeekGE"));
  EXPECT_TRUE(e.program_has("SELECT id FROM t INDEXED BY t_code WHERE code = 4326", "SeekGE"));
  EXPECT_FALSE(e.program_has("SELECT u.v FROM t, u NOT INDEXED WHERE u.k = t.id AND t.id = 1", "SeekGE"));
  expect_rows(e, {
      {"SELECT id FROM t NOT INDEXED WHERE code = '4326'", {"1"}},
      {"SELECT id FROM t NOT INDEXED WHERE id = 2", {"2"}},
      {"SELECT u.v FROM t, u NOT INDEXED WHERE u.k = t.id AND t.id = 1 ORDER BY 1", {"10", "11"}},
      {"SELECT id FROM t INDEXED BY t_tag WHERE tag = 'a' ORDER BY id", {"1", "3"}},
  });
  EXPECT_EQ(e.error("SELECT id FROM t INDEXED BY u_k"), "Parse error: no such index: u_k");
}

TEST(SelectResults, JoinsAndLeftJoinFilters) {
  for (bool indexed : {false, true}) {
    Engine e = shop(indexed);
    expect_rows(
        e,
        {
            {"SELECT t.id, u.v FROM t JOIN u ON u.k = t.id ORDER BY u.v", {"1|10", "1|11", "3|30"}},
            {"SELECT t.id, u.v FROM t LEFT JOIN u ON u.k = t.id ORDER BY t.id, u.v",
             {"1|10", "1|11", "2|NULL", "3|30", "4|NULL"}},
            // A WHERE term on the optional side sees the NULL row: it keeps or drops it like any row.
            {"SELECT t.id FROM t LEFT JOIN u ON u.k = t.id WHERE u.v IS NULL ORDER BY t.id", {"2", "4"}},
            {"SELECT t.id, u.v FROM t LEFT JOIN u ON u.k = t.id WHERE u.k = 1 ORDER BY u.v", {"1|10", "1|11"}},
            {"SELECT t.id, u.v FROM t LEFT JOIN u ON u.k = t.id AND u.v > 10 ORDER BY t.id",
             {"1|11", "2|NULL", "3|30", "4|NULL"}},
            {"SELECT count(*) FROM t, u", {"16"}},
            // The row of NULLs of a subquery or VALUES on the right: its result registers, not its last row.
            {"SELECT t.id, s.v FROM t LEFT JOIN (SELECT k, v FROM u WHERE v > 10) AS s ON s.k = t.id ORDER BY 1, 2",
             {"1|11", "2|NULL", "3|30", "4|NULL"}},
            {"SELECT t.id, v.column1 FROM t LEFT JOIN (VALUES (2), (4)) AS v ON v.column1 = t.id ORDER BY 1",
             {"1|NULL", "2|2", "3|NULL", "4|4"}},
            // b.id is a rowid, but on b's row of NULLs it is NULL: the seek on c must find nothing (t_code holds
            // a NULL code).
            {"SELECT a.k, b.id, c.id FROM u AS a LEFT JOIN t AS b ON b.id = a.k + 10 LEFT JOIN t AS c ON c.code = b.id "
             "ORDER BY 1",
             {"1|NULL|NULL", "1|NULL|NULL", "3|NULL|NULL", "9|NULL|NULL"}},
        },
        (indexed ? " (indexed)" : ""));
  }
}

// The row of NULLs of an unmatched outer row is the last row of the inner loop: the inner cursor, left by
// the previous outer row's seek before further entries (a descending index keeps its NULL keys last), was
// stepped on and joined those entries to the NULL key.
TEST(SelectResults, LeftJoinRowOfNullsAndCorrelatedSubqueries) {
  Engine e;
  e.table("CREATE TABLE x(a INTEGER)", {{I(2)}, {N()}, {I(7)}});
  e.table("CREATE TABLE y(id INTEGER PRIMARY KEY, a INTEGER)", {{I(1), I(3)}, {I(2), I(2)}, {I(3), I(1)}, {I(4), N()}});
  e.index("CREATE INDEX y_a ON y(a DESC)");
  expect_rows(e, {
      {"SELECT x.a, y.id FROM x LEFT JOIN y ON y.a = x.a", {"2|2", "NULL|NULL", "7|NULL"}},
      {"SELECT count(*) FROM x LEFT JOIN y ON y.a = x.a LEFT JOIN y AS z ON z.a = y.a", {"3"}},
      // A correlated subquery's key from the right table is NULL on its row of NULLs (the rowid was taken
      // for never NULL, and the seek ran over the NULL key), and a term holding a subquery waits for the
      // innermost loop (it read the right table before that loop had a row).
      {"SELECT x.a, y.id FROM x LEFT JOIN y ON y.a = x.a WHERE (SELECT count(*) FROM y AS s WHERE s.a >= y.id) > 0",
       {"2|2"}},
      {"SELECT x.rowid, y.id FROM x LEFT JOIN y ON 1 WHERE x.rowid + 1 = (SELECT y.id)", {"1|2", "2|3", "3|4"}},
      {"SELECT x.rowid, y.id FROM x, y WHERE x.rowid = (SELECT y.id - 1) ORDER BY 1", {"1|2", "2|3", "3|4"}},
  });
  // The seek of x = 2 into y is deferred until a column of y is read; the WHERE term fails first, and the
  // row of NULLs of x = 5 then read the row its index cursor stood on.
  Engine f;
  f.table("CREATE TABLE x(a INTEGER)", {{I(2)}, {I(5)}});
  f.table("CREATE TABLE y(id INTEGER PRIMARY KEY, a INTEGER, b TEXT)",
          {{I(1), I(2), T("two")}, {I(2), I(9), T("nine")}});
  f.index("CREATE INDEX y_a ON y(a)");
  expect_rows(f, {{"SELECT x.a, y.id, y.b FROM x LEFT JOIN y ON y.a = x.a WHERE x.a IN (SELECT 5)", {"5|NULL|NULL"}}});
}

// An inner table without rowid gets no automatic index: the index's entries led back to the table through
// a rowid it does not have, and the join lost its rows.
TEST(SelectResults, InnerTableWithoutRowidJoinsByScan) {
  Engine e;
  e.table("CREATE TABLE a(b, e)", {{I(1), I(5)}, {I(2), I(1)}});
  e.table("CREATE TABLE k(k TEXT PRIMARY KEY, v) WITHOUT ROWID", {{T("x"), I(1)}, {T("y"), I(5)}});
  expect_rows(e, {
      {"SELECT a.b, k.k FROM a, k WHERE a.e >= 2 AND k.v IN (SELECT b FROM a) AND k.k > ''", {"1|x"}},
      {"SELECT a.b, k.k FROM a JOIN k ON k.v = a.e ORDER BY 1", {"1|y", "2|x"}},
  });
}

// An automatic index over a table without rowids carries the table's primary key, so that a column it
// lacks (a subquery in the statement may read any column) is read from the table's own row, found by that
// key. Without it the row read as unpositioned: the LEFT JOIN gave its row of NULLs, the WHERE took nothing.
// Each of these reads its inner table through an automatic index.
TEST(SelectResults, AutomaticIndexOfATableWithoutRowidReadsItsRows) {
  Engine e;
  e.table("CREATE TABLE w(c0 PRIMARY KEY, c4) WITHOUT ROWID", {{I(1), I(0)}, {I(2), I(5)}});
  e.table("CREATE TABLE n(c0)", {{N()}});
  e.table("CREATE TABLE p(c0, c1, PRIMARY KEY(c0, c1)) WITHOUT ROWID", {{I(0), I(0)}, {I(3), I(-1)}});
  e.table("CREATE TABLE q(c0, c1)", {{N(), I(0)}, {I(2), I(1)}});
  expect_rows(
      e, {
             {"SELECT b.c0, b.c4 FROM n AS a LEFT JOIN w AS b ON b.c0 > 0 WHERE (SELECT 1) ORDER BY 1", {"1|0", "2|5"}},
             {"SELECT b.c0, b.c4 FROM n AS a LEFT JOIN w AS b ON b.c0 > 0 ORDER BY 1", {"1|0", "2|5"}},
             {"SELECT a.c1 FROM q AS b CROSS JOIN p AS a WHERE a.c1 >= b.c1 - 1 AND (SELECT 1) ORDER BY 1",
              {"-1", "0", "0"}},
             {"SELECT a.c0, (SELECT a.c4 + b.c0) FROM q AS b CROSS JOIN w AS a WHERE a.c4 > b.c1 ORDER BY 1, 2",
              {"2|NULL", "2|7"}},
         });
}

// min() and max() compare texts under their argument's collation, as ORDER BY does: an explicit COLLATE,
// else the column's (they compared every text as BINARY).
TEST(SelectResults, MinAndMaxCompareUnderTheArgumentsCollation) {
  Engine e;
  e.table("CREATE TABLE u(c TEXT COLLATE NOCASE, d TEXT, g INTEGER)",
          {{T("a "), T("a "), I(1)}, {T("B"), T("B"), I(1)}, {T("b"), T("b"), I(2)}, {T("A"), T("A"), I(2)}});
  expect_rows(e, {
      {"SELECT max(c), min(c) FROM u WHERE g = 1", {"B|a "}},
      {"SELECT max(d), min(d) FROM u WHERE g = 1", {"a |B"}},
      {"SELECT max(d COLLATE NOCASE), min(d COLLATE NOCASE) FROM u WHERE g = 1", {"B|a "}},
      {"SELECT max(c COLLATE BINARY), min(c COLLATE BINARY) FROM u WHERE g = 1", {"a |B"}},
      {"SELECT g, max(c), min(c) FROM u GROUP BY g", {"1|B|a ", "2|b|A"}},
      {"SELECT g, max(d), min(d) FROM u GROUP BY g", {"1|a |B", "2|b|A"}},
      {"SELECT max(x) FROM (SELECT c AS x FROM u WHERE g = 1)", {"B"}},
      {"SELECT c FROM u WHERE g = 1 ORDER BY c DESC LIMIT 1", {"B"}},
  });
}

TEST(SelectResults, SubqueriesAndInLists) {
  Engine e = shop(true);
  expect_rows(e, {
      // IN over no rows is false and NOT IN true, whatever the left side holds.
      {"SELECT NULL IN (SELECT k FROM u WHERE k > 100), NULL NOT IN (SELECT k FROM u WHERE k > 100)", {"0|1"}},
      {"SELECT 1 IN (SELECT k FROM u), 2 IN (SELECT k FROM u), NULL IN (SELECT k FROM u)", {"1|0|NULL"}},
      {"SELECT NULL IN (), 1 NOT IN ()", {"0|1"}},
      {"SELECT 2 IN (1, NULL), 1 IN (NULL, 1), 1 NOT IN (NULL, 2)", {"NULL|1|NULL"}},
      {"SELECT id FROM t WHERE id IN (SELECT k FROM u) ORDER BY id", {"1", "3"}},
      {"SELECT id FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.k = t.id) ORDER BY id", {"1", "3"}},
      {"SELECT id, (SELECT max(v) FROM u WHERE u.k = t.id) FROM t ORDER BY id", {"1|11", "2|NULL", "3|30", "4|NULL"}},
      {"SELECT (SELECT v FROM u ORDER BY v DESC LIMIT 1)", {"90"}},
      {"SELECT * FROM (SELECT k, v FROM u WHERE v > 10) AS s WHERE s.k < 5 ORDER BY v", {"1|11", "3|30"}},
      // Without a FROM clause there is no loop to test a WHERE term in: subqueries and an enclosing
      // query's columns are tested all the same.
      {"SELECT 1 WHERE NULL IN (SELECT k FROM u WHERE k > 100)", {}},
      {"SELECT 1 WHERE EXISTS (SELECT 1 FROM u WHERE k > 100)", {}},
      {"SELECT 1 WHERE 3 IN (SELECT k FROM u)", {"1"}},
      {"SELECT id, (SELECT 'yes' WHERE t.code > 5000) FROM t ORDER BY id", {"1|NULL", "2|NULL", "3|yes", "4|NULL"}},
  });
  EXPECT_EQ(e.error("SELECT 1 IN (SELECT k, v FROM u)"), "Parse error: sub-select returns 2 columns - expected 1");
  // A compound in an expression is read as SELECT * FROM (compound), correlated arms included.
  expect_rows(
      e,
      {
          {"SELECT 2 IN (SELECT v FROM u UNION ALL SELECT NULL), 30 IN (SELECT v FROM u UNION SELECT 2)", {"NULL|1"}},
          {"SELECT (SELECT v FROM u UNION SELECT 95 ORDER BY 1 DESC LIMIT 1), EXISTS (SELECT 1 INTERSECT SELECT 2)",
           {"95|0"}},
          {"SELECT id FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.k = t.id UNION ALL SELECT 1 WHERE t.id = 4) ORDER "
           "BY id",
           {"1", "3", "4"}},
      });
}

// IN (SELECT ...) compares as `lhs = value` would: under the affinity of both operands and the collation of
// the left operand, else of the subquery's column.
TEST(SelectResults, InSubqueryComparesWithAffinityAndCollation) {
  Engine e = shop(true);
  expect_rows(e, {
      {"SELECT id FROM t WHERE code IN (SELECT '4326')", {"1"}},
      {"SELECT id FROM t WHERE '4258' IN (SELECT code FROM t) AND id = 1", {"1"}},
      {"SELECT id FROM t WHERE x IN (SELECT 20)", {"2"}},  // TEXT column: 20 compared as '20'
      {"SELECT 1 IN (SELECT '1'), '1' IN (SELECT 1)", {"0|0"}},
      // t.tag holds a NULL: a value not found is then unknown.
      {"SELECT 'B' IN (SELECT tag FROM t), 'B' COLLATE BINARY IN (SELECT tag FROM t)", {"1|NULL"}},
      {"SELECT 'B' IN (SELECT tag FROM t WHERE tag IS NOT NULL), 'B' COLLATE BINARY IN (SELECT tag FROM t WHERE tag "
       "IS NOT NULL)",
       {"1|0"}},
      {"SELECT id FROM t WHERE tag IN (SELECT 'B')", {"2"}},
  });
}

// A column's collation decides which rows are one row for DISTINCT, count(DISTINCT), UNION, INTERSECT and
// EXCEPT, and it follows the column through a FROM-clause subquery.
TEST(SelectResults, CollationsDecideDuplicatesAndCarryThroughSubqueries) {
  Engine e;
  e.table("CREATE TABLE c(w TEXT COLLATE NOCASE, z TEXT)",
          {{T("b"), T("b")}, {T("A"), T("A")}, {T("a"), T("a")}, {T("B"), T("B")}});
  expect_rows(e, {
      {"SELECT DISTINCT w FROM c", {"b", "A"}},
      {"SELECT DISTINCT z FROM c", {"b", "A", "a", "B"}},
      {"SELECT DISTINCT z COLLATE NOCASE FROM c", {"b", "A"}},
      {"SELECT count(DISTINCT w), count(DISTINCT z), count(DISTINCT z COLLATE NOCASE) FROM c", {"2|4|2"}},
      {"SELECT count(*) FROM (SELECT w FROM c UNION SELECT w FROM c)", {"2"}},
      {"SELECT count(*) FROM (SELECT z FROM c UNION SELECT z FROM c)", {"4"}},
      // The first arm whose column has a collation gives it: a literal has none.
      {"SELECT count(*) FROM (SELECT 'A' UNION SELECT w FROM c)", {"2"}},
      {"SELECT count(*) FROM (SELECT z FROM c INTERSECT SELECT 'A')", {"1"}},
      {"SELECT count(*) FROM (SELECT w FROM c INTERSECT SELECT 'A')", {"1"}},
      {"SELECT count(*) FROM (SELECT w FROM c EXCEPT SELECT 'A')", {"1"}},
      {"SELECT count(*) FROM (SELECT z FROM c EXCEPT SELECT 'A')", {"3"}},
      {"SELECT x FROM (SELECT w AS x FROM c) WHERE x = 'a'", {"A", "a"}},
      {"SELECT count(DISTINCT x) FROM (SELECT w AS x FROM c)", {"2"}},
      {"SELECT x FROM (SELECT w AS x, rowid AS r FROM c) ORDER BY x, r", {"A", "a", "b", "B"}},
  });
}

// A correlated subquery evaluated for a group (ORDER BY, HAVING) reads the group's columns, not whatever row
// the table's cursor was left on; one in an aggregate's argument reads columns that no index covers.
TEST(SelectResults, CorrelatedSubqueriesOfGroupedQueries) {
  for (bool indexed : {false, true}) {
    Engine e = shop(indexed);
    expect_rows(e, {
        {"SELECT grp FROM g GROUP BY grp ORDER BY (SELECT -max(v) FROM u WHERE u.k = g.grp)", {"2", "3", "1"}},
        {"SELECT grp, count(*) FROM g GROUP BY grp HAVING (SELECT count(*) FROM u WHERE u.k = g.grp) = count(*)",
         {"1|2", "3|1"}},
        {"SELECT grp, sum((SELECT count(*) FROM u WHERE u.v > g.val * 10)) FROM g GROUP BY grp", {"1|5", "2|2", "3|1"}},
    }, (indexed ? " (indexed)" : ""));
  }
}

// A range bound that is NULL matches nothing: the seek must not run on to wherever NULL sorts in the index
// (the end of the range of a DESC column), since the term it stands for is not tested again.
TEST(SelectResults, NullRangeBoundsMatchNothing) {
  for (const char* order : {"ASC", "DESC"}) {
    Engine e;
    e.table("CREATE TABLE m(a INTEGER, b REAL)",
            {{I(1), Value::real(1.0)}, {I(1), Value::real(2.0)}, {I(1), N()}, {I(2), Value::real(5.0)}});
    e.index(std::string("CREATE INDEX m_ab ON m(a, b ") + order + ")");
    const std::string note = std::string(" (b ") + order + ")";
    for (const char* sql : {"SELECT count(*) FROM m WHERE a = 1 AND b > NULL", "SELECT count(*) FROM m WHERE a = 1 "
                                                                               "AND b < NULL",
                            "SELECT count(*) FROM m WHERE a = 1 AND b > ?1", "SELECT count(*) FROM m WHERE a = 1 "
                                                                             "AND b <= ?1"}) {
      EXPECT_EQ(rows_text(e.rows(sql, {N()})), V{"0"}) << sql << note;
    }
    expect_rows(e, {
        {"SELECT x.b FROM m AS x WHERE EXISTS (SELECT 1 FROM m AS y WHERE y.a = x.a AND y.b > x.b)", {"1.0"}},
        {"SELECT x.b FROM m AS x WHERE EXISTS (SELECT 1 FROM m AS y WHERE y.a = x.a AND y.b < x.b)", {"2.0"}},
    }, note.c_str());
  }
}

// NULL keys sort below every value: a range bounded on one side must step over them, whatever the index
// direction and the scan direction (a < 3 read the NULL keys of a single-column index as matches).
TEST(SelectResults, OneSidedIndexRangesSkipNullKeys) {
  for (const char* order : {"ASC", "DESC"}) {
    Engine e;
    e.table("CREATE TABLE m(a INTEGER, b INTEGER)",
            {{N(), I(1)}, {I(1), I(2)}, {I(5), I(3)}, {N(), I(4)}, {I(1), N()}, {I(2), I(6)}});
    e.index(std::string("CREATE INDEX m_a ON m(a ") + order + ")");
    e.index(std::string("CREATE INDEX m_ab ON m(a, b ") + order + ")");
    const std::string note = std::string(" (") + order + ")";
    expect_rows(e, {
        {"SELECT b FROM m INDEXED BY m_a WHERE a < 3 ORDER BY b", {"NULL", "2", "6"}},
        {"SELECT b FROM m INDEXED BY m_a WHERE a <= 2 ORDER BY a DESC, b", {"6", "NULL", "2"}},
        {"SELECT a FROM m INDEXED BY m_a WHERE a < 9 ORDER BY a", {"1", "1", "2", "5"}},
        {"SELECT a FROM m INDEXED BY m_a WHERE a < 9 ORDER BY a DESC", {"5", "2", "1", "1"}},
        {"SELECT count(*) FROM m INDEXED BY m_a WHERE a > -9", {"4"}},
        {"SELECT a FROM m INDEXED BY m_ab WHERE a = 1 AND b < 5", {"1"}},
        {"SELECT a FROM m INDEXED BY m_ab WHERE a = 1 AND b <= 5 ORDER BY b DESC", {"1"}},
    }, note.c_str());
  }
}

// A subquery whose own subquery reads an enclosing table runs again for each row; one whose subqueries
// read nothing outside runs once (nested IN lists over a large table took cubic time when every nesting
// counted as correlated).
TEST(SelectResults, CorrelationThroughNestedSubqueries) {
  Engine e = shop(true);
  expect_rows(
      e, {
             {"SELECT id FROM t WHERE EXISTS (SELECT 1 FROM u WHERE EXISTS (SELECT 1 WHERE u.k = t.id)) ORDER BY id",
              {"1", "3"}},
             {"SELECT id FROM t WHERE id IN (SELECT k FROM u WHERE k IN (SELECT t.id)) ORDER BY id", {"1", "3"}},
             {"SELECT id, (SELECT (SELECT t.name || '!')) FROM t WHERE id < 3", {"1|wgs!", "2|etrs!"}},
             {"SELECT id FROM t WHERE 1 IN (SELECT (SELECT 1 WHERE t.code > 5000) UNION ALL SELECT 2)", {"3"}},
             {"SELECT id FROM t WHERE id IN (SELECT k FROM u WHERE k IN (SELECT id FROM t WHERE code > 5000))", {"3"}},
         });
  // Where a Once goes on re-entry: past the subquery's code (runs once), or to the next instruction.
  auto reentry = [&](const std::string& sql) {
    auto p = e.prepare(sql);
    EXPECT_TRUE(p.ok()) << sql;
    std::vector<bool> runs_again;
    if (!p.ok()) return runs_again;
    for (std::size_t i = 0; i < p->instructions.size(); ++i) {
      if (auto* once = p->instructions[i].insn.get_if<vdbe::insn::Once>()) {
        runs_again.push_back(once->target_pc_when_reentered.raw() == i + 1);
      }
    }
    return runs_again;
  };
  EXPECT_EQ(reentry("SELECT id FROM t WHERE id IN (SELECT k FROM u WHERE k IN (SELECT id FROM t WHERE code > 5000))"),
            (std::vector<bool>{false, false}));
  EXPECT_EQ(reentry("SELECT id FROM t WHERE id IN (SELECT k FROM u WHERE k IN (SELECT t.id))"),
            (std::vector<bool>{true, true}));
}

TEST(SelectResults, NonDeterministicOperandsAreEvaluatedEachTime) {
  Engine e = shop(false);
  // random() = random() compares two draws; sharing one evaluation made it always 1.
  auto rows = e.rows("SELECT count(*) FROM t, u, g WHERE random() = random()");
  EXPECT_EQ(rows_text(rows), V{"0"});
  EXPECT_EQ(rows_text(e.rows("SELECT count(*) FROM t WHERE code = code")), V{"3"});
}

TEST(SelectResults, AggregatesGroupingAndOrdering) {
  for (bool indexed : {false, true}) {
    Engine e = shop(indexed);
    expect_rows(e, {
        {"SELECT grp, sum(val), count(*) FROM g GROUP BY grp", {"1|3|2", "2|11|2", "3|7|1"}},
        {"SELECT grp, sum(val) FROM g GROUP BY grp ORDER BY grp DESC", {"3|7", "2|11", "1|3"}},
        {"SELECT grp FROM g GROUP BY grp ORDER BY grp, grp", {"1", "2", "3"}},
        // A group's output that starts with constant code (hoisted to the program's start) ran the start-up
        // code again instead of the output: these looped forever.
        {"SELECT 1 FROM g GROUP BY grp", {"1", "1", "1"}},
        {"SELECT 'k', 2 FROM g GROUP BY grp ORDER BY 1", {"k|2", "k|2", "k|2"}},
        {"SELECT grp, count(DISTINCT label) FROM g GROUP BY grp", {"1|2", "2|1", "3|1"}},
        {"SELECT grp, group_concat(label, ';') FROM g GROUP BY grp HAVING count(*) > 1", {"1|y;z", "2|x;x"}},
        {"SELECT grp FROM g GROUP BY grp HAVING sum(val) BETWEEN 3 AND 7", {"1", "3"}},
        {"SELECT sum(val BETWEEN 2 AND 6) FROM g", {"3"}},
        {"SELECT count(*), max(val), min(label) FROM g", {"5|7|x"}},
        {"SELECT count(*) FROM g WHERE val > 100", {"0"}},
        // A constant false WHERE jumped over the GROUP BY set-up that the pass after the loops reads.
        {"SELECT grp, count(*) FROM g WHERE 0 GROUP BY grp", {}},
        {"SELECT grp, count(DISTINCT val) FROM g WHERE grp IN () GROUP BY grp ORDER BY 2", {}},
        {"SELECT count(*), max(val) FROM g WHERE 0", {"0|NULL"}},
        // OFFSET counts distinct rows; in index order a duplicate of a skipped row came out.
        {"SELECT DISTINCT grp FROM g ORDER BY grp LIMIT 2 OFFSET 1", {"2", "3"}},
        {"SELECT DISTINCT label FROM g ORDER BY label DESC LIMIT 1 OFFSET 1", {"y"}},
        {"SELECT DISTINCT label FROM g ORDER BY val", {"y", "z", "x"}},
        {"SELECT DISTINCT grp FROM g ORDER BY grp DESC", {"3", "2", "1"}},
        {"SELECT val FROM g ORDER BY grp, val DESC LIMIT 3 OFFSET 1", {"1", "6", "5"}},
    }, (indexed ? " (indexed)" : ""));
  }
  Engine e = shop(false);
  for (const char* sql : {"SELECT grp FROM g WHERE count(*) > 1", "SELECT grp FROM g WHERE sum(val) > 1"}) {
    EXPECT_EQ(e.error(sql), "Parse error: aggregation function in non-aggregation context") << sql;
  }
}

TEST(SelectResults, LimitOffsetAndTheCountShortcut) {
  Engine e = shop(true);
  expect_rows(e,
              {
                  {"SELECT count(*) FROM t", {"4"}},
                  {"SELECT count(*) FROM t LIMIT 1 OFFSET 1", {}},
                  {"SELECT count(*) FROM t LIMIT 0", {}},
                  {"SELECT count(*), 1 FROM t LIMIT 1 OFFSET 1", {}},
                  {"SELECT id FROM t ORDER BY id LIMIT 2 OFFSET 1", {"2", "3"}},
                  {"SELECT id FROM t LIMIT -1 OFFSET 3", {"4"}},
                  {"VALUES (3), (1), (2) ORDER BY 1 DESC LIMIT 2", {"3", "2"}},
                  {"SELECT 1 UNION SELECT 1", {"1"}},
                  {"SELECT 1 UNION ALL SELECT 1", {"1", "1"}},
                  {"SELECT k FROM u EXCEPT SELECT id FROM t", {"9"}},
                  {"SELECT k FROM u INTERSECT SELECT id FROM t", {"1", "3"}},
                  {"SELECT v FROM u UNION SELECT code FROM t ORDER BY 1 DESC LIMIT 2", {"27700", "4326"}},
                  {"SELECT 1 UNION VALUES (2)", {"1", "2"}},
                  // LIMIT 0 inside a subquery delivers no row (the countdown only ended after the first one).
                  {"SELECT (SELECT k FROM u LIMIT 0), EXISTS (SELECT k FROM u LIMIT 0), 1 IN (SELECT k FROM u LIMIT 0)",
                   {"NULL|0|0"}},
                  {"SELECT count(*) FROM (SELECT k FROM u LIMIT 0)", {"0"}},
              });
  EXPECT_EQ(rows_text(e.rows("SELECT id FROM t ORDER BY id LIMIT ?", {I(2)})), (V{"1", "2"}));
  EXPECT_EQ(rows_text(e.rows("SELECT id FROM t ORDER BY id LIMIT ?", {N()})), (V{"1", "2", "3", "4"}));
}

// ORDER BY ... LIMIT opens its sorter with the count of rows it keeps, the LIMIT plus the OFFSET as they
// are when the sorter opens; GROUP BY's sorter, and a sort without LIMIT, keep every row. Whatever the
// bound values (NULL, negative, zero, an OFFSET past the rows), the rows are those of the full sort.
TEST(SelectResults, OrderByLimitKeepsOnlyTheRowsItDelivers) {
  Engine e = shop(false);
  auto keeps_rows = [&](const std::string& sql) {
    auto program = e.prepare(sql);
    EXPECT_TRUE(program.ok()) << sql;
    if (!program.ok()) return false;
    return std::any_of(program->instructions.begin(), program->instructions.end(), [](const auto& i) {
      const auto* open = i.insn.template get_if<vdbe::insn::SorterOpen>();
      return open && open->keep_reg.has_value();
    });
  };
  EXPECT_TRUE(keeps_rows("SELECT val FROM g ORDER BY grp LIMIT 2"));
  EXPECT_TRUE(keeps_rows("SELECT val FROM g ORDER BY grp DESC LIMIT ?1 OFFSET ?2"));
  EXPECT_TRUE(keeps_rows("SELECT grp, count(*) FROM g GROUP BY grp ORDER BY 2 LIMIT 1"));
  EXPECT_FALSE(keeps_rows("SELECT val FROM g ORDER BY grp"));
  EXPECT_FALSE(keeps_rows("SELECT grp, count(*) FROM g GROUP BY grp"));
  // g sorted by grp DESC, val: 7, 5, 6, 1, 2.
  struct Bound {
    Value limit, offset;
    V rows;
  };
  for (const Bound& b : std::vector<Bound>{{I(2), I(0), {"7", "5"}},
                                           {I(2), I(1), {"5", "6"}},
                                           {N(), I(0), {"7", "5", "6", "1", "2"}},
                                           {I(-1), I(3), {"1", "2"}},
                                           {I(0), I(0), {}},
                                           {I(2), I(-3), {"7", "5"}},
                                           {I(10), I(4), {"2"}},
                                           {I(3), N(), {"7", "5", "6"}}}) {
    EXPECT_EQ(rows_text(e.rows("SELECT val FROM g ORDER BY grp DESC, val LIMIT ?1 OFFSET ?2", {b.limit, b.offset})),
              b.rows)
        << b.limit.display_text() << " " << b.offset.display_text();
  }
  // A row the sorter will not keep still fails the statement when a result column fails for it, and
  // still counts for DISTINCT: the rows are those of the full sort.
  EXPECT_NE(e.error("SELECT val, json(CASE WHEN grp = 3 THEN 'bad' ELSE '1' END) FROM g ORDER BY grp LIMIT 1")
                .find("malformed JSON"),
            std::string::npos);
  e.table("CREATE TABLE h(val INTEGER, label TEXT)", {{I(1), T("a")}, {I(2), T("b")}, {I(0), T("c")}, {I(9), T("c")}});
  EXPECT_EQ(rows_text(e.rows("SELECT DISTINCT label FROM h ORDER BY val DESC LIMIT 2")),
            rows_text(e.rows("SELECT * FROM (SELECT DISTINCT label FROM h ORDER BY val DESC) LIMIT 2")));
}

// A compound's LIMIT or OFFSET from a parameter, and VALUES arms under a compound ORDER BY, are read as
// SELECT * FROM (compound) and SELECT * FROM (VALUES ...).
TEST(SelectResults, CompoundsWithParameterLimitsAndValuesArms) {
  Engine e = shop(false);
  EXPECT_EQ(
      rows_text(e.rows("SELECT k FROM u UNION ALL SELECT grp FROM g ORDER BY 1 DESC LIMIT ?1 OFFSET ?2", {I(3), I(1)})),
      (V{"3", "3", "2"}));
  EXPECT_EQ(rows_text(e.rows("SELECT k FROM u UNION SELECT grp FROM g LIMIT ?", {I(2)})), (V{"1", "2"}));
  expect_rows(e, {
      {"SELECT 1 UNION VALUES (2), (0) ORDER BY 1 DESC", {"2", "1", "0"}},
      {"VALUES (3, 'c') UNION ALL SELECT k, 'u' FROM u WHERE k < 3 ORDER BY 2, 1", {"3|c", "1|u", "1|u"}},
  });
}

TEST(SelectResults, ParametersAreNumberedInWrittenOrder) {
  Engine e = shop(true);
  // Compound arms, subqueries and a copied BETWEEN operand no longer reuse or skip numbers.
  EXPECT_EQ(rows_text(e.rows("SELECT ? UNION ALL SELECT ?", {I(1), I(2)})), (V{"1", "2"}));
  EXPECT_EQ(rows_text(e.rows("SELECT (SELECT ?), ?", {I(1), I(2)})), (V{"1|2"}));
  EXPECT_EQ(rows_text(e.rows("SELECT id FROM t WHERE ? BETWEEN 1 AND code AND id = ?", {I(5), I(2)})), (V{"2"}));
  EXPECT_EQ(rows_text(e.rows("SELECT ?2, ?, ?1", {I(1), I(2), I(3)})), (V{"2|3|1"}));
}

TEST(SelectResults, NamesWithAliasesCtesAndViews) {
  Engine e = shop(true);
  e.view("big", "CREATE VIEW big AS SELECT id, code FROM t WHERE code > 5000");
  e.view("named", "CREATE VIEW named(c, n) AS SELECT code, name FROM t WHERE id < 3");
  expect_rows(e, {
      {"SELECT * FROM big", {"3|27700"}},
      {"SELECT n FROM named WHERE c = 4258", {"etrs"}},
      {"SELECT count(*) FROM named AS a JOIN big AS b ON a.c < b.code", {"2"}},
      {"WITH c AS (SELECT k FROM u WHERE k < 5) SELECT count(*) FROM c, c AS d", {"9"}},
      {"WITH c(a, b) AS (SELECT k, v FROM u WHERE k = 3), d(z) AS (SELECT b + 1 FROM c) SELECT c.b, a, z FROM c, d",
       {"30|3|31"}},
      {"SELECT T.ID FROM t AS T WHERE T.code = 4258", {"2"}},
      {"SELECT name AS n FROM t WHERE n = 'osgb'", {"osgb"}},
      {"SELECT CASE WHEN code > 5000 THEN 'big' WHEN code IS NULL THEN 'none' ELSE 'small' END FROM t ORDER BY id",
       {"small", "small", "big", "none"}},
      {"SELECT coalesce(code, -1), ifnull(tag, '?'), iif(id > 2, 'y', 'n') FROM t WHERE id > 2 ORDER BY id",
       {"27700|a|y", "-1|?|y"}},
      // The columns of VALUES are column1, column2, ...
      {"SELECT column2 FROM (VALUES (1, 'x'), (2, 'y')) WHERE column1 > 1", {"y"}},
      {"VALUES (1, 2), (3, 4) ORDER BY column2 DESC", {"3|4", "1|2"}},
  });
  // A subquery or a WITHOUT ROWID table has no rowid to give.
  e.table("CREATE TABLE w(k TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID", {});
  expect_rows(e, {{"SELECT rowid, t.rowid FROM t WHERE id = 2", {"2|2"}}});
  for (const char* sql :
       {"SELECT rowid FROM (SELECT 1)", "SELECT s.rowid FROM (SELECT 1) AS s", "SELECT rowid FROM w"}) {
    EXPECT_EQ(e.error(sql), "Parse error: Column rowid not found") << sql;
  }
  auto compound = e.prepare("SELECT 1 AS first UNION SELECT 2 AS second");
  ASSERT_TRUE(compound.ok());
  EXPECT_EQ(compound->output_columns.at(0).alias, std::optional<std::string>("first"));
  auto values = e.prepare("VALUES (1, 2)");
  ASSERT_TRUE(values.ok());
  ASSERT_EQ(values->output_columns.size(), 2u);
  EXPECT_EQ(values->output_columns[1].alias, std::optional<std::string>("column2"));
}

TEST(SelectResults, DeepExpressionsFailCleanly) {
  Engine e = shop(false);
  std::string deep = "id";
  for (int i = 0; i < 450; ++i) deep = "(" + deep + " + 1)";  // two levels each
  // The alias brings its 900 levels into a WHERE clause of 300 more: each tree passed the parser's limit,
  // the bound one is too deep to walk and is refused with an error.
  std::string sql = "SELECT " + deep + " AS y FROM t WHERE " + std::string(150, '(') + "y";
  for (int i = 0; i < 150; ++i) sql += " + 1)";
  sql += " > 0";
  EXPECT_EQ(e.error(sql), "Parse error: Expression tree is too large (maximum depth 1100)");
}

}  // namespace
}  // namespace quorl::core
