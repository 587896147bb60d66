// A child made by fork inherits the parent's open databases as objects in its memory, but none of the
// parent's locks. Letting go of them (as returning from main does) or trying to use them never touches
// what the processes share: the parent's place among them, its write lock, its log. A child that opens the
// file itself keeps its own locks when it then lets go of what it inherited. A third process checks the
// locks each time: its write is refused while a transaction holds the file, and every commit that
// reported success is in the file at the end (the ledger of commit_ledger.hpp).
#include <gtest/gtest.h>

#include <string>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"
#include "sql/core/storage/wal/wal_index.hpp"

namespace quorl {
namespace {

using testing::exit_status;
using testing::failed;
using testing::Ledger;
using testing::ledger_commit;
using testing::ledger_writes;
using testing::open_connection;
using testing::Pipe;
using testing::query_text;
using testing::spawn;

// A third process that tries the write lock while a transaction is said to hold it: it must be refused,
// then commits n + 1000 once `go` comes.
struct ThirdWriter {
  Pipe first, go, done;
  pid_t pid = -1;
  explicit ThirdWriter(const std::string& path) {
    pid = spawn([this, path] { return testing::ledger_racer(path, nullptr, 1, 3, first, go, done); });
  }
  // Whether it got the write lock at its first try (-1: it never said).
  std::int64_t got_lock() { return first.wait_number(); }
  // Lets it commit; true when it did.
  bool finish() {
    go.send();
    return exit_status(pid) == 0 && !done.numbers().empty();
  }
};

// The parent holds a write transaction; the child lets go of the connection it inherited and ends.
TEST(ForkedChild, LettingGoOfInheritedObjectsLeavesTheParentsLocks) {
  testing::TempDir dir;
  const std::string path = dir.file("fork.db");
  testing::create_ledger(path);
  Ledger want;
  auto parent = open_connection(path);
  ASSERT_EQ(query_text(*parent, "BEGIN IMMEDIATE"), "");
  ASSERT_EQ(ledger_writes(*parent, 1, 1, 1), "");
  const pid_t child = spawn([&] {
    parent.reset();
    return 0;
  });
  ASSERT_EQ(exit_status(child), 0);
  ThirdWriter third(path);
  EXPECT_EQ(third.got_lock(), 0) << "a third process wrote beside the parent's transaction";
  ASSERT_EQ(query_text(*parent, "COMMIT"), "");
  want.n += 1;
  want.rows += 1;
  if (third.finish()) {
    want.n += 1;
    want.rows += 1;
  }
  EXPECT_EQ(want.n, 2);
  EXPECT_EQ(testing::ledger_state(*parent), testing::ledger_text(want));
  parent.reset();
  EXPECT_TRUE(testing::ledger_holds(path, want));
}

// The child opens the file itself (as it must to use it), holds a write transaction in it, and lets go of
// what it inherited: its own locks stay.
TEST(ForkedChild, AChildThatOpensTheFileItselfKeepsItsLocks) {
  for (const bool parent_reads : {false, true}) {
    SCOPED_TRACE(parent_reads ? "the parent holds a snapshot" : "the parent is idle");
    testing::TempDir dir;
    const std::string path = dir.file("fork.db");
    testing::create_ledger(path);
    Ledger want;
    auto parent = open_connection(path);
    if (parent_reads) {
      ASSERT_EQ(query_text(*parent, "BEGIN DEFERRED"), "");
      ASSERT_EQ(query_text(*parent, "SELECT n FROM c"), "0");
    }
    Pipe holding, go, committed;
    const pid_t child = spawn([&] {
      auto own = open_connection(path);
      if (query_text(*own, "BEGIN IMMEDIATE") != "") return 2;
      if (const std::string r = ledger_writes(*own, 10, 1, 2); !r.empty()) return failed(3, r);
      parent.reset();
      holding.send();
      go.wait();
      if (const std::string r = query_text(*own, "COMMIT"); !r.empty()) return failed(4, r);
      committed.send_number(1);
      return 0;
    });
    holding.wait();
    ThirdWriter third(path);
    EXPECT_EQ(third.got_lock(), 0) << "a third process wrote beside the child's transaction";
    go.send();
    EXPECT_EQ(exit_status(child), 0);
    if (!committed.numbers().empty()) {
      want.n += 10;
      want.rows += 1;
    }
    if (third.finish()) {
      want.n += 1;
      want.rows += 1;
    }
    EXPECT_EQ(want.n, 11);
    if (parent_reads) {
      // The parent's snapshot held throughout.
      EXPECT_EQ(query_text(*parent, "SELECT n FROM c"), "0");
      ASSERT_EQ(query_text(*parent, "COMMIT"), "");
    }
    EXPECT_EQ(testing::ledger_state(*parent), testing::ledger_text(want));
    parent.reset();
    EXPECT_TRUE(testing::ledger_holds(path, want));
  }
}

// The child tries to go on with what it inherited: the parent's open transaction, or a read. It is
// refused, and nothing of the parent's changes.
TEST(ForkedChild, InheritedConnectionsAreRefusedInTheChild) {
  const std::vector<std::vector<std::string>> uses = {
      {"COMMIT"},
      {"INSERT INTO r(who) VALUES (5)", "COMMIT"},
      {"ROLLBACK"},
      {"SELECT n FROM c"},
      {"PRAGMA wal_checkpoint(TRUNCATE)"},
  };
  for (const std::vector<std::string>& use : uses) {
    SCOPED_TRACE(use.front());
    testing::TempDir dir;
    const std::string path = dir.file("fork.db");
    testing::create_ledger(path);
    Ledger want;
    auto parent = open_connection(path);
    ASSERT_TRUE(ledger_commit(*parent, 1, 40, 1, 300));
    want.n += 1;
    want.rows += 40;
    ASSERT_EQ(query_text(*parent, "BEGIN IMMEDIATE"), "");
    ASSERT_EQ(ledger_writes(*parent, 1, 3, 1), "");
    Pipe results;
    const pid_t child = spawn([&] {
      for (const std::string& sql : use) {
        const std::string r = query_text(*parent, sql);
        results.send_number(r.rfind("error: ", 0) == 0 ? 0 : 1);
      }
      parent.reset();
      return 0;
    });
    ASSERT_EQ(exit_status(child), 0);
    for (std::int64_t ran : results.numbers()) EXPECT_EQ(ran, 0) << "the child used the parent's connection";
    ThirdWriter third(path);
    EXPECT_EQ(third.got_lock(), 0) << "a third process wrote beside the parent's transaction";
    ASSERT_EQ(query_text(*parent, "COMMIT"), "");
    want.n += 1;
    want.rows += 3;
    if (third.finish()) {
      want.n += 1;
      want.rows += 1;
    }
    EXPECT_EQ(want.n, 3);
    EXPECT_EQ(testing::ledger_state(*parent), testing::ledger_text(want));
    parent.reset();
    EXPECT_TRUE(testing::ledger_holds(path, want));
  }
}

// A statement of the parent's connection, prepared or begun (some rows read) before the fork, is refused
// at every step in the child, as every use of the connection is, while the file changes: its snapshot is
// the parent's. The parent's run goes on to its last row, and a third process commits beside it.
TEST(ForkedChild, AStatementBegunBeforeTheForkIsRefusedInTheChild) {
  constexpr int kRows = 3000;
  for (const int read_before : {0, 1, 20}) {
    SCOPED_TRACE(std::to_string(read_before) + " rows read before the fork");
    testing::TempDir dir;
    const std::string path = dir.file("fork.db");
    testing::create_ledger(path);
    Ledger want;
    auto parent = open_connection(path);
    ASSERT_TRUE(ledger_commit(*parent, 1, kRows, 1, 200));
    want.n += 1;
    want.rows += kRows;
    auto prepared = parent->prepare("SELECT k, length(pad) FROM r ORDER BY k");
    ASSERT_TRUE(prepared.ok());
    std::unique_ptr<Statement> owned = std::move(*prepared);
    Statement& statement = *owned;
    int rows = 0;
    for (; rows < read_before; ++rows) ASSERT_EQ(*statement.step(), StepResult::Row);
    const std::string refusal = core::WalIndex::inherited_error().to_string();
    Pipe changed, results;
    const pid_t child = spawn([&] {
      // Each step after the file changed too: a third process commits and the log is copied meanwhile.
      for (int step = 0; step < 4; ++step) {
        if (step == 2) changed.wait();
        auto r = statement.step();
        results.send_number(r.ok() ? 1 : r.error().to_string() == refusal ? 0 : 2);
        if (!r.ok() && r.error().to_string() != refusal) std::fprintf(stderr, "%s\n", r.error().to_string().c_str());
      }
      owned.reset();
      parent.reset();
      return 0;
    });
    // The third process's commit and a checkpoint of another process move the file on under the
    // parent's snapshot (which the copy leaves alone).
    ThirdWriter third(path);
    EXPECT_EQ(third.got_lock(), 1);
    ASSERT_TRUE(third.finish());
    want.n += 1;
    want.rows += 1;
    auto other = open_connection(path);
    EXPECT_EQ(query_text(*other, "PRAGMA wal_checkpoint").substr(0, 2), "0|");
    other.reset();
    changed.send();
    ASSERT_EQ(testing::exit_status(child), 0);
    for (std::int64_t stepped : results.numbers()) EXPECT_EQ(stepped, 0) << "the child stepped the parent's statement";
    // The parent's run reads on in its snapshot to the last row (one begun only now sees the third
    // process's row too).
    for (;;) {
      auto r = statement.step();
      ASSERT_TRUE(r.ok()) << r.error().to_string();
      if (*r != StepResult::Row) break;
      ++rows;
    }
    EXPECT_EQ(rows, read_before == 0 ? kRows + 1 : kRows);
    owned.reset();
    EXPECT_EQ(query_text(*parent, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(testing::ledger_state(*parent), testing::ledger_text(want));
    parent.reset();
    EXPECT_TRUE(testing::ledger_holds(path, want));
  }
}

}  // namespace
}  // namespace quorl
