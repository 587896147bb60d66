// Writes of this process while another process holds a database's write lock (BEGIN IMMEDIATE, waiting on a
// pipe): a write of that database is refused as busy and leaves nothing open, whether the database is
// main or attached; a write of the temporary database or of an attached one in memory takes no lock of
// main and goes through. Each case ends with the other process's commit showing here and integrity_check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "bank_accounts.hpp"
#include "child_process.hpp"

namespace quorl {
namespace {

using testing::checked_read;
using testing::consistent;
using testing::exit_status;
using testing::open_connection;
using testing::query_text;
using testing::spawn;

// A process that holds the write lock of the bank at `path` until released, then makes one transfer (two
// moves) in that transaction and commits.
struct Holder : testing::WriteLockHolder {
  explicit Holder(const std::string& path)
      : WriteLockHolder(path,
                        {"UPDATE acct SET bal = bal - 7 WHERE id = 3", "UPDATE acct SET bal = bal + 7 WHERE id = 4"}) {}
};

// A refused write of the bank, the bank being main ("") or attached ("aux."): nothing of it stays, no
// transaction is left open, and once the holder commits this connection reads its commit and writes.
TEST(WritesBesideAWriter, ARefusedAutoCommitWriteLeavesNoTransaction) {
  const std::vector<std::string> writes = {
      "UPDATE {}acct SET bal = bal + 1 WHERE id = 1",
      "UPDATE {}acct SET bal = bal WHERE id < 5",
      "INSERT INTO {}filler VALUES (x'01'), (x'02')",
      "INSERT INTO {}filler SELECT pad FROM {}acct",
      "DELETE FROM {}filler",
      "CREATE INDEX {}acct_bal ON acct(bal)",
  };
  for (const char* bank : {"", "aux."}) {
    for (const std::string& pattern : writes) {
      std::string write = pattern;
      for (std::size_t at = write.find("{}"); at != std::string::npos; at = write.find("{}")) {
        write.replace(at, 2, bank);
      }
      SCOPED_TRACE(write);
      testing::TempDir dir;
      const std::string path = dir.file("bank.db");
      testing::create_accounts(path);
      auto live = open_connection(*bank ? dir.file("main.db") : path);
      if (*bank) ASSERT_EQ(query_text(*live, "ATTACH '" + path + "' AS aux"), "");
      const std::string check = std::string(testing::kCheck);
      ASSERT_EQ(query_text(*live, "SELECT count(*) FROM " + std::string(bank) + "moves"), "0");
      Holder holder(path);
      EXPECT_EQ(query_text(*live, write), testing::busy_text());
      EXPECT_TRUE(live->auto_commit);
      // Nothing stays open: a transaction begins and ends, and the next read sees the holder's commit.
      EXPECT_EQ(query_text(*live, "BEGIN DEFERRED"), "");
      EXPECT_EQ(query_text(*live, "COMMIT"), "");
      ASSERT_EQ(holder.release(), 0);
      EXPECT_EQ(query_text(*live, "SELECT count(*), sum(bal) FROM " + std::string(bank) + "moves, " +
                                      std::string(bank) + "acct WHERE acct.id = moves.id"),
                "2|2000");
      EXPECT_EQ(query_text(*live, write), "");
      EXPECT_TRUE(live->auto_commit);
      EXPECT_EQ(query_text(*live, "PRAGMA " + std::string(bank) + "integrity_check"), "ok");
    }
  }
}

// The temporary database and an attached one in memory are this connection's alone: their writes, of one
// row or many, from values or from a SELECT (of main too), take no lock of main while another process
// holds main's write lock.
TEST(WritesBesideAWriter, TemporaryAndMemoryDatabasesAreWrittenBesideMainsWriter) {
  testing::TempDir dir;
  const std::string path = dir.file("bank.db");
  testing::create_accounts(path);
  auto live = open_connection(path);
  ASSERT_EQ(query_text(*live, "CREATE TEMP TABLE d(x)"), "");
  ASSERT_EQ(query_text(*live, "ATTACH ':memory:' AS m"), "");
  ASSERT_EQ(query_text(*live, "CREATE TABLE m.e(x)"), "");
  Holder holder(path);
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"INSERT INTO temp.d VALUES (1), (2)", "SELECT group_concat(x) FROM temp.d"},
      {"INSERT INTO temp.d SELECT x + 10 FROM temp.d", "SELECT group_concat(x) FROM temp.d"},
      {"UPDATE temp.d SET x = x + 100", "SELECT group_concat(x) FROM temp.d"},
      {"DELETE FROM temp.d WHERE x > 110", "SELECT group_concat(x) FROM temp.d"},
      {"INSERT INTO temp.d SELECT id FROM main.acct WHERE id > 30", "SELECT group_concat(x) FROM temp.d"},
      {"INSERT INTO m.e VALUES (1), (2)", "SELECT group_concat(x) FROM m.e"},
      {"INSERT INTO m.e SELECT x * 10 FROM m.e", "SELECT group_concat(x) FROM m.e"},
      {"UPDATE m.e SET x = -x", "SELECT group_concat(x) FROM m.e"},
      {"CREATE TEMP TABLE d2 AS SELECT id, bal FROM main.acct WHERE id < 3",
       "SELECT group_concat(id || ':' || bal) FROM d2"},
      {"CREATE TABLE m.e2 AS SELECT x FROM temp.d", "SELECT count(*) FROM m.e2"},
  };
  const std::vector<std::string> expected = {"1,2",     "1,2,11,12",  "101,102,111,112", "101,102",
                                             "101,102,31,32", "1,2",  "1,2,10,20",       "-1,-2,-10,-20",
                                             "1:1000,2:1000", "4"};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].first);
    EXPECT_EQ(query_text(*live, steps[i].first), "");
    EXPECT_EQ(query_text(*live, steps[i].second), expected[i]);
    EXPECT_TRUE(live->auto_commit);
  }
  // Main's writer was never kept waiting: it commits, and this connection reads its commit.
  ASSERT_EQ(holder.release(), 0);
  EXPECT_EQ(checked_read(*live), consistent(2));
  EXPECT_EQ(query_text(*live, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(query_text(*live, "PRAGMA temp.integrity_check"), "ok");
  EXPECT_EQ(query_text(*live, "PRAGMA m.integrity_check"), "ok");
}

}  // namespace
}  // namespace quorl
