// Faults the metamorphic relations found, each as the smallest SQL that showed it, run through the
// engine's API: the statements, then a query and the rows it must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz_db.hpp"
#include "row_compare.hpp"

namespace quorl::metamorphic {
namespace {

struct Case {
  const char* what;
  std::vector<std::string> setup;
  std::string query;
  std::string rows;  // row_text of each row, joined by "; "
};

std::string rows_of(FuzzDb& db, const std::string& sql) {
  Outcome o = db.run(sql);
  if (!o.ok) return "error: " + o.error;
  std::string out;
  for (const Row& r : o.rows) out += (out.empty() ? "" : "; ") + row_text(r);
  return out;
}

void check(const Case& c) {
  FuzzDb db;
  for (const std::string& s : c.setup) {
    Outcome o = db.run(s);
    EXPECT_FALSE(o.fault) << c.what << ": " << s << " -> " << o.error;
  }
  EXPECT_EQ(rows_of(db, c.query), c.rows) << c.what << ": " << c.query;
}

TEST(SqlRegression, IntegersMeetRealsByExactValue) {
  const Case cases[] = {
      {"literals sharing a double are different values",
       {},
       "SELECT 9007199254740993 = 9007199254740992.0, "
       "9007199254740993 > 9007199254740992.0, 9223372036854775807 < 9223372036854775808.0",
       "0|1|1"},
      {"an index over integers and reals near 2^63 finds its exact key",
       {"CREATE TABLE t(c BOOLEAN)", "CREATE INDEX i ON t(c)",
        "INSERT INTO t VALUES ('9223372036854775807'), (9.2233720368547758e18), ('b'), (9223372036854775806)"},
       "SELECT rowid FROM t INDEXED BY i WHERE c = 9223372036854775807",
       "1"},
      {"a REAL column keeps the real an integer text denotes, and its index finds it",
       {"CREATE TABLE t(c REAL)", "CREATE INDEX i ON t(c)", "INSERT INTO t VALUES ('9007199254740993')"},
       "SELECT c = 9007199254740992.0, (SELECT count(*) FROM t INDEXED BY i WHERE c = 9007199254740992.0) FROM t",
       "1|1"},
      {"an IN list keeps its left operand whatever the members' affinities",
       {"CREATE TABLE t(c0 INTEGER PRIMARY KEY, c1 DOUBLE)",
        "INSERT INTO t VALUES (1, 0), (9223372036854775807, NULL)"},
       "SELECT a.c0, b.c0 FROM t AS a JOIN t AS b ON 9223372036854775807 IN (b.c0, a.c1)",
       "1|9223372036854775807; 9223372036854775807|9223372036854775807"},
      // The real 2^63 stored for 2^63 - 2 exceeds the integer 2^63 - 1 (REAL compares as NUMERIC: exactly).
      {"a comparison under REAL affinity agrees with the automatic-index seek standing for it",
       {"CREATE TABLE t1(c1 DOUBLE, c3)",
        "INSERT INTO t1 VALUES (9223372036854775806, NULL), (NULL, 9223372036854775807)"},
       "SELECT (SELECT count(*) FROM t1 AS a, t1 AS b WHERE b.c1 > a.c3), "
       "(SELECT count(*) FROM t1 AS b NOT INDEXED, t1 AS a NOT INDEXED WHERE b.c1 > a.c3)",
       "1|1"},
      {"the row id 2^63 - 1 is not the real 2^63",
       {"CREATE TABLE t(a)", "INSERT INTO t(rowid, a) VALUES (9223372036854775807, 1)"},
       "SELECT count(*) FROM t WHERE rowid = 9223372036854775808.0",
       "0"},
      {"integer text past 64 bits reads as the real it denotes",
       {},
       "SELECT '9223372036854775808' + 0, '9223372036854775807' + 0",
       "9223372036854775808r|9223372036854775807"},
  };
  for (const Case& c : cases) check(c);
}

TEST(SqlRegression, LiteralsAreOneExpressionOnlyWhenOneValue) {
  const Case cases[] = {
      {"texts differing in case", {}, "SELECT 'a' || 'A', 'abc' = 'ABC'", "'aA'|0"},
      {"a constant filter of two texts", {"CREATE TABLE t(x)", "INSERT INTO t VALUES (1)"},
       "SELECT x FROM t WHERE 'x' = 'X'", ""},
      {"an integer and a real", {}, "SELECT typeof(1) || typeof(1.0), 2 - 2.0", "'integerreal'|0r"},
  };
  for (const Case& c : cases) check(c);
}

TEST(SqlRegression, TextAffinityComparesWithTheStoredForm) {
  // Inserting 3.0 into a TEXT column stores '3.0'; equality with 3.0 must find it with or without an index.
  const std::vector<std::string> setup = {"CREATE TABLE t(c TEXT)", "INSERT INTO t VALUES (3.0), (3), (1e20)"};
  check({"scan", setup, "SELECT c FROM t NOT INDEXED WHERE c = 3.0", "'3.0'"});
  check({"scan, exponent", setup, "SELECT c FROM t WHERE c = 1e20", "'1e+20'"});
  std::vector<std::string> indexed = setup;
  indexed.push_back("CREATE INDEX i ON t(c)");
  check({"index", indexed, "SELECT c FROM t INDEXED BY i WHERE c = 3.0", "'3.0'"});
}

TEST(SqlRegression, ComparisonsLeaveTheirOperandsAlone) {
  // 0 compared with a TEXT column is compared as '0'; the constant must stay the integer 0 for the next
  // member of the list and the next row.
  check({"IN list over a TEXT column", {"CREATE TABLE t(c TEXT)", "INSERT INTO t VALUES (0), (NULL), (1)"},
         "SELECT count(*) FROM t WHERE 0 IN (0, c)", "3"});
}

TEST(SqlRegression, RoundNeverGivesNaN) {
  // A NaN is neither true, false nor NULL to WHERE: the row would vanish from all three partitions.
  check({"huge precision", {"CREATE TABLE t(x)", "INSERT INTO t VALUES (1)"},
         "SELECT round(0, 2147483647), round(1.5, 400), (SELECT count(*) FROM t WHERE round(0, 1e308) IS NULL) + "
         "(SELECT count(*) FROM t WHERE round(0, 1e308)) + (SELECT count(*) FROM t WHERE NOT round(0, 1e308))",
         "0r|1.5r|1"});
}

TEST(SqlRegression, LeftJoinThroughAnIndexReadsNullsForTheUnmatchedRow) {
  check({"GROUP BY with a subquery in HAVING reads the right table through its index",
         {"CREATE TABLE t0(c1)", "CREATE INDEX i1 ON t0(c1)", "CREATE TABLE t1(c0)", "INSERT INTO t0 VALUES (1)",
          "INSERT INTO t1 VALUES (0), (NULL)"},
         "SELECT b.c1, count(*) FROM t1 AS a LEFT JOIN t0 AS b ON a.c0 = 0 GROUP BY b.c1 "
         "HAVING count(*) + (SELECT 1) > 0",
         "NULL|1; 1|1"});
}

TEST(SqlRegression, AFailedReadKeepsTheCommittedWrites) {
  FuzzDb db;
  for (const char* s : {"CREATE TABLE g(a)", "INSERT INTO g VALUES (-9223372036854775808)", "INSERT INTO g VALUES (2)",
                        "CREATE TABLE h(b)"}) {
    ASSERT_TRUE(db.run(s).ok) << s;
  }
  // A run-time error inside a read-only statement rolls back its read transaction only.
  EXPECT_FALSE(db.run("SELECT abs(a) FROM g").ok);
  EXPECT_EQ(rows_of(db, "SELECT a FROM g"), "-9223372036854775808; 2");
  EXPECT_EQ(rows_of(db, "SELECT name FROM sqlite_schema ORDER BY name"), "'g'; 'h'");
  ASSERT_TRUE(db.run("INSERT INTO g VALUES (3)").ok);
  EXPECT_FALSE(db.run("SELECT abs(a) FROM g").ok);
  EXPECT_EQ(rows_of(db, "SELECT count(*) FROM g"), "3");
}

}  // namespace
}  // namespace quorl::metamorphic
