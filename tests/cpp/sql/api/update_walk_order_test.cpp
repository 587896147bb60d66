// An UPDATE that changes each row as its walk meets it writes the table's pages in the walk's order. Through
// an index whose entries lead all over the table, with a cache smaller than the rows changed, it must
// write no more pages out than a walk of the table does (changing the rows in the table's order), where
// the walk in the index's order wrote a page out for nearly every row; through an index in the table's
// order it stays one pass. Every form changes the rows its plain form changes: the same write NOT
// INDEXED on a twin table, with the same triggers' writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "child_process.hpp"

namespace quorl {
namespace {

using testing::open_connection;
using testing::query_text;

constexpr int kRows = 40000;
constexpr int kCachePages = 400;

// t and its twin u: kRows rows, k = id * 7919 mod kRows (scattered), c = id, a pad of 100 bytes; t has
// indexes on k and c. A trigger of each writes its own log, or writes nothing.
void make(Connection& c, bool logging) {
  const std::string n = std::to_string(kRows);
  for (const std::string& sql : std::vector<std::string>{
           "CREATE TABLE t(id INTEGER PRIMARY KEY, k INTEGER, c INTEGER, r INTEGER, pad TEXT)",
           "CREATE TABLE u(id INTEGER PRIMARY KEY, k INTEGER, c INTEGER, r INTEGER, pad TEXT)",
           "CREATE TABLE log_t(id, r)", "CREATE TABLE log_u(id, r)", "INSERT INTO t VALUES (1, 0, 0, 0, '')",
       }) {
    ASSERT_EQ(query_text(c, sql), "") << sql;
  }
  while (query_text(c, "SELECT count(*) FROM t") != n) {
    ASSERT_EQ(query_text(c, "INSERT INTO t SELECT id + (SELECT max(id) FROM t), 0, 0, 0, '' FROM t WHERE id + "
                            "(SELECT max(id) FROM t) <= " + n),
              "");
  }
  for (const std::string& sql : std::vector<std::string>{
           "UPDATE t SET k = id * 7919 % " + n + ", c = id, pad = hex(randomblob(50))",
           "INSERT INTO u SELECT * FROM t", "CREATE INDEX t_k ON t(k)", "CREATE INDEX t_c ON t(c)",
           logging ? "CREATE TRIGGER t_u AFTER UPDATE ON t BEGIN INSERT INTO log_t VALUES (NEW.id, NEW.r); END"
                   : "CREATE TRIGGER t_u AFTER UPDATE ON t BEGIN UPDATE log_t SET r = NEW.r WHERE rowid = -1; END",
           logging ? "CREATE TRIGGER u_u AFTER UPDATE ON u BEGIN INSERT INTO log_u VALUES (NEW.id, NEW.r); END"
                   : "CREATE TRIGGER u_u AFTER UPDATE ON u BEGIN UPDATE log_u SET r = NEW.r WHERE rowid = -1; END",
       }) {
    ASSERT_EQ(query_text(c, sql), "") << sql;
  }
}

// The pages the statement wrote out before its commit.
std::uint64_t spilled_by(Connection& c, const std::string& sql) {
  const std::uint64_t before = c.pager()->spilled_pages();
  EXPECT_EQ(query_text(c, "BEGIN"), "");
  EXPECT_EQ(query_text(c, sql), "") << sql;
  const std::uint64_t spilled = c.pager()->spilled_pages() - before;
  const std::string changed = query_text(c, "SELECT changes()");
  EXPECT_EQ(query_text(c, "COMMIT"), "");
  // changes() reads the statement's count again after the COMMIT.
  EXPECT_EQ(query_text(c, "SELECT changes()"), changed);
  return spilled;
}

TEST(UpdateWalkOrder, AScatteredIndexWritesNoMorePagesThanTheTablesOrder) {
  struct Road {
    const char* column;  // the indexed column the WHERE bounds
    const char* twin;    // the same bound, read NOT INDEXED
  };
  for (const bool logging : {false, true}) {
    testing::TempDir dir;
    auto c = open_connection(dir.file("walk.db"));
    ASSERT_EQ(query_text(*c, "PRAGMA synchronous = OFF"), "");
    make(*c, logging);
    ASSERT_EQ(query_text(*c, "PRAGMA cache_size = " + std::to_string(kCachePages)), "");
    for (const Road& road : {Road{"k", "+k"}, Road{"c", "+c"}}) {
      for (const int bound : {300, 12000}) {
        SCOPED_TRACE(std::string(road.column) + " < " + std::to_string(bound) + (logging ? ", logging" : ""));
        const std::string set = " SET r = r + id + 1 WHERE ";
        const std::string where = std::string(road.column) + " < " + std::to_string(bound);
        const std::uint64_t walked = spilled_by(*c, "UPDATE u" + set + road.twin + " < " + std::to_string(bound));
        const std::uint64_t indexed = spilled_by(*c, "UPDATE t" + set + where);
        // Within a window of rows changed where they stand (update_order_watch.hpp) and the index's own
        // pages; the walk in the index's order wrote out about a page for each row.
        EXPECT_LE(indexed, walked + 2 * kCachePages) << "walked " << walked;
        EXPECT_EQ(query_text(*c, "SELECT changes()"), std::to_string(road.column[0] == 'k' ? bound : bound - 1));
        EXPECT_EQ(query_text(*c, "SELECT count(*) FROM (SELECT * FROM t NOT INDEXED EXCEPT SELECT * FROM u)"), "0");
        EXPECT_EQ(query_text(*c, "SELECT count(*), sum(id), sum(r) FROM log_t"),
                  query_text(*c, "SELECT count(*), sum(id), sum(r) FROM log_u"));
        EXPECT_EQ(query_text(*c, "SELECT count(*) FROM (SELECT * FROM log_t EXCEPT SELECT * FROM log_u)"), "0");
        EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
      }
    }
  }
}

// With RETURNING, the rows the turn changes in its second pass are returned as those changed where they
// stand: every changed row once, as the plain form changes them.
TEST(UpdateWalkOrder, ReturningGivesEveryChangedRowOnce) {
  auto c = testing::memory_connection();
  make(*c, false);
  const auto rows = testing::query_rows(*c, "UPDATE t SET r = r + 1 WHERE k < 3000 RETURNING id, r");
  ASSERT_TRUE(rows.ok()) << rows.error().to_string();
  EXPECT_EQ(rows->size(), 3000u);
  std::vector<std::string> sorted = *rows;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  ASSERT_EQ(query_text(*c, "UPDATE u SET r = r + 1 WHERE +k < 3000"), "");
  EXPECT_EQ(query_text(*c, "SELECT count(*) FROM (SELECT * FROM t NOT INDEXED EXCEPT SELECT * FROM u)"), "0");
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace quorl
