// How a value reads as a condition, wherever the reading happens: WHERE, the truth tests IS [NOT] TRUE and
// IS [NOT] FALSE, and a constant condition folded before the program runs. All must agree with the run
// time's reading (a value's numeric prefix, non-zero is true, NULL neither true nor false).
#include <gtest/gtest.h>

#include "engine_harness.hpp"

namespace quorl::core {
namespace {

using testing::Engine;
using testing::I;
using testing::N;
using testing::T;
using testing::rows_text;
using V = std::vector<std::string>;

// x IS TRUE is 1 exactly when WHERE x takes the row, x IS FALSE exactly when WHERE NOT x does; the NOT
// forms are their complements, so NULL is neither TRUE nor FALSE. The tests compared with 1 and 0 instead
// (3 IS TRUE was 0, 'abc' IS FALSE was 0).
TEST(Conditions, TruthTestsAgreeWithWhere) {
  struct Case {
    const char* label;
    Value value;
    const char* tests;  // x IS TRUE | x IS FALSE | x IS NOT TRUE | x IS NOT FALSE
  };
  const Case cases[] = {
      {"3", I(3), "1|0|0|1"},
      {"-1", I(-1), "1|0|0|1"},
      {"0", I(0), "0|1|1|0"},
      {"0.25", Value::real(0.25), "1|0|0|1"},
      {"-0.0", Value::real(-0.0), "0|1|1|0"},
      {"NULL", N(), "0|0|1|1"},
      {"'abc'", T("abc"), "0|1|1|0"},
      {"'1abc'", T("1abc"), "1|0|0|1"},
      {"' 12'", T(" 12"), "1|0|0|1"},
      {"''", T(""), "0|1|1|0"},
      {"x'3132'", Value::blob({'1', '2'}), "1|0|0|1"},
      {"x''", Value::blob({}), "0|1|1|0"},
  };
  for (const auto& c : cases) {
    Engine e;
    e.table("CREATE TABLE t(x)", {{c.value}});
    EXPECT_EQ(rows_text(e.rows("SELECT x IS TRUE, x IS FALSE, x IS NOT TRUE, x IS NOT FALSE FROM t")), V{c.tests})
        << c.label;
    // The same tests on the literal, and with the keywords written in another case.
    const std::string lit = c.label;
    EXPECT_EQ(rows_text(e.rows("SELECT " + lit + " IS TRUE, " + lit + " is false, " + lit + " IS NOT True, " + lit +
                               " IS NOT fALSE")),
              V{c.tests})
        << c.label;
    const bool where_takes = !e.rows("SELECT 1 FROM t WHERE x").empty();
    const bool where_not_takes = !e.rows("SELECT 1 FROM t WHERE NOT x").empty();
    EXPECT_EQ(where_takes, !e.rows("SELECT 1 FROM t WHERE x IS TRUE").empty()) << c.label;
    EXPECT_EQ(where_not_takes, !e.rows("SELECT 1 FROM t WHERE x IS FALSE").empty()) << c.label;
    EXPECT_EQ(!where_takes, !e.rows("SELECT 1 FROM t WHERE x IS NOT TRUE").empty()) << c.label;
  }
  // TRUE and FALSE elsewhere are still 1 and 0; an operand compared with them by IS on the left is not a test.
  Engine e;
  EXPECT_EQ(rows_text(e.rows("SELECT TRUE, FALSE, TRUE IS 1, 2 IS 2 IS TRUE, (2 IS TRUE) + 1, 'a' = TRUE")),
            V{"1|0|1|1|2|0"});
}

// A constant condition is decided before the program runs (a false one skips the loops); the decision
// must be the run time's reading of the value. The strict number reading called ' 12' and '1abc' false
// and dropped every row.
TEST(Conditions, ConstantConditionsTakeTheRunTimeReading) {
  Engine e;
  e.table("CREATE TABLE t(a)", {{I(1)}, {I(2)}});
  const struct {
    const char* literal;
    bool truth;
  } cases[] = {
      {"' 12'", true},  {"'1abc'", true},  {"'12 '", true},  {"'.5'", true},    {"'1e2x'", true},
      {"'-3'", true},   {"'abc'", false},  {"''", false},    {"'0x1'", false},  {"' -0.0 '", false},
      {"'0'", false},   {"1e-400", false}, {"0.5", true},    {"0x10", true},    {"0", false},
  };
  for (const auto& c : cases) {
    const std::string lit = c.literal;
    const V all{"2"}, none{"0"};
    EXPECT_EQ(rows_text(e.rows("SELECT count(*) FROM t WHERE " + lit)), c.truth ? all : none) << lit;
    EXPECT_EQ(rows_text(e.rows("SELECT count(*) FROM t WHERE NOT " + lit)), c.truth ? none : all) << lit;
    EXPECT_EQ(rows_text(e.rows("SELECT count(*) FROM t WHERE a > 0 AND " + lit)), c.truth ? all : none) << lit;
    EXPECT_EQ(rows_text(e.rows("SELECT count(*) FROM t WHERE a < 0 OR " + lit)), c.truth ? all : none) << lit;
    // The value computed at run time, for comparison.
    EXPECT_EQ(rows_text(e.rows("SELECT CASE WHEN " + lit + " THEN 1 ELSE 0 END")), V{c.truth ? "1" : "0"}) << lit;
  }
}

// A constant false WHERE or inner-join ON skips the loops; the GROUP BY pass after them must still find
// its sorter open (jumping over its set-up stopped the statement with "cursor id 0 is None").
TEST(Conditions, ConstantFalseConditionsUnderGroupingGiveNoRows) {
  for (const char* rows : {"none", "some"}) {
    Engine e;
    e.table("CREATE TABLE g(a, b)",
            std::string(rows) == "some" ? testing::Rows{{I(1), I(2)}, {I(1), I(3)}} : testing::Rows{});
    for (const char* sql :
         {"SELECT a FROM g WHERE 0 GROUP BY a", "SELECT x.a FROM g AS x JOIN g AS y ON 0 GROUP BY x.a",
          "SELECT a, count(*), min(b), max(b) FROM g WHERE 'abc' GROUP BY a",
          "SELECT x.a FROM g AS x, g AS y WHERE 0 AND x.a = y.a GROUP BY x.a HAVING count(*) > 0",
          "SELECT DISTINCT a FROM g WHERE NULL GROUP BY a ORDER BY a"}) {
      auto r = e.query(sql);
      ASSERT_TRUE(r.ok()) << sql << ": " << r.error().to_string();
      EXPECT_TRUE(r->empty()) << sql;
    }
    // Aggregates without GROUP BY still give their one row; an outer join's false ON keeps the left rows.
    EXPECT_EQ(rows_text(e.rows("SELECT count(*), sum(b) FROM g WHERE 0")), V{"0|NULL"}) << rows;
    EXPECT_EQ(rows_text(e.rows("SELECT x.a, count(y.a) FROM g AS x LEFT JOIN g AS y ON 0 GROUP BY x.a")),
              std::string(rows) == "some" ? V{"1|0"} : V{})
        << rows;
  }
}

// A subquery that reads no enclosing table runs once; its value must serve every later row. The WHEN
// conditions of a CASE share one register, and the once-run code left the value there: the next WHEN
// overwrote it, so from the second row on the first WHEN read the second one's result.
TEST(Conditions, OnceRunSubqueriesKeepTheirValueForEveryRow) {
  Engine e;
  e.table("CREATE TABLE t(a)", {{I(1)}, {I(2)}, {I(3)}});
  const struct {
    const char* sql;
    V rows;
  } cases[] = {
      {"SELECT CASE WHEN (SELECT max(a) - 3 FROM t) THEN 'x' WHEN NOT (SELECT max(a) - 3 FROM t) THEN 'y' END FROM t",
       {"y", "y", "y"}},
      {"SELECT CASE WHEN EXISTS (SELECT 1 FROM t WHERE a > 5) THEN 'x' WHEN a > 0 THEN 'y' END FROM t",
       {"y", "y", "y"}},
      {"SELECT CASE WHEN (SELECT 0) THEN 'x' WHEN a = 2 THEN 'y' ELSE 'z' END FROM t", {"z", "y", "z"}},
      {"SELECT (SELECT min(a) - 1 FROM t) IS TRUE, (SELECT min(a) - 1 FROM t) IS FALSE FROM t", {"0|1", "0|1", "0|1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(rows_text(e.rows(c.sql)), c.rows) << c.sql;
}

// `x IN (v1, ..., vn)` with ten or more fixed values is answered by one lookup in the values, put once into
// an index, instead of n comparisons per row; the answer is the comparisons' own: 1 when x equals a value
// (under the comparison's affinity and collation), else NULL when x or a value is NULL, else 0, and NOT IN
// the opposite. Each expectation is worked out from the rows by hand.
TEST(Conditions, LongInListsAreLookedUp) {
  Engine e;
  e.table("CREATE TABLE v(k INTEGER, s TEXT COLLATE NOCASE, b)",
          {{I(1), T("a"), I(1)}, {I(2), T("B"), T("2")}, {I(3), T("c"), N()}, {N(), T("d"), I(4)},
           {I(10), T("E"), Value::real(10.0)}, {I(11), T("f"), T("x")}});
  const struct {
    const char* sql;
    V rows;
    bool looked_up;
  } cases[] = {
      {"SELECT k FROM v WHERE k IN (1, 3, 5, 7, 9, 11, 13, 15, 17, 19)", {"1", "3", "11"}, true},
      {"SELECT k FROM v WHERE k NOT IN (1, 3, 5, 7, 9, 11, 13, 15, 17, 19)", {"2", "10"}, true},
      {"SELECT k FROM v WHERE k IN (1, 3, 5, 7, 9, 11, 13, 15, 17, NULL)", {"1", "3", "11"}, true},
      {"SELECT count(*) FROM v WHERE k NOT IN (1, 3, 5, 7, 9, 11, 13, 15, 17, NULL)", {"0"}, true},
      {"SELECT k, k IN (1, 3, 5, 7, 9, 11, 13, 15, 17, NULL) FROM v",
       {"1|1", "2|NULL", "3|1", "NULL|NULL", "10|NULL", "11|1"}, true},
      {"SELECT k, k NOT IN (-1, 3, 5, 7, 9, 12, 13, 15, 17, 10) FROM v",
       {"1|1", "2|1", "3|0", "NULL|NULL", "10|0", "11|1"}, true},
      // The column's INTEGER affinity turns the texts into numbers, as k = '1' does.
      {"SELECT k FROM v WHERE k IN ('1', '2', 'x', '4', '5', '6', '7', '8', '9', '0')", {"1", "2"}, true},
      // NOCASE orders and matches the values.
      {"SELECT s FROM v WHERE s IN ('A', 'b', 'Z', 'y', 'x', 'w', 'v', 'u', 't', 's')", {"a", "B"}, true},
      // No affinity: the text '2' is no integer 2, the real 10.0 is the integer 10.
      {"SELECT b FROM v WHERE b IN (1, 2, 3, 4, 5, 6, 7, 8, 9, 10)", {"1", "4", "10.0"}, true},
      {"SELECT k FROM v WHERE k IN (1, 1, 1, 1, 1, 1, 1, 1, 1, 1)", {"1"}, true},
      {"SELECT k FROM v WHERE -k IN (-1, -2, -3, +4, (5), 6, 7, 8, 9, -99)", {"1", "2", "3"}, true},
      // Short lists, and lists with a value that varies by row, are compared value by value.
      {"SELECT k FROM v WHERE k IN (1, 3, 5, 7, 9, 11, 13, 15, 17)", {"1", "3", "11"}, false},
      // (k = b: the text '2' takes k's INTEGER affinity, the real 10.0 equals 10.)
      {"SELECT k FROM v WHERE k IN (1, 3, 5, 7, 9, 11, 13, 15, 17, b)", {"1", "2", "3", "10", "11"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rows_text(e.rows(c.sql)), c.rows) << c.sql;
    EXPECT_EQ(e.program_has(c.sql, "Found"), c.looked_up) << c.sql;
  }
}

}  // namespace
}  // namespace quorl::core
