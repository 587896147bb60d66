// A database file that takes another path while it is open: moved away, another file renamed over its
// path, or its folder moved away and made anew. The file's identity (device and inode), never the path it
// was opened by, decides which index, slot, lock and log an open uses, what a close removes and what an
// open makes: an open by the old path is refused while the log there is another file's (and takes no lock
// of this process's on the way), a close removes no file that another file's open made at its paths, and
// neither a log nor its index is ever opened as a database. A refused open leaves nothing behind. The
// ledgers of commit_ledger.hpp: every commit that reported success is in the file it was made in.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"
#include "sql/core/io/fault_point.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

namespace fs = std::filesystem;
using testing::ChildState;
using testing::exit_status;
using testing::failed;
using testing::Ledger;
using testing::ledger_commit;
using testing::open_connection;
using testing::Pipe;
using testing::query_text;
using testing::spawn;

bool refusal_naming(const std::string& error, const std::string& path) {
  return error.find("Locking error: ") != std::string::npos && error.find(path) != std::string::npos;
}

// Opens the file at `path` by the API, or attaches it to a connection of the database `own`: "" when it
// opened, else the error.
std::string open_by(const std::string& path, const std::string& own, bool attach) {
  if (attach) {
    auto c = open_connection(own);
    const std::string r = query_text(*c, "ATTACH '" + path + "' AS other");
    return r.rfind("error: ", 0) == 0 ? r.substr(7) : r;
  }
  auto db = Database::open_file(std::make_shared<core::FileIo>(), path);
  return db.ok() ? "" : db.error().to_string();
}

// Adds the commit that `pipe` reports (a 1 sent after it reported success) to `ledger`: n + delta, one row.
void count_reported(const Pipe& pipe, Ledger& ledger, std::int64_t delta) {
  if (pipe.wait_number() != 1) return;
  ledger.n += delta;
  ledger.rows += 1;
}

