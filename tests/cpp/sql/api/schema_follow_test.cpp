// A connection whose schema is older than the database's reads it again before its next statement. A
// schema change that another connection commits meanwhile must not fail that statement: "database schema
// has changed" belongs to a statement whose own program was compiled before a schema change that came
// before it ran, and preparing it again then compiles it against the new schema. The other connection's
// commit is placed at an exact point: inside the read of the header of the snapshot the first statement
// begins with.
#include <gtest/gtest.h>

#include "../io/named_memory_io.hpp"
#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::query_rows;
using testing::query_text;
using testing::rows_of;

struct FollowCase {
  const char* sql;
  const char* rows;  // one line per row, joined by ','
};

const FollowCase kCases[] = {
    {"SELECT 1", "1"},
    {"SELECT count(*) FROM t", "3"},
    {"SELECT group_concat(x) FROM (SELECT x FROM t ORDER BY x)", "1,2,3"},
    {"SELECT name FROM sqlite_schema WHERE type = 'table'", "t"},
};

std::string joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& row : rows) out += (out.empty() ? "" : ",") + row;
  return out;
}

struct TwoConnections {
  std::shared_ptr<core::NamedMemoryIo> io = std::make_shared<core::NamedMemoryIo>();
  std::shared_ptr<Database> db = *Database::open_file(io, "follow.db");
  std::shared_ptr<Connection> writer = *db->connect();
  TwoConnections() {
    EXPECT_EQ(query_text(*writer, "CREATE TABLE t(x)"), "");
    EXPECT_EQ(query_text(*writer, "INSERT INTO t VALUES (3), (1), (2)"), "");
  }
};

TEST(SchemaFollow, ASchemaChangeCommittedWhileTheSchemaIsReadAgainFailsNoStatement) {
  for (const FollowCase& c : kCases) {
    SCOPED_TRACE(c.sql);
    TwoConnections two;
    auto reader = *two.db->connect();
    // The reader's schema is older than the database's now: its next statement reads it again.
    ASSERT_EQ(query_text(*two.writer, "CREATE INDEX i ON t(x)"), "");
    two.io->before_next_read([&] { EXPECT_EQ(query_text(*two.writer, "DROP INDEX i"), ""); });
    auto prepared = reader->prepare(c.sql);
    EXPECT_TRUE(two.io->read_step_ran());
    ASSERT_TRUE(prepared.ok()) << prepared.error().to_string();
    auto rows = rows_of(**prepared);
    ASSERT_TRUE(rows.ok()) << rows.error().to_string();
    EXPECT_EQ(joined(*rows), c.rows);
    EXPECT_EQ(query_text(*reader, "SELECT count(*) FROM sqlite_schema WHERE name = 'i'"), "0");
  }
}

TEST(SchemaFollow, AProgramCompiledBeforeASchemaChangeFailsAndIsCompiledAgain) {
  TwoConnections two;
  auto reader = *two.db->connect();
  ASSERT_EQ(query_text(*reader, "SELECT count(*) FROM t"), "3");
  auto stale = *reader->prepare("SELECT count(*) FROM t");
  ASSERT_EQ(query_text(*two.writer, "CREATE INDEX i ON t(x)"), "");
  auto failed = rows_of(*stale);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().to_string(), "database schema has changed");
  auto again = query_rows(*reader, "SELECT count(*) FROM t");
  ASSERT_TRUE(again.ok()) << again.error().to_string();
  EXPECT_EQ(joined(*again), "3");
  EXPECT_EQ(query_text(*reader, "SELECT count(*) FROM sqlite_schema WHERE name = 'i'"), "1");
}

TEST(SchemaFollow, TheSchemaIsReadAgainInsideATransactionBegunBeforeItsFirstStatement) {
  TwoConnections two;
  auto reader = *two.db->connect();
  // Deferred: the transaction takes its snapshot with its first statement.
  ASSERT_EQ(query_text(*reader, "BEGIN DEFERRED"), "");
  ASSERT_EQ(query_text(*two.writer, "CREATE INDEX i ON t(x)"), "");
  EXPECT_EQ(query_text(*reader, "SELECT count(*) FROM sqlite_schema WHERE name = 'i'"), "1");
  EXPECT_FALSE(reader->auto_commit);
  EXPECT_EQ(query_text(*reader, "COMMIT"), "");
}

}  // namespace
}  // namespace quorl
