// The index keeps, for each page a log generation's commits change, a checksum of the page as the
// generation found it in the file, so that a log moved back beside a file that a program which never moves
// the stamp changed is not applied over the change. A commit takes it from the page as its pager already
// holds it before the change (read from the file in the transaction, or kept in the cache from before), and
// none of a page past the file's end: it reads no page of the file again. Whatever route the transaction
// came by its pages (appended, read in it, cached before it, spilled and written again, rolled back to a
// savepoint, taken off the free list, moved by auto-vacuum), the record vouches for what the file held:
// a writer killed after its commits leaves a log that opens with all of them.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "watched_io.hpp"

namespace quorl {
namespace {

namespace fs = std::filesystem;
using testing::exit_status;
using testing::failed;
using testing::open_connection;
using testing::query_text;
using testing::spawn;

// Runs each statement; "" when all ran, else the first one's error.
std::string run_all(Connection& c, const std::vector<std::string>& statements) {
  for (const std::string& sql : statements) {
    const std::string r = query_text(c, sql);
    if (r.rfind("error", 0) == 0) return sql + ": " + r;
  }
  return "";
}

// Rows 1..n of about 100 bytes into `table`(k, v), made from the digits in d.
std::string rows_of(int n, const std::string& table = "t") {
  return "INSERT INTO " + table + " SELECT k, hex(zeroblob(45)) || k FROM (SELECT 1 + a.x * 1000 + b.x * 100 + " +
         "c.x * 10 + e.x AS k FROM d a, d b, d c, d e) WHERE k <= " + std::to_string(n);
}

// The digits d, and t with rows 1..n.
std::vector<std::string> table_of(int n) {
  return {"CREATE TABLE d(x INTEGER PRIMARY KEY)",
          "INSERT INTO d VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)",
          "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)", rows_of(n)};
}

TEST(PagesFoundRecord, ACommitReadsNoPageItsTransactionHoldsAlready) {
  struct Case {
    const char* name;
    std::vector<std::string> made;  // by a connection closed before
    std::vector<std::string> before;  // by the connection that then runs the statement
    std::string statement;
    bool reads_the_table;  // the statement reads each page of t from the file once
  };
  const Case cases[] = {
      {"rows appended past the file's end", table_of(0), {}, rows_of(6000), false},
      {"rows deleted by a connection that reads them from the file", table_of(6000), {},
       "DELETE FROM t WHERE k % 2 = 0", true},
      {"rows deleted by a connection whose cache holds them", table_of(6000), {"SELECT sum(length(v)) FROM t"},
       "DELETE FROM t WHERE k % 2 = 0", false},
  };
  for (const Case& how : cases) {
    SCOPED_TRACE(how.name);
    testing::TempDir dir;
    const std::string a = dir.file("a.db");
    ASSERT_EQ(run_all(*open_connection(a), how.made), "");
    auto io = std::make_shared<testing::WatchedIo>();
    const std::string watched = io->resolve_path(a);
    int reads = 0;
    io->watch->read = [&](const std::string& path, std::uint64_t, std::size_t) -> EngineStatus {
      reads += path == watched ? 1 : 0;
      return meridra::common::Unit{};
    };
    auto c = testing::connect(Database::open_file(io, a));
    ASSERT_EQ(run_all(*c, how.before), "");
    const std::string pages = query_text(*c, "PRAGMA page_count");
    reads = 0;
    ASSERT_EQ(query_text(*c, how.statement), "");
    // The schema and page 1 may be read again; the pages the statement changes, never twice.
    EXPECT_LE(reads, (how.reads_the_table ? std::stoi(pages) : 0) + 4) << "of " << pages << " pages";
  }
}

// What a file holds: each table's rows, the sum of their keys and of their values' lengths, then
// integrity_check.
std::string state_of(Connection& c) {
  std::string out;
  for (const char* table : {"t", "b", "u"}) {
    const std::string rows = query_text(c, std::string("SELECT count(*), total(k), total(length(v)) FROM ") + table);
    if (rows.rfind("error", 0) != 0) out += std::string(table) + ": " + rows + "; ";
  }
  return out + query_text(c, "PRAGMA integrity_check");
}

TEST(PagesFoundRecord, WhateverRouteTheTransactionCameByItsPagesTheRecordVouchesForTheFile) {
  struct Case {
    const char* name;
    std::vector<std::string> made;     // by a connection closed before: the file holds all of it
    std::vector<std::string> changes;  // by the writer that is killed once they are committed
  };
  const std::string blobs = "INSERT INTO b SELECT x, zeroblob(9000 + x * 100) FROM d";
  const Case cases[] = {
      {"appended past the file's end", table_of(0), {rows_of(3000), "INSERT INTO t SELECT k + 3000, v FROM t"}},
      {"read from the file in the transaction", table_of(3000), {"DELETE FROM t WHERE k % 2 = 0"}},
      {"cached before the transaction",
       table_of(3000),
       {"SELECT sum(length(v)) FROM t", "UPDATE t SET v = v || 'x' WHERE k % 3 = 0",
        "SELECT count(*) FROM t", "DELETE FROM t WHERE k % 5 = 0"}},
      {"read, then written in the same transaction",
       table_of(3000),
       {"BEGIN", "SELECT sum(length(v)) FROM t", "UPDATE t SET v = upper(v) WHERE k % 7 = 0", "COMMIT"}},
      {"spilled out of a small cache, rolled back to a savepoint, written again",
       table_of(3000),
       {"PRAGMA cache_size = 10", "BEGIN", "UPDATE t SET v = v || 'y' WHERE k % 2 = 1", "SAVEPOINT s",
        "DELETE FROM t WHERE k % 4 = 1", "INSERT INTO t SELECT k + 5000, v FROM t WHERE k < 900", "ROLLBACK TO s",
        "UPDATE t SET v = v || 'z' WHERE k % 3 = 1", "RELEASE s", "COMMIT"}},
      {"free pages and overflow chains taken again",
       [&] {
         std::vector<std::string> made = table_of(500);
         made.push_back("CREATE TABLE b(k INTEGER PRIMARY KEY, v BLOB)");
         made.push_back(blobs);
         return made;
       }(),
       {"DELETE FROM b WHERE k % 2 = 0", "INSERT INTO b SELECT x + 20, zeroblob(20000) FROM d",
        "UPDATE b SET v = zeroblob(3000) WHERE k = 1"}},
      {"roots and pages moved by auto-vacuum",
       [&] {
         std::vector<std::string> made = {"PRAGMA auto_vacuum = FULL"};
         for (const std::string& sql : table_of(800)) made.push_back(sql);
         made.push_back("CREATE TABLE b(k INTEGER PRIMARY KEY, v BLOB)");
         made.push_back(blobs);
         made.push_back("CREATE TABLE u(k INTEGER PRIMARY KEY, v TEXT)");
         made.push_back("INSERT INTO u SELECT k, v FROM t WHERE k < 300");
         return made;
       }(),
       {"DROP TABLE b", "CREATE INDEX tv ON t(v)", "DELETE FROM u WHERE k % 2 = 0",
        "INSERT INTO t SELECT k + 1000, v FROM t"}},
  };
  for (const Case& how : cases) {
    SCOPED_TRACE(how.name);
    testing::TempDir dir;
    const std::string a = dir.file("a.db");
    const std::string closed = dir.file("closed.db");
    ASSERT_EQ(run_all(*open_connection(a), how.made), "");
    fs::copy_file(a, closed);
    // What the changes leave, made and closed normally.
    std::string want;
    {
      auto c = open_connection(closed);
      ASSERT_EQ(run_all(*c, how.changes), "");
      want = state_of(*c);
    }
    const pid_t writer = spawn([&] {
      auto c = open_connection(a);
      if (const std::string r = run_all(*c, how.changes); !r.empty()) return failed(2, r);
      ::kill(::getpid(), SIGKILL);
      return 3;
    });
    ASSERT_EQ(exit_status(writer), 128 + SIGKILL);
    ASSERT_GT(fs::file_size(a + "-wal"), 32u);
    const pid_t opener = spawn([&] {
      auto db = Database::open_file(std::make_shared<core::FileIo>(), a);
      if (!db.ok()) return failed(1, "open: " + db.error().to_string());
      const std::string found = state_of(*testing::connect(db));
      return found == want ? 0 : failed(2, "found " + found + ", want " + want);
    });
    EXPECT_EQ(exit_status(opener), 0);
  }
}

}  // namespace
}  // namespace quorl
