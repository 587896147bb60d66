// A log that the processes of a database file left without closing (the last writer was killed), with its
// index: it holds commits of that file alone. Copied or moved with the file (a backup of the folder, a
// restore, a move to another file system: new inodes), it opens with every commit. Beside another file
// (the old one rotated away and a new one renamed to its path) it is never applied, neither by the first
// process to open nor by one that waited on the index while that one was refused: each checks what the
// first checks. The refusal says the step that keeps the commits, and that step keeps them. The ledgers of
// commit_ledger.hpp count every commit that reported success.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"
#include "left_log_scenes.hpp"
#include "sql/core/io/fault_point.hpp"
#include "sql/core/io/file_io.hpp"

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

using testing::leave_log;
using testing::refusal_naming;

// The file at `path` with its log and index, copied (new inodes) or renamed to `to`; the index stays
// behind when not `with_index`.
void carry(const std::string& path, const std::string& to, bool copy, bool with_index) {
  for (const char* suffix : {"", "-wal", "-wal-index"}) {
    if (std::string(suffix) == "-wal-index" && !with_index) continue;
    if (copy) {
      fs::copy_file(path + suffix, to + suffix);
    } else {
      fs::rename(path + suffix, to + suffix);
    }
  }
}

// A file whose last writer was killed, brand new (every commit in the log) or with part of its log
// copied into the file, goes elsewhere with its log: copied into another folder or under another name
// (new inodes), with its index or without, or renamed under another name. There it opens with every
// commit, and so does the original after the copies.
TEST(LeftLog, AFileCopiedOrMovedWithItsLogOpensWithEveryCommit) {
  struct Carry {
    const char* name;
    bool copy, other_folder, with_index;
  };
  const Carry carries[] = {{"folder copied", true, true, true},
                           {"copied under another name", true, false, true},
                           {"copied without the index", true, true, false},
                           {"renamed with its log", false, false, true}};
  for (const bool brand_new : {true, false}) {
    for (const Carry& how : carries) {
      SCOPED_TRACE(std::string(brand_new ? "brand new, " : "partly copied, ") + how.name);
      testing::TempDir dir;
      fs::create_directory(dir.path / "copy");
      const std::string a = dir.file("a.db");
      if (!brand_new) testing::create_ledger(a);
      const Ledger ledger = leave_log(a, brand_new, brand_new ? 0 : 2, 5);
      const std::string to = how.other_folder ? dir.file("copy/a.db") : dir.file("b.db");
      carry(a, to, how.copy, how.with_index);
      EXPECT_TRUE(testing::ledger_holds(to, ledger));
      if (how.copy) EXPECT_TRUE(testing::ledger_holds(a, ledger));
    }
  }
}

// What an opener of `path` finds, in a process of its own: 0 when it was refused with a locking error
// naming the path, or read `want` exactly; busy answers are retried.
int opener(const std::string& path, const Ledger& want) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    auto db = Database::open_file(std::make_shared<core::FileIo>(), path);
    if (!db.ok()) {
      const std::string e = db.error().to_string();
      if (e == EngineError::busy().to_string()) continue;
      return refusal_naming(e, path) ? 0 : failed(2, "open: " + e);
    }
    const std::string found = testing::ledger_state(*testing::connect(db));
    return found == testing::ledger_text(want) ? 0 : failed(3, "read the new file as " + found);
  }
  return failed(4, "busy for ever");
}

