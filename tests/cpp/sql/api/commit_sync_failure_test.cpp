// A commit whose log sync fails: the frames were handed to the file, so they may be on disk, but the
// writer is told the commit failed. The database must go on as if the transaction never happened: every
// connection reads the state before it, the next write commits over the frames, and a reopened file
// holds one consistent state.
#include <gtest/gtest.h>

#include "../io/named_memory_io.hpp"
#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::query_text;

struct FailedCommitCase {
  const char* name;
  std::vector<const char*> setup;    // run before the sync starts failing
  std::vector<const char*> failing;  // the transaction, whose last statement reports the failed sync
};

const std::vector<FailedCommitCase>& failed_commit_cases() {
  static const std::vector<FailedCommitCase> cases = {
      {"one statement", {}, {"INSERT INTO t VALUES (4, 'd')"}},
      {"explicit transaction", {}, {"BEGIN", "INSERT INTO t VALUES (4, 'd')", "DELETE FROM t WHERE k = 1", "COMMIT"}},
      {"new table", {}, {"BEGIN", "CREATE TABLE u(x)", "INSERT INTO u VALUES (1)", "COMMIT"}},
      {"frames written before the commit",
       {"PRAGMA cache_size = 10"},
       {"BEGIN", "INSERT INTO t SELECT k + 10, zeroblob(2000) FROM t", "SAVEPOINT s",
        "INSERT INTO t SELECT k + 100, zeroblob(3000) FROM t", "RELEASE s", "COMMIT"}},
      {"full sync", {"PRAGMA synchronous = FULL"}, {"UPDATE t SET v = 'changed'"}},
  };
  return cases;
}

constexpr const char* kBefore = "1|a,2|b,3|c";
constexpr const char* kRows = "SELECT group_concat(k || '|' || v) FROM (SELECT k, v FROM t ORDER BY k)";
constexpr const char* kTables = "SELECT group_concat(name) FROM sqlite_schema";

// Runs the case up to its failed commit and returns the error of the failing statement.
std::string fail_commit(core::NamedMemoryIo& io, Connection& writer, const FailedCommitCase& c) {
  for (const char* sql : c.setup) EXPECT_EQ(query_text(writer, sql), "") << sql;
  io.fail_syncs("fail.db-wal", true);
  std::string last;
  for (const char* sql : c.failing) {
    last = query_text(writer, sql);
    if (last.rfind("error:", 0) == 0) break;
    EXPECT_EQ(last, "") << sql;
  }
  io.fail_syncs("fail.db-wal", false);
  return last;
}

