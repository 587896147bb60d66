// Savepoints of a connection that only reads while another connection of the same database file holds
// an open write transaction: they open no write transaction of their own, and rolling back to them
// takes nothing from the writer's frames in the log.
#include <gtest/gtest.h>

#include "../io/named_memory_io.hpp"
#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::query_text;

struct Step {
  const char* sql;
  const char* expected;
};

struct ReadSavepointCase {
  const char* name;
  std::vector<Step> reader;
};

TEST(ReadSavepoint, SavepointsThatOnlyReadWorkBesideAnOpenWriter) {
  const std::vector<ReadSavepointCase> cases = {
      {"rollback to, then release",
       {{"SAVEPOINT r", ""}, {"SELECT count(*) FROM t", "3"}, {"ROLLBACK TO r", ""}, {"SELECT sum(k) FROM t", "6"},
        {"RELEASE r", ""}}},
      {"release", {{"SAVEPOINT r", ""}, {"SELECT max(k) FROM t", "3"}, {"RELEASE r", ""}}},
      {"nested, rolled back to the outer one",
       {{"SAVEPOINT a", ""}, {"SELECT count(*) FROM t", "3"}, {"SAVEPOINT b", ""}, {"SELECT min(k) FROM t", "1"},
        {"ROLLBACK TO a", ""}, {"RELEASE b", "error: Parse error: no such savepoint: b"}, {"RELEASE a", ""}}},
      {"inside a deferred transaction",
       {{"BEGIN DEFERRED", ""}, {"SAVEPOINT r", ""}, {"SELECT count(*) FROM t", "3"}, {"ROLLBACK TO r", ""},
        {"COMMIT", ""}}},
      {"rolled back whole", {{"SAVEPOINT r", ""}, {"SELECT count(*) FROM t", "3"}, {"ROLLBACK", ""}}},
  };
  for (const ReadSavepointCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto io = std::make_shared<core::NamedMemoryIo>();
    auto db = *Database::open_file(io, "shared.db");
    auto writer = *db->connect();
    auto reader = *db->connect();
    ASSERT_EQ(query_text(*writer, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)"), "");
    ASSERT_EQ(query_text(*writer, "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')"), "");
    // The writer's savepoint puts its changes so far into the log as frames without a commit: a reader
    // that rolled the log back to its own savepoint's mark would cut them off.
    ASSERT_EQ(query_text(*writer, "BEGIN"), "");
    ASSERT_EQ(query_text(*writer, "INSERT INTO t VALUES (4, zeroblob(3000))"), "");
    ASSERT_EQ(query_text(*writer, "SAVEPOINT w"), "");
    ASSERT_EQ(query_text(*writer, "INSERT INTO t VALUES (5, zeroblob(3000))"), "");
    for (const Step& step : c.reader) EXPECT_EQ(query_text(*reader, step.sql), step.expected) << step.sql;
    ASSERT_EQ(query_text(*writer, "RELEASE w"), "");
    ASSERT_EQ(query_text(*writer, "COMMIT"), "");
    for (auto* conn : {&writer, &reader}) {
      EXPECT_EQ(query_text(**conn, "SELECT group_concat(k) FROM t"), "1,2,3,4,5");
    }
    EXPECT_EQ(query_text(*reader, "PRAGMA integrity_check"), "ok");
  }
}

TEST(ReadSavepoint, ASavepointTakenBeforeWritingTakesBackEverythingWrittenSince) {
  auto io = std::make_shared<core::NamedMemoryIo>();
  auto db = *Database::open_file(io, "shared.db");
  auto first = *db->connect();
  auto second = *db->connect();
  ASSERT_EQ(query_text(*first, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)"), "");
  ASSERT_EQ(query_text(*first, "INSERT INTO t VALUES (1, 'a')"), "");
  // The savepoint is taken while the other connection's open transaction has frames in the log; that
  // transaction is rolled back, and the writes that follow the savepoint start where the log ended before.
  ASSERT_EQ(query_text(*first, "BEGIN"), "");
  ASSERT_EQ(query_text(*first, "INSERT INTO t VALUES (2, zeroblob(3000))"), "");
  ASSERT_EQ(query_text(*first, "SAVEPOINT w"), "");
  ASSERT_EQ(query_text(*second, "SAVEPOINT r"), "");
  ASSERT_EQ(query_text(*first, "ROLLBACK"), "");
  ASSERT_EQ(query_text(*second, "INSERT INTO t VALUES (10, zeroblob(3000))"), "");
  ASSERT_EQ(query_text(*second, "SAVEPOINT s"), "");
  ASSERT_EQ(query_text(*second, "INSERT INTO t VALUES (11, 'x')"), "");
  EXPECT_EQ(query_text(*second, "SELECT group_concat(k) FROM t"), "1,10,11");
  ASSERT_EQ(query_text(*second, "ROLLBACK TO r"), "");
  EXPECT_EQ(query_text(*second, "SELECT group_concat(k) FROM t"), "1");
  ASSERT_EQ(query_text(*second, "INSERT INTO t VALUES (12, 'y')"), "");
  ASSERT_EQ(query_text(*second, "RELEASE r"), "");
  for (auto* conn : {&first, &second}) EXPECT_EQ(query_text(**conn, "SELECT group_concat(k) FROM t"), "1,12");
  EXPECT_EQ(query_text(*first, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace quorl
