// Processes that close a database file at the same moment: whichever of them closes last, however close
// behind the other, copies the log into the file and removes it with its index. No log is left that
// holds pages the file has already, which a later open would apply over what the file changed since: a
// move, a write under another name and a move back; a copy restored over the file; another file that
// takes the path. And a log that processes left without closing, whose every frame a checkpoint had
// copied, is never applied again. The ledgers of commit_ledger.hpp count every commit that reported
// success.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"
#include "sql/core/io/fault_point.hpp"

namespace quorl {
namespace {

namespace fs = std::filesystem;
using testing::ChildrenReaper;
using testing::ChildState;
using testing::exit_status;
using testing::failed;
using testing::Ledger;
using testing::ledger_commit;
using testing::open_connection;
using testing::Pipe;
using testing::query_text;
using testing::spawn;

// A process that opens `path`, commits one ledger transaction (n + 1, one row) and reports it on
// `committed`, then closes when told on `close`, stopping first at `stop_at` when given.
pid_t closer(const std::string& path, const char* stop_at, const Pipe& committed, const Pipe& close) {
  return spawn([&path, stop_at, &committed, &close] {
    auto c = open_connection(path);
    if (!ledger_commit(*c, 1, 1, 1)) return 2;
    committed.send_number(1);
    close.wait();
    if (stop_at) core::arm_fault_point(stop_at, core::FaultAction::Stop);
    c.reset();
    return 0;
  });
}

// Ten ledger transactions and a delete of the oldest row, each in a process of its own that closes
// before the next: what the file at `path` holds afterwards is `ledger`.
void write_on(const std::string& path, Ledger& ledger) {
  const pid_t writer = spawn([&] {
    auto c = open_connection(path);
    for (int i = 0; i < 10; ++i) {
      if (!ledger_commit(*c, 1, 1, 3)) return 2;
    }
    return query_text(*c, "DELETE FROM r WHERE k = (SELECT min(k) FROM r)").empty() ? 0 : 3;
  });
  ASSERT_EQ(exit_status(writer), 0);
  ledger.n += 10;
  ledger.rows += 9;
}

// Whether the log beside `path` is gone, or holds no frame (its 32-byte header at most).
bool no_frames_beside(const std::string& path) {
  std::error_code none;
  const auto size = fs::file_size(path + "-wal", none);
  return none || size <= 32;
}

// A and B each commit into a.db and close at the same moment; A is held in its close at `place` while B
// closes whole, then goes on: at the start of its close (where it still has the file open, as B finds),
// or once it has let go and asks again whether it is the last. Afterwards no log with frames is left, and
// the file, moved away, written under its new name and moved back, holds every commit.
TEST(ClosingAtOnce, TheLastToCloseEmptiesTheLogWhoeverClosedJustBefore) {
  for (const char* place : {"close.begun", "close.let_go"}) {
    SCOPED_TRACE(place);
    testing::TempDir dir;
    ChildrenReaper children;
    const std::string a = dir.file("a.db");
    testing::create_ledger(a);
    Pipe committed, close_a, close_b;
    const pid_t pa = children.add(closer(a, place, committed, close_a));
    const pid_t pb = children.add(closer(a, nullptr, committed, close_b));
    Ledger ledger;
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(committed.wait_number(), 1);
      ledger.n += 1;
      ledger.rows += 1;
    }
    close_a.send();
    ASSERT_EQ(testing::stopped_or_ended(pa), ChildState::Stopped);
    close_b.send();
    ASSERT_EQ(exit_status(pb), 0);
    ::kill(pa, SIGCONT);
    ASSERT_EQ(exit_status(pa), 0);
    EXPECT_TRUE(no_frames_beside(a));
    EXPECT_FALSE(fs::exists(a + "-wal-index"));

    fs::rename(a, dir.path / "b.db");
    write_on(dir.file("b.db"), ledger);
    fs::rename(dir.path / "b.db", a);
    EXPECT_TRUE(testing::ledger_holds(a, ledger));
  }
}

// A process checkpoints the whole log (PRAGMA wal_checkpoint) and ends without closing: the log keeps
// frames, every one of which is in the file. Moved away, written under its new name and moved back, or
// removed and another file renamed to its path, the next open reads the file as it is: the log adds
// nothing, and is not applied. A copy taken as the log began, restored over the file, holds none of the
// frames: the log gives it every commit, as it gives one whose log no checkpoint had copied.
TEST(ClosingAtOnce, ALogWhoseFramesAreAllCopiedIsNeverAppliedAgain) {
  enum class Then { MovedAndWritten, Restored, Replaced };
  for (const Then then : {Then::MovedAndWritten, Then::Restored, Then::Replaced}) {
    SCOPED_TRACE(static_cast<int>(then));
    testing::TempDir dir;
    const std::string a = dir.file("a.db");
    testing::create_ledger(a);
    {
      auto c = open_connection(a);
      ASSERT_TRUE(ledger_commit(*c, 1, 2, 1));
    }
    fs::copy_file(a, dir.path / "backup.db");
    const pid_t killed = spawn([&] {
      auto c = open_connection(a);
      for (int i = 0; i < 3; ++i) {
        if (!ledger_commit(*c, 1, 1, 2)) return 2;
      }
      if (query_text(*c, "PRAGMA wal_checkpoint").rfind("0|", 0) != 0) return 3;
      ::kill(::getpid(), SIGKILL);
      return 4;
    });
    ASSERT_EQ(exit_status(killed), 128 + SIGKILL);
    ASSERT_FALSE(no_frames_beside(a));
    Ledger ledger{4, 5};
    if (then == Then::MovedAndWritten) {
      fs::rename(a, dir.path / "b.db");
      write_on(dir.file("b.db"), ledger);
      fs::rename(dir.path / "b.db", a);
    } else if (then == Then::Restored) {
      fs::copy_file(dir.path / "backup.db", a, fs::copy_options::overwrite_existing);
    } else {
      fs::remove(a);
      testing::create_ledger(dir.file("new.db"));
      {
        auto c = open_connection(dir.file("new.db"));
        ASSERT_TRUE(ledger_commit(*c, 9, 1, 9));
      }
      fs::rename(dir.path / "new.db", a);
      ledger = Ledger{9, 1};
    }
    EXPECT_TRUE(testing::ledger_holds(a, ledger));
  }
}


// The last process to close a.db is held once it has removed the index, before it lets go of the file:
// an open meanwhile makes a new index and is its first process. It finds no mark of the closing process
// on the file (that mark is gone before the index), so it is not refused as an open by a hard link.
TEST(ClosingAtOnce, AnOpenWhileTheLastCloserRemovesTheIndexIsNoHardLinkOpen) {
  testing::TempDir dir;
  ChildrenReaper children;
  const std::string a = dir.file("a.db");
  testing::create_ledger(a);
  Pipe committed, close;
  const pid_t last = children.add(closer(a, "close.index_removed", committed, close));
  ASSERT_EQ(committed.wait_number(), 1);
  close.send();
  ASSERT_EQ(testing::stopped_or_ended(last), ChildState::Stopped);
  EXPECT_TRUE(testing::ledger_holds(a, Ledger{1, 1}));
  ::kill(last, SIGCONT);
  EXPECT_EQ(exit_status(last), 0);
  EXPECT_TRUE(testing::ledger_holds(a, Ledger{1, 1}));
}

}  // namespace
}  // namespace quorl
