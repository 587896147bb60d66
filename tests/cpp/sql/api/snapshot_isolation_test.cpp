// Each connection reads the database as of the last commit its read transaction saw: the page count,
// the schema version and the tables of another connection's open write transaction stay out of sight
// until it commits, and those of a rolled-back one never appear.
#include <gtest/gtest.h>

#include "../io/named_memory_io.hpp"
#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::query_text;

struct Step {
  char conn;  // 'A' or 'B'
  const char* sql;
  const char* expected;
};

struct IsolationCase {
  const char* name;
  std::vector<Step> steps;
};

constexpr const char* kNoT2 = "error: Parse error: Table t2 not found";

TEST(SnapshotIsolation, AnotherConnectionsOpenTransactionStaysOutOfSight) {
  const std::vector<IsolationCase> cases = {
      {"a new table, committed",
       {{'A', "BEGIN", ""},
        {'A', "CREATE TABLE t2(x)", ""},
        {'A', "INSERT INTO t2 VALUES (zeroblob(20000))", ""},
        {'A', "SELECT count(*) FROM sqlite_schema", "2"},
        {'B', "SELECT count(*) FROM sqlite_schema", "1"},
        {'B', "SELECT * FROM t2", kNoT2},
        {'B', "PRAGMA page_count", "2"},
        {'B', "PRAGMA schema_version", "1"},
        {'B', "SELECT count(*) FROM t", "3"},
        {'A', "COMMIT", ""},
        {'B', "SELECT count(*) FROM sqlite_schema", "2"},
        {'B', "SELECT length(x) FROM t2", "20000"},
        {'B', "PRAGMA schema_version", "2"}}},
      {"a new table, rolled back",
       {{'A', "BEGIN", ""},
        {'A', "CREATE TABLE t2(x)", ""},
        {'A', "INSERT INTO t2 VALUES (zeroblob(20000))", ""},
        {'B', "SELECT count(*) FROM sqlite_schema", "1"},
        {'B', "SELECT * FROM t2", kNoT2},
        {'A', "ROLLBACK", ""},
        {'B', "SELECT * FROM t2", kNoT2},
        {'A', "SELECT * FROM t2", kNoT2},
        {'B', "PRAGMA page_count", "2"},
        {'A', "PRAGMA page_count", "2"},
        {'A', "CREATE TABLE t3(y)", ""},
        {'B', "SELECT group_concat(name) FROM sqlite_schema", "t,t3"},
        {'B', "SELECT * FROM t2", kNoT2}}},
      {"a commit during the reader's transaction",
       {{'B', "BEGIN DEFERRED", ""},
        {'B', "SELECT count(*) FROM t", "3"},
        {'A', "CREATE TABLE t2(x)", ""},
        {'A', "INSERT INTO t2 VALUES (1)", ""},
        {'B', "SELECT * FROM t2", kNoT2},
        {'B', "SELECT count(*) FROM sqlite_schema", "1"},
        {'B', "PRAGMA page_count", "2"},
        {'B', "COMMIT", ""},
        {'B', "SELECT x FROM t2", "1"},
        {'B', "PRAGMA page_count", "3"}}},
      {"a dropped table",
       {{'A', "BEGIN", ""},
        {'A', "DROP TABLE t", ""},
        {'B', "SELECT count(*) FROM t", "3"},
        {'A', "COMMIT", ""},
        {'B', "SELECT count(*) FROM t", "error: Parse error: Table t not found"},
        {'B', "SELECT count(*) FROM sqlite_schema", "0"}}},
  };
  for (const IsolationCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto io = std::make_shared<core::NamedMemoryIo>();
    auto db = *Database::open_file(io, "iso.db");
    auto a = *db->connect();
    auto b = *db->connect();
    ASSERT_EQ(query_text(*a, "CREATE TABLE t(k INTEGER PRIMARY KEY)"), "");
    ASSERT_EQ(query_text(*a, "INSERT INTO t VALUES (1), (2), (3)"), "");
    for (const Step& step : c.steps) {
      Connection& conn = step.conn == 'A' ? *a : *b;
      EXPECT_EQ(query_text(conn, step.sql), step.expected) << step.conn << ": " << step.sql;
    }
    EXPECT_EQ(query_text(*a, "PRAGMA page_count"), query_text(*b, "PRAGMA page_count"));
    EXPECT_EQ(query_text(*b, "PRAGMA integrity_check"), "ok");
    // A connection made now, and the database opened again, read the same committed state.
    const std::string tables = query_text(*b, "SELECT group_concat(name) FROM sqlite_schema");
    EXPECT_EQ(query_text(**db->connect(), "SELECT group_concat(name) FROM sqlite_schema"), tables);
    a.reset();
    b.reset();
    db.reset();
    auto reopened = *Database::open_file(io, "iso.db");
    EXPECT_EQ(query_text(**reopened->connect(), "SELECT group_concat(name) FROM sqlite_schema"), tables);
  }
}

TEST(SnapshotIsolation, AWriterKeepsAllocatingFromItsOwnPageCount) {
  // The reader's statements start and end while the writer grows the database: the reader's header is
  // its own, so the writer's page count and free list survive them, and no page is handed out twice.
  auto io = std::make_shared<core::NamedMemoryIo>();
  auto db = *Database::open_file(io, "grow.db");
  auto a = *db->connect();
  auto b = *db->connect();
  ASSERT_EQ(query_text(*a, "CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB)"), "");
  ASSERT_EQ(query_text(*a, "INSERT INTO t VALUES (1, zeroblob(10000)), (2, zeroblob(10000))"), "");
  const std::string pages = query_text(*b, "PRAGMA page_count");
  ASSERT_EQ(query_text(*a, "BEGIN"), "");
  ASSERT_EQ(query_text(*a, "DELETE FROM t WHERE k = 1"), "");
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(query_text(*a, "INSERT INTO t(v) VALUES (zeroblob(6000))"), "");
    EXPECT_EQ(query_text(*b, "SELECT count(*) FROM t"), "2");
    EXPECT_EQ(query_text(*b, "PRAGMA page_count"), pages);
  }
  ASSERT_EQ(query_text(*a, "COMMIT"), "");
  EXPECT_EQ(query_text(*b, "SELECT count(*), sum(length(v)) FROM t"), "5|34000");
  EXPECT_EQ(query_text(*b, "PRAGMA page_count"), query_text(*a, "PRAGMA page_count"));
  EXPECT_EQ(query_text(*b, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace quorl
