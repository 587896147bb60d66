// Ranges read through an index: NULL sorts below every value in an index, so a range bounded on one
// side only must still step over the NULL keys (an upper bound alone read them as matches: a < 3 took the
// rows whose a is NULL). Every query is checked against hand-computed rows and against the same query
// read without the index.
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

struct IndexedCase {
  const char* sql;
  const char* not_indexed;  // the same query read without the indexes
  V rows;
};

// Both forms of every case give its rows; `note` tells the index directions apart in failures.
void expect_rows_both_ways(const Engine& e, std::initializer_list<IndexedCase> cases, const std::string& note) {
  for (const auto& c : cases) {
    EXPECT_EQ(rows_text(e.rows(c.sql)), c.rows) << c.sql << note;
    EXPECT_EQ(rows_text(e.rows(c.not_indexed)), c.rows) << c.not_indexed << note;
  }
}

TEST(IndexRanges, OneSidedRangesStepOverNullKeys) {
  for (const char* order : {"ASC", "DESC"}) {
    Engine e;
    e.table("CREATE TABLE t(id INTEGER PRIMARY KEY, a INT, b INT)",
            {{I(1), N(), I(1)}, {I(2), I(-5), N()}, {I(3), I(5), I(2)}, {I(4), N(), N()}, {I(5), I(-5), I(7)}});
    e.table("CREATE TABLE k(c PRIMARY KEY)", {{N()}, {I(-1)}, {I(4)}});  // the key's automatic index
    e.table("CREATE TABLE j(x)", {{I(0)}, {I(10)}});
    e.index(std::string("CREATE INDEX t_a ON t(a ") + order + ")");
    e.index(std::string("CREATE INDEX t_ab ON t(a, b ") + order + ")");
    expect_rows_both_ways(
        e,
        {
            {"SELECT id FROM t WHERE a <= 0 ORDER BY id",
             "SELECT id FROM t NOT INDEXED WHERE a <= 0 ORDER BY id",
             {"2", "5"}},
            {"SELECT id FROM t WHERE 0 > a ORDER BY id",
             "SELECT id FROM t NOT INDEXED WHERE 0 > a ORDER BY id",
             {"2", "5"}},
            {"SELECT a FROM t WHERE a < 9 ORDER BY a DESC",
             "SELECT a FROM t NOT INDEXED WHERE a < 9 ORDER BY a DESC",
             {"5", "-5", "-5"}},
            {"SELECT a FROM t WHERE a < 9 ORDER BY a",
             "SELECT a FROM t NOT INDEXED WHERE a < 9 ORDER BY a",
             {"-5", "-5", "5"}},
            {"SELECT count(*) FROM t WHERE a > -9", "SELECT count(*) FROM t NOT INDEXED WHERE a > -9", {"3"}},
            {"SELECT id FROM t WHERE a = -5 AND b < 9 ORDER BY id",
             "SELECT id FROM t NOT INDEXED WHERE a = -5 AND b < "
             "9 ORDER BY id",
             {"5"}},
            {"SELECT id FROM t WHERE a = -5 AND b >= 7", "SELECT id FROM t NOT INDEXED WHERE a = -5 AND b >= 7", {"5"}},
            {"SELECT c FROM k WHERE c < 0", "SELECT c FROM k NOT INDEXED WHERE c < 0", {"-1"}},
            {"SELECT c FROM k WHERE c <= 4 ORDER BY c DESC",
             "SELECT c FROM k NOT INDEXED WHERE c <= 4 ORDER BY c DESC",
             {"4", "-1"}},
            {"SELECT j.x, t.id FROM j JOIN t ON t.a < j.x ORDER BY 1, 2",
             "SELECT j.x, t.id FROM j JOIN t NOT INDEXED ON t.a < j.x ORDER BY 1, 2",
             {"0|2", "0|5", "10|2", "10|3", "10|5"}},
            {"SELECT j.x, t.id FROM j LEFT JOIN t ON t.a < j.x - 20 ORDER BY 1",
             "SELECT j.x, t.id FROM j LEFT JOIN t NOT INDEXED ON t.a < j.x - 20 ORDER BY 1",
             {"0|NULL", "10|NULL"}},
        },
        std::string(" (") + order + ")");
  }
}

