// Two connections of one database, each with its own page cache: what one commits the other reads in
// its next statement, however little the commit wrote.
#include <gtest/gtest.h>

#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::query_text;

TEST(TwoConnections, EachStatementSeesTheOtherConnectionsLastCommit) {
  auto db = *Database::open_memory();
  auto writer = *db->connect();
  auto reader = *db->connect();
  ASSERT_EQ(query_text(*writer, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)"), "");
  ASSERT_EQ(query_text(*writer, "INSERT INTO t VALUES (1, 'one'), (2, 'two')"), "");
  // The log is copied whole, so the next writer starts it again and its commit holds the changed table
  // page and nothing else.
  const std::string checkpoint = query_text(*writer, "PRAGMA wal_checkpoint");
  ASSERT_EQ(checkpoint.substr(0, 2), "0|") << checkpoint;
  EXPECT_EQ(query_text(*reader, "SELECT v FROM t WHERE k = 1"), "one");
  EXPECT_EQ(query_text(*reader, "SELECT v FROM t WHERE k = 1"), "one");
  ASSERT_EQ(query_text(*writer, "UPDATE t SET v = 'uno' WHERE k = 1"), "");
  ASSERT_EQ(writer->pager()->wal().max_frame_in_wal(), 1u);
  EXPECT_EQ(query_text(*reader, "SELECT v FROM t WHERE k = 1"), "uno");
  // An open write transaction shows nothing to the other connection until it commits.
  ASSERT_EQ(query_text(*writer, "BEGIN"), "");
  ASSERT_EQ(query_text(*writer, "UPDATE t SET v = 'eins' WHERE k = 1"), "");
  EXPECT_EQ(query_text(*reader, "SELECT v FROM t WHERE k = 1"), "uno");
  ASSERT_EQ(query_text(*writer, "COMMIT"), "");
  EXPECT_EQ(query_text(*reader, "SELECT group_concat(v) FROM t"), "eins,two");
  EXPECT_EQ(query_text(*writer, "SELECT group_concat(v) FROM t"), "eins,two");
}

TEST(TwoConnections, AReadStartingDuringAnotherConnectionsWriteLeavesItIntact) {
  auto db = *Database::open_memory();
  auto writer = *db->connect();
  auto reader = *db->connect();
  ASSERT_EQ(query_text(*writer, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)"), "");
  ASSERT_EQ(query_text(*writer, "INSERT INTO t(v) VALUES (hex(zeroblob(100)))"), "");
  EXPECT_EQ(query_text(*reader, "SELECT count(*) FROM t"), "1");
  ASSERT_EQ(query_text(*writer, "INSERT INTO t(v) SELECT v FROM t"), "");
  // The writer's transaction grows the database and changes the schema; the reader's next statements
  // start in the middle, and one fails: its rollback has no size, free list or schema cookie of its own
  // to take back.
  ASSERT_EQ(query_text(*writer, "BEGIN"), "");
  for (int i = 0; i < 5; ++i) ASSERT_EQ(query_text(*writer, "INSERT INTO t(v) SELECT v FROM t"), "");
  ASSERT_EQ(query_text(*writer, "CREATE TABLE big(v)"), "");
  ASSERT_EQ(query_text(*writer, "INSERT INTO big VALUES (zeroblob(20000))"), "");
  EXPECT_EQ(query_text(*reader, "SELECT count(*) FROM t"), "2");
  EXPECT_EQ(query_text(*reader, "SELECT abs(k - 9223372036854775807 - 2) FROM t"),
            "error: Runtime error: integer overflow");
  for (int i = 0; i < 2; ++i) ASSERT_EQ(query_text(*writer, "INSERT INTO t(v) SELECT v FROM t"), "");
  ASSERT_EQ(query_text(*writer, "INSERT INTO big VALUES (zeroblob(30000))"), "");
  ASSERT_EQ(query_text(*writer, "COMMIT"), "");
  for (auto* c : {&writer, &reader}) {
    EXPECT_EQ(query_text(**c, "SELECT count(*), count(DISTINCT k) FROM t"), "256|256");
    EXPECT_EQ(query_text(**c, "SELECT group_concat(length(v)) FROM big"), "20000,30000");
  }
  EXPECT_EQ(query_text(*reader, "PRAGMA page_count"), query_text(*writer, "PRAGMA page_count"));
  EXPECT_EQ(query_text(**db->connect(), "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace quorl