std::shared_ptr<Database> open_with_rows(const std::shared_ptr<core::NamedMemoryIo>& io) {
  auto db = *Database::open_file(io, "fail.db");
  auto c = *db->connect();
  EXPECT_EQ(query_text(*c, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)"), "");
  EXPECT_EQ(query_text(*c, "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')"), "");
  return db;
}

TEST(CommitSyncFailure, TheTransactionIsGoneAndTheNextWriteCommits) {
  for (const FailedCommitCase& c : failed_commit_cases()) {
    SCOPED_TRACE(c.name);
    auto io = std::make_shared<core::NamedMemoryIo>();
    auto db = open_with_rows(io);
    auto writer = *db->connect();
    auto reader = *db->connect();
    ASSERT_EQ(query_text(*reader, kRows), kBefore);
    EXPECT_EQ(fail_commit(*io, *writer, c), "error: I/O error: Input/output error");
    for (auto* conn : {&writer, &reader}) {
      EXPECT_EQ(query_text(**conn, kRows), kBefore);
      EXPECT_EQ(query_text(**conn, kTables), "t");
      EXPECT_EQ(query_text(**conn, "PRAGMA integrity_check"), "ok");
    }
    // The next transaction starts at the last commit the log holds; it writes over the failed frames.
    ASSERT_EQ(query_text(*writer, "INSERT INTO t VALUES (9, 'z')"), "");
    for (auto* conn : {&writer, &reader}) EXPECT_EQ(query_text(**conn, kRows), std::string(kBefore) + ",9|z");
    reader.reset();
    writer.reset();
    db.reset();
    auto reopened = *Database::open_file(io, "fail.db");
    auto again = *reopened->connect();
    EXPECT_EQ(query_text(*again, kRows), std::string(kBefore) + ",9|z");
    EXPECT_EQ(query_text(*again, kTables), "t");
    EXPECT_EQ(query_text(*again, "PRAGMA integrity_check"), "ok");
  }
}

TEST(CommitSyncFailure, AFileCopiedRightAfterTheFailureOpensIntact) {
  // What a crash right after the failed sync leaves: the database and log bytes as they are. The
  // failed frames may carry a commit mark; whether they count is the log's own rule, and either way the
  // reopened database is whole and writable.
  for (const FailedCommitCase& c : failed_commit_cases()) {
    SCOPED_TRACE(c.name);
    auto io = std::make_shared<core::NamedMemoryIo>();
    auto db = open_with_rows(io);
    auto writer = *db->connect();
    EXPECT_EQ(fail_commit(*io, *writer, c), "error: I/O error: Input/output error");
    auto copy = io->crash_copy();
    // The state the transaction leaves when its commit succeeds, from a run without the fault.
    std::string committed;
    {
      auto healthy_io = std::make_shared<core::NamedMemoryIo>();
      auto healthy = open_with_rows(healthy_io);
      auto h = *healthy->connect();
      for (const char* sql : c.setup) EXPECT_EQ(query_text(*h, sql), "") << sql;
      for (const char* sql : c.failing) EXPECT_EQ(query_text(*h, sql), "") << sql;
      committed = query_text(*h, kRows) + "/" + query_text(*h, kTables);
    }
    auto crashed = *Database::open_file(copy, "fail.db");
    auto c1 = *crashed->connect();
    const std::string state = query_text(*c1, kRows) + "/" + query_text(*c1, kTables);
    EXPECT_TRUE(state == std::string(kBefore) + "/t" || state == committed) << state;
    EXPECT_EQ(query_text(*c1, "PRAGMA integrity_check"), "ok");
    ASSERT_EQ(query_text(*c1, "INSERT INTO t VALUES (99, 'after')"), "");
    auto c2 = *crashed->connect();
    EXPECT_EQ(query_text(*c2, "SELECT v FROM t WHERE k = 99"), "after");
    EXPECT_EQ(query_text(*c2, "PRAGMA integrity_check"), "ok");
  }
}

// A new log's header that cannot be synced at open (a new database; a log gone, or with a damaged header)
// fails the open with the device's error, as a failed sync at commit fails the commit; once the device
// syncs again the database opens with what it held.
TEST(CommitSyncFailure, ANewLogWhoseHeaderCannotBeSyncedFailsTheOpen) {
  enum class Log { None, Gone, Damaged };
  for (const Log log : {Log::None, Log::Gone, Log::Damaged}) {
    SCOPED_TRACE(static_cast<int>(log));
    auto io = std::make_shared<core::NamedMemoryIo>();
    if (log != Log::None) {
      open_with_rows(io).reset();
      auto wal = *io->open_file("fail.db-wal", 0, false);
      if (log == Log::Gone) {
        ASSERT_TRUE(wal->truncate(0).ok());
      } else {
        const std::uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        ASSERT_TRUE(wal->pwrite(0, junk).ok());
      }
    }
    io->fail_syncs("fail.db-wal", true);
    auto failed = Database::open_file(io, "fail.db");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().to_string(), "I/O error: Input/output error");
    io->fail_syncs("fail.db-wal", false);
    auto db = *Database::open_file(io, "fail.db");
    auto c = *db->connect();
    EXPECT_EQ(query_text(*c, kTables), log == Log::None ? "" : "t");
    if (log != Log::None) EXPECT_EQ(query_text(*c, kRows), kBefore);
    EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
  }
}

}  // namespace
}  // namespace quorl
