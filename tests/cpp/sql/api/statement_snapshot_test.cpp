// A statement reads one committed state from its first page to its last, whatever other processes commit
// and checkpoint meanwhile: the snapshot it began in stays while a statement it runs inside itself (the
// statement behind a pragma table) or another statement of its connection ends, or a write of its
// connection commits or fails beside it, with no moment between for another process's commit; a ROLLBACK
// that ends its snapshot ends it too. The schema changes another process commits reach the connections
// that have the file open, for main and for attached databases, and the header fields of an attached
// database are read in a snapshot of it. The data: the bank of bank_accounts.hpp.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "bank_accounts.hpp"
#include "child_process.hpp"
#include "sql/core/io/fault_point.hpp"

namespace quorl {
namespace {

using testing::checked_read;
using testing::consistent;
using testing::create_accounts;
using testing::exit_status;
using testing::failed;
using testing::open_connection;
using testing::query_text;
using testing::run_retrying;
using testing::spawn;
using testing::transfer;

// The next row of `s` as text ("" for NULL values, '|' between columns); "done" at the end, "error: ..."
// on a failure.
std::string next_row(Statement& s) {
  for (;;) {
    EngineResult<StepResult> r = s.step();
    if (!r.ok()) return "error: " + r.error().to_string();
    if (*r == StepResult::IO) {
      if (!s.run_once().ok()) return "error: I/O";
      continue;
    }
    if (*r != StepResult::Row) return *r == StepResult::Done ? "done" : "error: busy";
    std::string line;
    for (std::size_t i = 0; i < s.column_count(); ++i) {
      if (i) line += '|';
      if (!s.row_value(i).is_null()) line += s.row_value(i).display_text();
    }
    return line;
  }
}

// Another process moves 10 + k from each account k = 2..32 to account 1, then copies the log into the
// file and empties it as far as the snapshots of every process allow, and closes.
int pay_account_one(const std::string& path) {
  auto c = open_connection(path);
  for (int k = 2; k <= 32; ++k) {
    if (!transfer(*c, k, 1, 10 + k, 0)) return 2;
  }
  (void)query_text(*c, "PRAGMA wal_checkpoint(TRUNCATE)");
  return 0;
}

struct ReaderCase {
  const char* what;
  // The statement read row by row; its first two columns are an account's id and balance.
  const char* reader;
  // Run on the same connection, to its end, after the reader's first row (none when empty).
  const char* beside;
};

class StatementSnapshot : public ::testing::TestWithParam<ReaderCase> {};

// The reader has its first row (account 1, on the first leaf of acct) when another process changes every
// other account and checkpoints: the rows after it, on pages read only now, are still those of the state
// the statement began in, every balance 1000.
TEST_P(StatementSnapshot, HoldsWhileAnotherProcessCommitsAndCheckpoints) {
  const ReaderCase& rc = GetParam();
  testing::TempDir dir;
  const std::string path = dir.file("bank.db");
  create_accounts(path);
  // Opened after the creator closed: an empty log, an empty cache; pages come from the file as read.
  auto live = open_connection(path);
  auto prepared = live->prepare(rc.reader);
  ASSERT_TRUE(prepared.ok()) << prepared.error().to_string();
  Statement& reader = **prepared;
  std::vector<std::string> rows{next_row(reader)};
  ASSERT_EQ(rows[0].substr(0, 7), "1|1000|") << rc.what;
  if (*rc.beside) {
    const std::string beside = query_text(*live, rc.beside);
    ASSERT_EQ(beside.rfind("error", 0), std::string::npos) << rc.what << ": " << beside;
  }
  const pid_t child = spawn([&] { return pay_account_one(path); });
  ASSERT_EQ(exit_status(child), 0);
  for (std::string row = next_row(reader); row != "done"; row = next_row(reader)) {
    ASSERT_EQ(row.rfind("error", 0), std::string::npos) << rc.what << ": " << row;
    rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), 32u) << rc.what;
  for (int k = 1; k <= 32; ++k) {
    const std::string& row = rows[k - 1];
    EXPECT_EQ(row.substr(0, row.find('|', row.find('|') + 1)), std::to_string(k) + "|1000") << rc.what;
  }
  prepared->reset();
  // Once the reader is done, the connection sees the other process's commits, all 31 transfers.
  EXPECT_EQ(checked_read(*live), consistent(62)) << rc.what;
  EXPECT_EQ(query_text(*live, "SELECT bal FROM acct WHERE id IN (1, 2, 32) ORDER BY id"),
            std::to_string(1000 + 31 * 10 + (2 + 32) * 31 / 2) + "\n988\n958")
      << rc.what;
}

INSTANTIATE_TEST_SUITE_P(
    Readers, StatementSnapshot,
    ::testing::Values(
        // The pragma table's own statement runs inside the reader's step, once per row.
        ReaderCase{"a pragma table in a correlated subquery",
                   "SELECT id, bal, (SELECT count(*) FROM pragma_table_info('acct') WHERE cid < id) FROM acct "
                   "ORDER BY id",
                   ""},
        ReaderCase{"another statement of the connection reads to its end", "SELECT id, bal, pad FROM acct",
                   "SELECT count(*) FROM moves"},
        // The write commits; the reader goes on from the state that commit left, which changed no account.
        ReaderCase{"another statement of the connection writes and commits", "SELECT id, bal, pad FROM acct",
                   "INSERT INTO filler VALUES (x'01')"}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return "case" + std::to_string(info.index); });

struct WindowCase {
  const char* what;
  bool attached;  // the bank is an attached database of the live connection
  bool fails;     // the write beside the reader fails (UNIQUE) and is rolled back, else it commits
  int skip;       // the write locks given back before the one of the bank
};

class StatementSnapshotAfterAWrite : public ::testing::TestWithParam<WindowCase> {};

// The live process reads in a process of its own, and stops where the statement beside its reader has
// ended its write and given the write lock back; another process commits and checkpoints then. The
// reader, continued, goes on in the state its connection left (its own commit, or the snapshot it began
// in after a rollback), never in a newer one that came between.
TEST_P(StatementSnapshotAfterAWrite, LeavesNoMomentForAnotherCommit) {
  const WindowCase& wc = GetParam();
  testing::TempDir dir;
  const std::string path = dir.file("bank.db");
  create_accounts(path);
  const std::string bank = wc.attached ? "aux." : "";
  const pid_t live = spawn([&] {
    auto c = open_connection(wc.attached ? dir.file("main.db") : path);
    if (wc.attached && query_text(*c, "ATTACH '" + path + "' AS aux") != "") return 2;
    auto prepared = c->prepare("SELECT id, bal, pad FROM " + bank + "acct");
    if (!prepared.ok()) return failed(3, prepared.error().to_string());
    Statement& reader = **prepared;
    std::string row = next_row(reader);
    if (row.substr(0, 7) != "1|1000|") return failed(4, row);
    core::arm_fault_point(wc.fails ? "rollback.unlocked" : "commit.unlocked", core::FaultAction::Stop, wc.skip);
    const std::string beside = query_text(*c, wc.fails ? "INSERT INTO " + bank + "acct VALUES (1, 0, NULL)"
                                                       : "INSERT INTO " + bank + "filler VALUES (x'01')");
    core::disarm_fault_point();
    if ((beside.rfind("error", 0) == 0) != wc.fails) return failed(5, beside);
    int rows = 1;
    for (row = next_row(reader); row != "done"; row = next_row(reader)) {
      ++rows;
      if (row.substr(0, row.find('|', row.find('|') + 1)) != std::to_string(rows) + "|1000") return failed(6, row);
    }
    return rows == 32 ? 0 : failed(7, std::to_string(rows) + " rows");
  });
  ASSERT_EQ(testing::stopped_or_ended(live), testing::ChildState::Stopped) << wc.what;
  EXPECT_EQ(pay_account_one(path), 0) << wc.what;
  ::kill(live, SIGCONT);
  EXPECT_EQ(exit_status(live), 0) << wc.what;
}

INSTANTIATE_TEST_SUITE_P(
    Writes, StatementSnapshotAfterAWrite,
    ::testing::Values(WindowCase{"a write that commits", false, false, 0},
                      WindowCase{"a write that fails", false, true, 0},
                      WindowCase{"a write of an attached database that commits", true, false, 0},
                      // The statement's savepoint takes no write lock of main: the bank's is the one.
                      WindowCase{"a write of an attached database that fails", true, true, 0}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return "case" + std::to_string(info.index); });

// A ROLLBACK ends the transaction, and the snapshot with it, while a statement begun in it still reads: the
// statement fails on its next step with an error that says so, whatever began since (nothing, or another
// statement's snapshot of what another process committed meanwhile), instead of reading on in another
// commit.
TEST(StatementSnapshotAfterARollback, EndsTheStatementsThatReadInIt) {
  for (const char* next : {"", "SELECT count(*) FROM moves"}) {
    SCOPED_TRACE(*next ? "another statement reads before" : "nothing runs before");
    testing::TempDir dir;
    const std::string path = dir.file("bank.db");
    create_accounts(path);
    auto live = open_connection(path);
    ASSERT_EQ(query_text(*live, "BEGIN DEFERRED"), "");
    auto prepared = live->prepare("SELECT id, bal, pad FROM acct");
    ASSERT_TRUE(prepared.ok());
    ASSERT_EQ(next_row(**prepared).substr(0, 7), "1|1000|");
    ASSERT_EQ(query_text(*live, "ROLLBACK"), "");
    const pid_t child = spawn([&] { return pay_account_one(path); });
    ASSERT_EQ(exit_status(child), 0);
    if (*next) EXPECT_EQ(query_text(*live, next), "62");
    const std::string row = next_row(**prepared);
    EXPECT_EQ(row, "error: Transaction error: the transaction the statement read in was rolled back");
    prepared->reset();
    EXPECT_EQ(checked_read(*live), consistent(62));
  }
}

struct SchemaCase {
  const char* what;
  std::vector<const char*> setup;  // run by the process that creates the file
  const char* change;              // run by another process, which then closes
  const char* read;                // run by this process afterwards
  const char* expected;
};

class SchemaOfAnotherProcess : public ::testing::TestWithParam<SchemaCase> {};

// This process has the file open, its schema read, when another process changes the schema by a statement
// that reads the schema back before it sets the schema version: the change, version and all, is committed
// with the statement, and this process reads by the new schema.
TEST_P(SchemaOfAnotherProcess, ReachesAConnectionThatHasTheFileOpen) {
  const SchemaCase& sc = GetParam();
  testing::TempDir dir;
  const std::string path = dir.file("schema.db");
  {
    auto c = open_connection(path);
    for (const char* sql : sc.setup) ASSERT_EQ(query_text(*c, sql), "") << sql;
  }
  auto live = open_connection(path);
  const std::string version = query_text(*live, "PRAGMA schema_version");
  ASSERT_EQ(query_text(*live, "SELECT count(*) FROM sqlite_schema").rfind("error", 0), std::string::npos);
  const pid_t child = spawn([&] {
    auto c = open_connection(path);
    return run_retrying(*c, sc.change) ? 0 : 2;
  });
  ASSERT_EQ(exit_status(child), 0) << sc.what;
  EXPECT_NE(query_text(*live, "PRAGMA schema_version"), version) << sc.what;
  EXPECT_EQ(query_text(*live, sc.read), sc.expected) << sc.what;
  EXPECT_EQ(query_text(*live, "PRAGMA integrity_check"), "ok") << sc.what;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SchemaOfAnotherProcess,
    ::testing::Values(
        // The table that keeps the AUTOINCREMENT sequences is created with the first such table.
        SchemaCase{"a first AUTOINCREMENT table",
                   {"CREATE TABLE x(a)"},
                   "CREATE TABLE s(a INTEGER PRIMARY KEY AUTOINCREMENT, b)",
                   "SELECT count(*), (SELECT count(*) FROM sqlite_sequence) FROM s",
                   "0|0"},
        // With auto-vacuum the root of t (the last one) moves into the place of g's dropped root.
        SchemaCase{"a dropped table whose root another table's takes",
                   {"PRAGMA auto_vacuum = FULL", "CREATE TABLE g(a)", "INSERT INTO g VALUES (zeroblob(9000))",
                    "CREATE TABLE d(x INTEGER PRIMARY KEY)",
                    "INSERT INTO d VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)",
                    "CREATE TABLE t(k INTEGER PRIMARY KEY, v)",
                    "INSERT INTO t SELECT a.x * 100 + b.x * 10 + c.x + 1, zeroblob(300) FROM d a, d b, d c "
                    "WHERE a.x < 2"},
                   "DROP TABLE g",
                   "SELECT count(*), sum(k), sum(length(v)) FROM t",
                   "200|20100|60000"}),
    [](const ::testing::TestParamInfo<SchemaCase>& info) { return "case" + std::to_string(info.index); });

// An attached database that another process changes: its header fields (read by PRAGMA) and its schema
// are those of its last commit, not of what this connection last read there.
TEST(AttachedDatabaseOfAnotherProcess, IsReadAsItsLastCommitLeftIt) {
  testing::TempDir dir;
  const std::string path = dir.file("main.db");
  const std::string aux = dir.file("aux.db");
  {
    auto c = open_connection(aux);
    ASSERT_EQ(query_text(*c, "CREATE TABLE w(k INTEGER PRIMARY KEY, v)"), "");
    ASSERT_EQ(query_text(*c, "INSERT INTO w VALUES (1, 'one')"), "");
  }
  auto live = open_connection(path);
  ASSERT_EQ(query_text(*live, "ATTACH '" + aux + "' AS aux"), "");
  ASSERT_EQ(query_text(*live, "SELECT v FROM aux.w"), "one");
  ASSERT_EQ(query_text(*live, "PRAGMA aux.user_version"), "0");
  const std::string pages = query_text(*live, "PRAGMA aux.page_count");
  // Prepared by the schema that the other process is about to change.
  auto stale = live->prepare("SELECT v FROM aux.w ORDER BY k");
  ASSERT_TRUE(stale.ok());
  testing::Pipe report;
  const pid_t child = spawn([&] {
    auto c = open_connection(aux);
    for (const char* sql : {"PRAGMA user_version = 5", "DROP TABLE w", "CREATE TABLE filler(b)",
                            "INSERT INTO filler VALUES (zeroblob(20000))",
                            "CREATE TABLE w(k INTEGER PRIMARY KEY, v, extra)",
                            "INSERT INTO w VALUES (2, 'two', 'x'), (3, 'three', 'y')"}) {
      if (!run_retrying(*c, sql)) return 2;
    }
    report.send_number(std::stoll(query_text(*c, "PRAGMA page_count")));
    return 0;
  });
  ASSERT_EQ(exit_status(child), 0);
  const std::vector<std::int64_t> reported = report.numbers();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(std::to_string(reported[0]), pages);
  // Run now it would read the old table's root page: it is refused, and prepared again it reads the new.
  auto stale_rows = testing::rows_of(**stale);
  ASSERT_FALSE(stale_rows.ok());
  EXPECT_EQ(stale_rows.error().kind(), EngineError::Kind::SchemaChanged);
  EXPECT_EQ(query_text(*live, "PRAGMA aux.user_version"), "5");
  EXPECT_EQ(query_text(*live, "PRAGMA aux.page_count"), std::to_string(reported[0]));
  EXPECT_EQ(query_text(*live, "SELECT k, v, extra FROM aux.w ORDER BY k"), "2|two|x\n3|three|y");
  EXPECT_EQ(query_text(*live, "SELECT length(b) FROM aux.filler"), "20000");
  EXPECT_EQ(query_text(*live, "PRAGMA aux.integrity_check"), "ok");
}

}  // namespace
}  // namespace quorl