// A seek key that is NULL only when the statement runs (a division or remainder by zero, infinities that
// cancel) matches nothing, as the comparison it stands for is never true: the seek must not run with the
// NULL key (an equality seek found the NULL keys, a range seek started past them).
TEST(IndexRanges, KeysNullAtRunTimeFindNothing) {
  for (const char* order : {"ASC", "DESC"}) {
    Engine e;
    e.table("CREATE TABLE k(c PRIMARY KEY)", {{N()}, {I(0)}, {I(3)}});  // the key's automatic index
    e.table("CREATE TABLE t(a, b)", {{N(), N()}, {I(0), N()}, {I(1), I(2)}, {N(), I(2)}});
    e.table("CREATE TABLE j(x)", {{I(0)}, {I(4)}});
    e.index(std::string("CREATE INDEX t_a ON t(a ") + order + ")");
    e.index(std::string("CREATE INDEX t_ba ON t(b, a ") + order + ")");
    expect_rows_both_ways(e, {
        {"SELECT count(*) FROM k WHERE c = (0 % 0)", "SELECT count(*) FROM k NOT INDEXED WHERE c = (0 % 0)", {"0"}},
        {"SELECT count(*) FROM k WHERE c = 1 / 0", "SELECT count(*) FROM k NOT INDEXED WHERE c = 1 / 0", {"0"}},
        {"SELECT count(*) FROM k WHERE (0 % 0) < c", "SELECT count(*) FROM k NOT INDEXED WHERE (0 % 0) < c", {"0"}},
        {"SELECT count(*) FROM t WHERE a = 1e308 * 10 - 1e308 * 10",
         "SELECT count(*) FROM t NOT INDEXED WHERE a = 1e308 * 10 - 1e308 * 10", {"0"}},
        {"SELECT count(*) FROM t WHERE a >= 2 % 0", "SELECT count(*) FROM t NOT INDEXED WHERE a >= 2 % 0", {"0"}},
        {"SELECT count(*) FROM t WHERE a < 1 / 0", "SELECT count(*) FROM t NOT INDEXED WHERE a < 1 / 0", {"0"}},
        {"SELECT count(*) FROM t WHERE b = 2 AND a = 1 / 0", "SELECT count(*) FROM t NOT INDEXED WHERE b = 2 AND a "
                                                             "= 1 / 0",
         {"0"}},
        {"SELECT count(*) FROM t WHERE b = 2 AND a > 1 / 0", "SELECT count(*) FROM t NOT INDEXED WHERE b = 2 AND a "
                                                             "> 1 / 0",
         {"0"}},
        {"SELECT j.x, k.c FROM j JOIN k ON k.c = 1 / j.x ORDER BY 1", "SELECT j.x, k.c FROM j JOIN k NOT INDEXED ON "
                                                                      "k.c = 1 / j.x ORDER BY 1",
         {"4|0"}},  // 1 / 0 is NULL, 1 / 4 is 0
        {"SELECT j.x, k.c FROM j LEFT JOIN k ON k.c = j.x % 0 ORDER BY 1",
         "SELECT j.x, k.c FROM j LEFT JOIN k NOT INDEXED ON k.c = j.x % 0 ORDER BY 1", {"0|NULL", "4|NULL"}},
        // The same keys not NULL still find their rows.
        {"SELECT count(*) FROM k WHERE c = 6 % 3", "SELECT count(*) FROM k NOT INDEXED WHERE c = 6 % 3", {"1"}},
        {"SELECT j.x, k.c FROM j JOIN k ON k.c = j.x - 1 ORDER BY 1", "SELECT j.x, k.c FROM j JOIN k NOT INDEXED ON "
                                                                      "k.c = j.x - 1 ORDER BY 1",
         {"4|3"}},
    }, std::string(" (") + order + ")");
  }
}

