// A statement stepped part way, then a transaction on the same connection that ends in ROLLBACK (begun by
// BEGIN or SAVEPOINT), then another process's commits and checkpoint: the statement began before the
// transaction, which was not its to end. It reads on in the snapshot it began in, every account as it was,
// unless the transaction wrote; afterwards the connection reads the other process's commits. The data: the
// bank of bank_accounts.hpp.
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
using testing::transfer;

// The next row of `s` ('|' between columns), "done" at the end, "error: ..." on a failure.
std::string next_row(Statement& s) {
  auto r = s.step();
  if (!r.ok()) return "error: " + r.error().to_string();
  if (*r != StepResult::Row) return *r == StepResult::Done ? "done" : "error: busy";
  std::string line;
  for (std::size_t i = 0; i < s.column_count(); ++i) line += (i ? "|" : "") + s.row_value(i).display_text();
  return line;
}

// Moves 10 from each account 2..32 to account 1 (62 moves), then checkpoints as far as snapshots allow.
int pay_account_one(const std::string& path) {
  auto c = open_connection(path);
  for (int k = 2; k <= 32; ++k) {
    if (!transfer(*c, k, 1, 10, 0)) return 2;
  }
  (void)query_text(*c, "PRAGMA wal_checkpoint(TRUNCATE)");
  return 0;
}

// The transaction ends in ROLLBACK; whether the statement reads on.
struct RolledBack {
  std::vector<const char*> statements;
  bool reads_on;
};

const RolledBack kTransactions[] = {
    {{"BEGIN DEFERRED", "ROLLBACK"}, true},
    {{"BEGIN DEFERRED", "SELECT count(*) FROM moves", "ROLLBACK"}, true},
    {{"BEGIN", "SELECT count(*) FROM acct", "ROLLBACK"}, true},
    {{"SAVEPOINT s", "ROLLBACK"}, true},
    {{"SAVEPOINT s", "SELECT count(*) FROM filler", "ROLLBACK TO s", "ROLLBACK"}, true},
    // A transaction that wrote may have changed the very pages the statement holds: the statement stops
    // with an error that says so, rather than read rows of a state that was never committed.
    {{"BEGIN", "INSERT INTO filler VALUES (x'01')", "ROLLBACK"}, false},
    {{"BEGIN", "UPDATE acct SET bal = 0 WHERE id > 16", "ROLLBACK"}, false},
    {{"SAVEPOINT s", "UPDATE acct SET bal = bal + 1", "ROLLBACK"}, false},
};

TEST(RollbackBesideAStatement, AStatementBegunBeforeTheTransactionIsNotItsToEnd) {
  for (const RolledBack& transaction : kTransactions) {
    SCOPED_TRACE(std::string(transaction.statements[0]) + "; " + transaction.statements[1]);
    testing::TempDir dir;
    const std::string path = dir.file("bank.db");
    testing::create_accounts(path);
    auto live = open_connection(path);
    auto prepared = live->prepare("SELECT id, bal FROM acct");
    ASSERT_TRUE(prepared.ok()) << prepared.error().to_string();
    Statement& reader = **prepared;
    std::vector<std::string> rows{next_row(reader)};
    ASSERT_EQ(rows[0], "1|1000");
    for (const char* sql : transaction.statements) {
      ASSERT_EQ(query_text(*live, sql).rfind("error", 0), std::string::npos) << sql;
    }
    EXPECT_TRUE(live->auto_commit);
    ASSERT_EQ(exit_status(spawn([&] { return pay_account_one(path); })), 0);
    if (transaction.reads_on) {
      for (std::string row = next_row(reader); row != "done"; row = next_row(reader)) {
        ASSERT_EQ(row.rfind("error", 0), std::string::npos) << row;
        rows.push_back(row);
      }
      ASSERT_EQ(rows.size(), 32u);
      for (int k = 1; k <= 32; ++k) EXPECT_EQ(rows[k - 1], std::to_string(k) + "|1000");
    } else {
      EXPECT_EQ(next_row(reader),
                "error: Transaction error: a transaction that wrote beside the statement was rolled back: the "
                "statement may have read its changes");
    }
    reader.reset();
    EXPECT_EQ(checked_read(*live), consistent(62));
    EXPECT_EQ(query_text(*live, "SELECT bal FROM acct WHERE id IN (1, 2) ORDER BY id"), "1310\n990");
    EXPECT_EQ(query_text(*live, "SELECT count(*) FROM filler"), "0");
    EXPECT_EQ(query_text(*live, "PRAGMA integrity_check"), "ok");
  }
}

}  // namespace
}  // namespace quorl