// The rotation of a file whose last writer was killed: app.db moved to old.db (its log and index stay at
// app.db's path), a new file made under another name and renamed to app.db. The first process to open
// app.db is held while it holds the index; another waits on the index meanwhile and goes on once the first
// was refused; then eight open at once. None applies old.db's log to the new file; the refusal's step -
// the log and index moved beside old.db under its name - gives old.db every commit.
TEST(LeftLog, NoOpenerAppliesARotatedFilesLogToTheNewFile) {
  testing::TempDir dir;
  ChildrenReaper children;
  const std::string app = dir.file("app.db");
  testing::create_ledger(app);
  const Ledger in_old = leave_log(app, false, 0, 4);
  fs::rename(app, dir.path / "old.db");
  testing::create_ledger(dir.file("new.db"));
  {
    auto c = open_connection(dir.file("new.db"));
    ASSERT_TRUE(ledger_commit(*c, 7, 3, 8));
  }
  const Ledger in_new{7, 3};
  fs::rename(dir.path / "new.db", app);

  const pid_t first = children.add(spawn([&] {
    core::arm_fault_point("open.first", core::FaultAction::Stop);
    return opener(app, in_new);
  }));
  ASSERT_EQ(testing::stopped_or_ended(first), ChildState::Stopped);
  Pipe waiting;
  const pid_t second = children.add(spawn([&] {
    std::atomic<bool> told{false};
    core::arm_fault_point("index.open_waiting", [&] {
      if (!told.exchange(true)) waiting.send_number(1);
    });
    return opener(app, in_new);
  }));
  ASSERT_EQ(waiting.wait_number(), 1);
  ::kill(first, SIGCONT);
  EXPECT_EQ(exit_status(first), 0);
  EXPECT_EQ(exit_status(second), 0);

  Pipe start;
  std::vector<pid_t> eight;
  for (int i = 0; i < 8; ++i) {
    eight.push_back(children.add(spawn([&] {
      start.wait();
      return opener(app, in_new);
    })));
  }
  for (int i = 0; i < 8; ++i) start.send();
  for (const pid_t pid : eight) EXPECT_EQ(exit_status(pid), 0);

  fs::rename(app + "-wal", dir.path / "old.db-wal");
  fs::rename(app + "-wal-index", dir.path / "old.db-wal-index");
  EXPECT_TRUE(testing::ledger_holds(dir.file("old.db"), in_old));
  EXPECT_TRUE(testing::ledger_holds(app, in_new));
}


// A copy taken earlier is restored over a file whose last writer was killed, its log still beside it. The
// log was written against the file it replaced, not the copy: the open is refused and changes nothing.
// Following the refusal's steps keeps every commit: the log and index moved away, the file opens as the
// copy; moved beside the replaced file (kept under another name), they give it every commit.
TEST(LeftLog, ACopyRestoredOverAFileWithALeftLogIsRefusedUntilTheLogGoes) {
  testing::TempDir dir;
  const std::string a = dir.file("a.db");
  testing::create_ledger(a);
  fs::copy_file(a, dir.path / "backup.db");
  {
    auto c = open_connection(a);
    ASSERT_TRUE(ledger_commit(*c, 5, 2, 1));
  }
  const Ledger logged = leave_log(a, false, 0, 3);
  const Ledger in_replaced{logged.n + 5, logged.rows + 2};
  fs::copy_file(a, dir.path / "replaced.db");
  fs::copy_file(dir.path / "backup.db", a, fs::copy_options::overwrite_existing);
  const auto log_size = fs::file_size(a + "-wal");
  const pid_t refused = spawn([&] {
    auto db = Database::open_file(std::make_shared<core::FileIo>(), a);
    return !db.ok() && refusal_naming(db.error().to_string(), a) ? 0 : 1;
  });
  EXPECT_EQ(exit_status(refused), 0);
  EXPECT_EQ(fs::file_size(a + "-wal"), log_size);
  fs::rename(a + "-wal", dir.path / "replaced.db-wal");
  fs::rename(a + "-wal-index", dir.path / "replaced.db-wal-index");
  EXPECT_TRUE(testing::ledger_holds(a, Ledger{0, 0}));
  EXPECT_TRUE(testing::ledger_holds(dir.file("replaced.db"), in_replaced));
}