// `column IN (values)` through an index seeks each distinct value in turn: a value given twice, or twice
// under the column's affinity or collation, finds its rows once; NULL finds none; the rows keep the index
// order; a join, a LEFT JOIN and a correlated subquery open the list again for each outer row.
TEST(IndexRanges, InListsSeekEachValue) {
  for (const char* order : {"ASC", "DESC"}) {
    Engine e;
    e.table("CREATE TABLE t(id INTEGER PRIMARY KEY, a INTEGER, b, tag TEXT COLLATE NOCASE)",
            {{I(1), I(1), I(5), T("a")}, {I(2), I(3), I(6), T("A")}, {I(3), I(1), I(7), T("b")}, {I(4), N(), I(8), N()},
             {I(5), I(2), N(), T("c")}, {I(6), I(3), I(5), T("B")}});
    e.table("CREATE TABLE j(x)", {{I(5)}, {I(6)}, {I(9)}});
    e.index(std::string("CREATE INDEX t_ab ON t(a ") + order + ", b)");
    e.index(std::string("CREATE INDEX t_tag ON t(tag ") + order + ")");
    expect_rows_both_ways(
        e,
        {
            {"SELECT id FROM t WHERE a IN (3, 1, 3) ORDER BY id",
             "SELECT id FROM t NOT INDEXED WHERE a IN (3, 1, 3) "
             "ORDER BY id",
             {"1", "2", "3", "6"}},
            {"SELECT a, b FROM t WHERE a IN (3, 1) ORDER BY a, b",
             "SELECT a, b FROM t NOT INDEXED WHERE a IN (3, 1) "
             "ORDER BY a, b",
             {"1|5", "1|7", "3|5", "3|6"}},
            {"SELECT a, b FROM t WHERE a IN (3, 1) ORDER BY a DESC, b DESC",
             "SELECT a, b FROM t NOT INDEXED WHERE a IN (3, 1) ORDER BY a DESC, b DESC",
             {"3|6", "3|5", "1|7", "1|5"}},
            {"SELECT count(*) FROM t WHERE a IN ('1', 1.0, 1)",
             "SELECT count(*) FROM t NOT INDEXED WHERE a IN ('1', "
             "1.0, 1)",
             {"2"}},
            {"SELECT count(*) FROM t WHERE a IN (NULL, 2)",
             "SELECT count(*) FROM t NOT INDEXED WHERE a IN (NULL, 2)",
             {"1"}},
            {"SELECT count(*) FROM t WHERE a IN (NULL)", "SELECT count(*) FROM t NOT INDEXED WHERE a IN (NULL)", {"0"}},
            {"SELECT id FROM t WHERE tag IN ('a', 'A', 'x') ORDER BY id",
             "SELECT id FROM t NOT INDEXED WHERE tag IN "
             "('a', 'A', 'x') ORDER BY id",
             {"1", "2"}},
            {"SELECT id FROM t WHERE a IN (1, 3) AND b > 5 ORDER BY id",
             "SELECT id FROM t NOT INDEXED WHERE a IN (1, "
             "3) AND b > 5 ORDER BY id",
             {"2", "3"}},
            {"SELECT id FROM t WHERE a IN (1, 3) AND b <= 6 ORDER BY id",
             "SELECT id FROM t NOT INDEXED WHERE a IN (1, "
             "3) AND b <= 6 ORDER BY id",
             {"1", "2", "6"}},
            {"SELECT id FROM t WHERE a IN (1, 3) AND b = 5 ORDER BY id",
             "SELECT id FROM t NOT INDEXED WHERE a IN (1, "
             "3) AND b = 5 ORDER BY id",
             {"1", "6"}},
            {"SELECT id FROM t WHERE a NOT IN (1, 3) ORDER BY id",
             "SELECT id FROM t NOT INDEXED WHERE a NOT IN (1, 3) "
             "ORDER BY id",
             {"5"}},
            {"SELECT j.x, t.id FROM j JOIN t ON t.a IN (1, 3) AND t.b = j.x ORDER BY 1, 2",
             "SELECT j.x, t.id FROM j JOIN t NOT INDEXED ON t.a IN (1, 3) AND t.b = j.x ORDER BY 1, 2",
             {"5|1", "5|6", "6|2"}},
            {"SELECT j.x, t.id FROM j LEFT JOIN t ON t.a IN (2, 9) AND t.b IS NULL ORDER BY 1",
             "SELECT j.x, t.id FROM j LEFT JOIN t NOT INDEXED ON t.a IN (2, 9) AND t.b IS NULL ORDER BY 1",
             {"5|5", "6|5", "9|5"}},
            {"SELECT j.x, t.id FROM j LEFT JOIN t ON t.a IN (7, 8) ORDER BY 1",
             "SELECT j.x, t.id FROM j LEFT JOIN t NOT INDEXED ON t.a IN (7, 8) ORDER BY 1",
             {"5|NULL", "6|NULL", "9|NULL"}},
            {"SELECT x, (SELECT count(*) FROM t WHERE a IN (1, 3) AND b = j.x) FROM j ORDER BY 1",
             "SELECT x, (SELECT count(*) FROM t NOT INDEXED WHERE a IN (1, 3) AND b = j.x) FROM j ORDER BY 1",
             {"5|2", "6|1", "9|0"}},
        },
        std::string(" (") + order + ")");
    for (const std::vector<Value>& params : {std::vector<Value>{I(3), I(2)}, std::vector<Value>{N(), T("3")}}) {
      EXPECT_EQ(rows_text(e.rows("SELECT id FROM t WHERE a IN (?1, ?2) ORDER BY id", params)),
                rows_text(e.rows("SELECT id FROM t NOT INDEXED WHERE a IN (?1, ?2) ORDER BY id", params)));
    }
    EXPECT_TRUE(e.program_has("SELECT id FROM t WHERE a IN (3, 1)", "OpenEphemeral")) << order;
    // The rows come in index order across the values: no sort.
    if (std::string(order) == "ASC")
      EXPECT_FALSE(e.program_has("SELECT a, b FROM t WHERE a IN (3, 1) ORDER BY a, b", "SorterSort"));
    else EXPECT_FALSE(e.program_has("SELECT a, b FROM t WHERE a IN (3, 1) ORDER BY a DESC, b", "SorterSort"));
  }
}

}  // namespace
}  // namespace quorl::core
