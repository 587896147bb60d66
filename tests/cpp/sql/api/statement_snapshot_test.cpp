// A statement reads one committed state from its first page to its last, whatever other processes commit
// and checkpoint meanwhile: the snapshot it began in stays while a statement it runs inside itself (the
// statement behind a pragma table) or another statement of its connection ends, or a write of its
// connection commits beside it. The schema changes another process commits reach the connections that have
// the file open, for main and for attached databases, and the header fields of an attached database are
// read in a snapshot of it. The data: the bank of bank_accounts.hpp.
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
using testing::create_accounts;
using testing::exit_status;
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

}  // namespace
}  // namespace quorl