// A copy of the file taken as the log's generation began (every commit of the log made after it) is
// restored over the file whose last writer was killed, the log and index left beside it: the copy is the
// file the log was written against, and opens with every commit of the log, whether a checkpoint had
// copied none of the log into the file it replaced, part of it (a reader held the rest back), or all of it.
TEST(LeftLog, ACopyAsTheLogBeganRestoredUnderItsLogGetsEveryCommit) {
  enum class Copied { None, Part, All };
  const std::pair<Copied, const char*> cases[] = {
      {Copied::None, "none copied"}, {Copied::Part, "partly copied"}, {Copied::All, "all copied"}};
  for (const auto& [copied, name] : cases) {
    SCOPED_TRACE(name);
    testing::TempDir dir;
    const std::string a = dir.file("a.db");
    testing::create_ledger(a);
    fs::copy_file(a, dir.path / "backup.db");
    const pid_t writer = spawn([&, copied = copied] {
      auto c = open_connection(a);
      auto reader = open_connection(a);
      for (int i = 0; i < 2; ++i) {
        if (!ledger_commit(*c, 1, 12, 1, 300)) return 2;
      }
      if (copied == Copied::Part && (!query_text(*reader, "BEGIN DEFERRED").empty() ||
                                     query_text(*reader, "SELECT count(*) FROM r") != "24")) {
        return 3;
      }
      for (int i = 0; i < 2; ++i) {
        if (!ledger_commit(*c, 1, 1, 1, 300)) return 4;
      }
      if (copied != Copied::None) {
        // 0|<frames>|<copied>: some frames copied, and all of them or not all as the case says.
        const std::string r = query_text(*c, "PRAGMA wal_checkpoint");
        const auto first = r.find('|');
        const auto second = r.find('|', first + 1);
        const bool all = r.substr(first + 1, second - first - 1) == r.substr(second + 1);
        if (r.rfind("0|", 0) != 0 || r.substr(second + 1) == "0" || all != (copied == Copied::All)) {
          return failed(5, "checkpoint: " + r);
        }
      }
      ::kill(::getpid(), SIGKILL);
      return 6;
    });
    ASSERT_EQ(exit_status(writer), 128 + SIGKILL);
    fs::copy_file(dir.path / "backup.db", a, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(testing::ledger_holds(a, Ledger{4, 26}));
    EXPECT_TRUE(testing::ledger_holds(a, Ledger{4, 26}));
  }
}

// A file whose last writer was killed is moved away without its log: the log, which holds its commits,
// lies beside no database file. Threads of two processes open the path over and over at once: every open
// is refused with a locking error that names the log, none makes a database file (not even an empty one
// that another's open kept), and the log moved beside the file gives it every commit.
TEST(LeftLog, OpensBesideALogWithoutItsFileAreRefusedAndMakeNothing) {
  testing::TempDir dir;
  const std::string a = dir.file("a.db");
  testing::create_ledger(a);
  const Ledger ledger = leave_log(a, false, 0, 3);
  fs::rename(a, dir.path / "kept.db");
  const auto log_size = fs::file_size(a + "-wal");
  Pipe start;
  auto opens = [&] {
    start.wait();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 50; ++i) {
          auto db = Database::open_file(std::make_shared<core::FileIo>(), a);
          const std::string outcome = db.ok() ? "opened" : db.error().to_string();
          if (!refusal_naming(outcome, a + "-wal") && wrong.fetch_add(1) == 0) {
            std::fprintf(stderr, "open: %s\n", outcome.c_str());
          }
        }
      });
    }
    for (std::thread& t : threads) t.join();
    return wrong.load() == 0 ? 0 : 1;
  };
  const pid_t other = spawn(opens);
  start.send();
  start.send();
  EXPECT_EQ(opens(), 0);
  EXPECT_EQ(exit_status(other), 0);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(fs::file_size(a + "-wal"), log_size);
  fs::rename(a + "-wal", dir.path / "kept.db-wal");
  fs::rename(a + "-wal-index", dir.path / "kept.db-wal-index");
  EXPECT_TRUE(testing::ledger_holds(dir.file("kept.db"), ledger));
}

}  // namespace
}  // namespace quorl