std::vector<std::string> plus(std::vector<std::string> names, bool more, const std::string& name) {
  if (more) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// P (this process) is inside a write transaction on a.db when the file is moved away (mv a.db old.db) or
// another file is renamed over a.db, then opens a.db again, alone or beside another process Q that has
// the old file open. The open is refused, and it takes none of P's locks as a dead process's: Q stays
// refused as busy until P commits, no process waits on P's open for ever, and every commit is kept.
TEST(MovedOpenDatabase, AReopenByTheOldPathIsRefusedAndTakesNoLockOfThisProcess) {
  for (const bool moved : {true, false}) {
    for (const bool peer : {false, true}) {
      for (const bool attach : {false, true}) {
        SCOPED_TRACE(std::string(moved ? "moved away" : "renamed over") + (peer ? ", beside another process" : "") +
                     (attach ? ", attached" : ", opened"));
        testing::TempDir dir;
        testing::ChildrenReaper children;
        const std::string a = dir.file("a.db");
        testing::create_ledger(a);
        // The old file keeps a name of its own, by which it is checked once every process let go of it.
        fs::create_hard_link(a, dir.path / "kept.db");
        Ledger in_old;
        Pipe opened, go, first, then, done;
        if (peer) {
          children.add(spawn([&] {
            auto c = open_connection(a);
            opened.send();
            go.wait();
            // P holds the write lock: refused as busy. A commit it is let make is reported, to be found.
            const std::string begun = query_text(*c, "BEGIN IMMEDIATE");
            first.send_number(begun.empty() ? 1 : 0);
            if (begun.empty()) {
              const bool ok = testing::ledger_writes(*c, 1000, 1, 2).empty() && query_text(*c, "COMMIT").empty();
              done.send_number(ok ? 1 : 0);
            }
            then.wait();
            if (!ledger_commit(*c, 1000, 1, 2)) return 5;
            done.send_number(1);
            return 0;
          }));
          opened.wait();
        }
        auto p = open_connection(a);
        ASSERT_EQ(query_text(*p, "BEGIN IMMEDIATE"), "");
        ASSERT_EQ(testing::ledger_writes(*p, 1, 1, 1), "");
        if (moved) {
          fs::rename(a, dir.path / "old.db");
        } else {
          testing::create_ledger(dir.file("b.db"));
          auto b = open_connection(dir.file("b.db"));
          ASSERT_TRUE(ledger_commit(*b, 7, 3, 8));
          b.reset();
          fs::rename(dir.path / "b.db", a);
        }
        const std::string reopened = open_by(a, dir.file("own.db"), attach);
        EXPECT_TRUE(refusal_naming(reopened, a)) << reopened;
        EXPECT_NE(reopened.find("this process has it open"), std::string::npos) << reopened;
        if (peer) {
          go.send();
          const std::int64_t began = first.wait_number();
          EXPECT_EQ(began, 0) << "another process began a write beside P's transaction";
          if (began == 1) count_reported(done, in_old, 1000);
        }
        // Another process's open of the path ends at once: no lock of P's was made exclusive.
        const pid_t newcomer = children.add(spawn([&] {
          const std::string r = open_by(a, dir.file("n.db"), false);
          return refusal_naming(r, a) ? 0 : failed(2, "newcomer: " + r);
        }));
        int status = -1;
        EXPECT_EQ(testing::stopped_or_ended(newcomer, &status), ChildState::Ended);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(query_text(*p, "COMMIT"), "");
        in_old.n += 1;
        in_old.rows += 1;
        if (peer) {
          then.send();
          count_reported(done, in_old, 1000);
          // Q closes first: P, the last, empties the log, which goes with its index.
          EXPECT_EQ(exit_status(children.pids.front()), 0);
        }
        EXPECT_EQ(query_text(*p, "SELECT (SELECT n FROM c), (SELECT count(*) FROM r)"),
                  std::to_string(in_old.n) + "|" + std::to_string(in_old.rows));
        EXPECT_EQ(query_text(*p, "PRAGMA integrity_check"), "ok");
        p.reset();
        EXPECT_TRUE(testing::ledger_holds(dir.file("kept.db"), in_old));
        if (!moved) {
          EXPECT_TRUE(testing::ledger_holds(a, Ledger{7, 3}));
        }
        // The refused opens left nothing behind: no file made at a.db, and every log and index closed away.
        EXPECT_EQ(testing::names_in(dir.path),
                  plus({"kept.db", moved ? "old.db" : "a.db"}, attach, "own.db"));
      }
    }
  }
}

// P has data/a.db open; the folder is moved away and made anew (mv data data.old; mkdir data), and T
// makes and writes a new data/a.db. P's close, the last of the old file's, removes none of T's files: a
// newcomer reads T's file beside T, and T's commits outlive T.
TEST(MovedOpenDatabase, AClosingProcessRemovesNoFileOfTheFileThatTookItsPath) {
  testing::TempDir dir;
  testing::ChildrenReaper children;
  fs::create_directory(dir.path / "data");
  const std::string a = dir.file("data/a.db");
  testing::create_ledger(a);
  auto p = open_connection(a);
  ASSERT_TRUE(ledger_commit(*p, 1, 2, 1));
  const Ledger in_old{1, 2};
  fs::rename(dir.path / "data", dir.path / "data.old");
  fs::create_directory(dir.path / "data");
  Pipe committed, end;
  const pid_t t = children.add(spawn([&] {
    testing::create_ledger(a);
    auto c = open_connection(a);
    for (int i = 0; i < 5; ++i) {
      if (!ledger_commit(*c, 1, 1, 2)) return 2;
      committed.send_number(1);
    }
    end.wait();
    return 3;
  }));
  Ledger in_new;
  for (int i = 0; i < 5; ++i) count_reported(committed, in_new, 1);
  ASSERT_EQ(in_new.n, 5);
  const auto log = core::FileIo().file_identity(a + "-wal");
  const auto index = core::FileIo().file_identity(a + "-wal-index");
  p.reset();
  EXPECT_EQ(core::FileIo().file_identity(a + "-wal"), log);
  EXPECT_EQ(core::FileIo().file_identity(a + "-wal-index"), index);
  EXPECT_TRUE(testing::ledger_holds(a, in_new));
  ::kill(t, SIGKILL);
  EXPECT_EQ(exit_status(t), 128 + SIGKILL);
  EXPECT_TRUE(testing::ledger_holds(a, in_new));
  EXPECT_TRUE(testing::ledger_holds(dir.file("data.old/a.db"), in_old));
}

// W writes a.db, which is moved (mv a.db b.db) while W goes on, and W is killed: its log stays under the
// old name, with its index or without. An open of the old path, by the API or by ATTACH, is refused with
// the log's name, leaves no file behind, and keeps the log: moved beside b.db it gives b.db every commit.
TEST(MovedOpenDatabase, AnOpenByTheOldPathKeepsTheLogOfTheMovedFile) {
  for (const bool index_left : {true, false}) {
    for (const bool attach : {false, true}) {
      SCOPED_TRACE(std::string(index_left ? "index left" : "index removed") + (attach ? ", attached" : ", opened"));
      testing::TempDir dir;
      testing::ChildrenReaper children;
      const std::string a = dir.file("a.db");
      testing::create_ledger(a);
      Pipe committed, moved;
      const pid_t w = children.add(spawn([&] {
        auto c = open_connection(a);
        for (int i = 0; i < 5; ++i) {
          if (i == 3) moved.wait();
          if (!ledger_commit(*c, 1, 1, 1, 1000)) return 2;
          committed.send_number(1);
        }
        ::kill(::getpid(), SIGKILL);
        return 3;
      }));
      Ledger ledger;
      for (int i = 0; i < 3; ++i) count_reported(committed, ledger, 1);
      fs::rename(a, dir.path / "b.db");
      moved.send();
      for (int i = 0; i < 2; ++i) count_reported(committed, ledger, 1);
      ASSERT_EQ(exit_status(w), 128 + SIGKILL);
      ASSERT_EQ(ledger.n, 5);
      if (!index_left) fs::remove(dir.path / "a.db-wal-index");
      const pid_t opener = spawn([&] {
        const std::string r = open_by(a, dir.file("own.db"), attach);
        return refusal_naming(r, a + "-wal") ? 0 : failed(2, "open of the old path: " + r);
      });
      EXPECT_EQ(exit_status(opener), 0);
      EXPECT_FALSE(fs::exists(a));
      fs::rename(dir.path / "a.db-wal", dir.path / "b.db-wal");
      EXPECT_TRUE(testing::ledger_holds(dir.file("b.db"), ledger));
    }
  }
}

// P and Q close a.db at once: Q is stopped inside its close's checkpoint while P closes, and is the last.
// Q empties the log and removes it with its index, so nothing of the old file's is left at its path: a file
// renamed over a.db then opens as it is, and the old file (by a name of its own) holds every commit.
TEST(MovedOpenDatabase, ProcessesClosingAtOnceLeaveNoLogForAFileThatTakesThePath) {
  testing::TempDir dir;
  testing::ChildrenReaper children;
  const std::string a = dir.file("a.db");
  testing::create_ledger(a);
  auto p = open_connection(a);
  Ledger in_old;
  Pipe committed;
  const pid_t q = children.add(spawn([&] {
    auto c = open_connection(a);
    if (!ledger_commit(*c, 1, 1, 2)) return 2;
    committed.send_number(1);
    core::arm_fault_point("checkpoint.copying", core::FaultAction::Stop);
    c.reset();
    return 0;
  }));
  count_reported(committed, in_old, 1);
  ASSERT_EQ(testing::stopped_or_ended(q), ChildState::Stopped);
  p.reset();
  ::kill(q, SIGCONT);
  ASSERT_EQ(exit_status(q), 0);
  EXPECT_FALSE(fs::exists(a + "-wal"));
  EXPECT_FALSE(fs::exists(a + "-wal-index"));
  fs::create_hard_link(a, dir.path / "kept.db");
  testing::create_ledger(dir.file("b.db"));
  {
    auto b = open_connection(dir.file("b.db"));
    ASSERT_TRUE(ledger_commit(*b, 7, 3, 8));
  }
  fs::rename(dir.path / "b.db", a);
  EXPECT_EQ(open_by(a, "", false), "");
  EXPECT_TRUE(testing::ledger_holds(dir.file("kept.db"), in_old));
  EXPECT_TRUE(testing::ledger_holds(a, Ledger{7, 3}));
}

// H, the last process with a.db open, closes it, which empties the log, and is stopped between the
// truncation and the new header; meanwhile another process attaches "<a.db>-wal", an empty file then. It is
// refused: no database page 1 goes into the live log. H goes on, opens the file again and commits, and every
// commit of H's, before and after, is kept.
TEST(MovedOpenDatabase, TheLogIsNeverOpenedAsADatabase) {
  testing::TempDir dir;
  testing::ChildrenReaper children;
  const std::string a = dir.file("a.db");
  testing::create_ledger(a);
  Pipe committed;
  const pid_t h = children.add(spawn([&] {
    auto c = open_connection(a);
    for (int i = 0; i < 4; ++i) {
      if (i == 2) {
        core::arm_fault_point("restart.truncated", core::FaultAction::Stop);
        c.reset();
        core::disarm_fault_point();
        c = open_connection(a);
      }
      if (!ledger_commit(*c, 1, 1, 1)) return 3;
      committed.send_number(1);
    }
    ::kill(::getpid(), SIGKILL);
    return 4;
  }));
  Ledger ledger;
  for (int i = 0; i < 2; ++i) count_reported(committed, ledger, 1);
  ASSERT_EQ(testing::stopped_or_ended(h), ChildState::Stopped);
  EXPECT_EQ(fs::file_size(a + "-wal"), 0u);
  const pid_t attacher = spawn([&] {
    auto c = open_connection(dir.file("own.db"));
    const std::string r = query_text(*c, "ATTACH '" + a + "-wal' AS w");
    if (!r.empty()) return refusal_naming(r, a + "-wal") ? 0 : failed(2, "ATTACH: " + r);
    (void)query_text(*c, "CREATE TABLE w.t(x)");
    return failed(3, "the log was attached as a database");
  });
  EXPECT_EQ(exit_status(attacher), 0);
  ::kill(h, SIGCONT);
  for (int i = 0; i < 2; ++i) count_reported(committed, ledger, 1);
  EXPECT_EQ(exit_status(h), 128 + SIGKILL);
  EXPECT_EQ(ledger.n, 4);
  EXPECT_TRUE(testing::ledger_holds(a, ledger));
}

}  // namespace
}  // namespace quorl
