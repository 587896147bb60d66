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

}  // namespace
}  // namespace quorl
