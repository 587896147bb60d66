// Another file renamed over the path of a database whose log holds commits: the log and its index belong
// to the file they were written for. A process that opens the path while the old file's process is still
// there is refused (that process's log is no log of the new file), and that process goes on writing the
// file it opened; one that opens the path after the old file's process ended without closing finds a log
// written against other pages than the new file holds, and is refused too, until the log goes with its
// file. No
// process reads the new file through the old file's log. The ledgers of commit_ledger.hpp: every commit
// that reported success is in the file it was made in.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::exit_status;
using testing::failed;
using testing::Ledger;
using testing::ledger_commit;
using testing::open_connection;
using testing::query_text;
using testing::spawn;

// The new file: a ledger of its own, closed (all of it in the file, no log left).
Ledger make_replacement(const std::string& path) {
  testing::create_ledger(path);
  auto c = open_connection(path);
  EXPECT_TRUE(ledger_commit(*c, 7, 3, 8));
  return Ledger{7, 3};
}

// What a new process that opens `path` (as main, or attached to a database of its own) finds: the new
// file's ledger, or a refusal. Returns 0 when it read the new file's ledger exactly or was refused with a
// locking error that names the path.
int newcomer(const std::string& path, const std::string& own, bool attach, const Ledger& replacement) {
  std::shared_ptr<Connection> c;
  std::string state;
  if (attach) {
    c = open_connection(own);
    const std::string attached = query_text(*c, "ATTACH '" + path + "' AS a");
    if (!attached.empty()) {
      return attached.rfind("error: Locking error: ", 0) == 0 && attached.find(path) != std::string::npos
                 ? 0
                 : failed(2, "ATTACH: " + attached);
    }
    (void)testing::run_retrying(*c, "SELECT (SELECT n FROM a.c), (SELECT count(*) FROM a.r)", &state);
    std::string check;
    (void)testing::run_retrying(*c, "PRAGMA a.integrity_check", &check);
    state += "|" + check;
  } else {
    auto db = Database::open_file(std::make_shared<core::FileIo>(), path);
    if (!db.ok()) {
      const std::string e = db.error().to_string();
      return e.rfind("Locking error: ", 0) == 0 && e.find(path) != std::string::npos ? 0 : failed(3, "open: " + e);
    }
    c = testing::connect(db);
    state = testing::ledger_state(*c);
  }
  return state == testing::ledger_text(replacement) ? 0 : failed(4, "read the new file as " + state);
}

TEST(ReplacedDatabaseFile, ALiveProcessKeepsItsFileAndLog) {
  for (const bool r_attached : {false, true}) {
    for (const bool n_attaches : {false, true}) {
      SCOPED_TRACE(std::string(r_attached ? "attached" : "main") + (n_attaches ? ", attached anew" : ", opened anew"));
      testing::TempDir dir;
      const std::string a = dir.file("a.db");
      testing::create_ledger(a);
      std::shared_ptr<Connection> r;
      std::string schema = "main";
      if (r_attached) {
        r = open_connection(dir.file("r.db"));
        ASSERT_EQ(query_text(*r, "ATTACH '" + a + "' AS a"), "");
        schema = "a";
      } else {
        r = open_connection(a);
      }
      Ledger in_a;
      for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(query_text(*r, "UPDATE " + schema + ".c SET n = n + 1"), "");
        ASSERT_EQ(query_text(*r, "INSERT INTO " + schema + ".r(who, pad) VALUES (1, randomblob(3000))"), "");
        in_a.n += 1;
        in_a.rows += 1;
      }
      // The old file keeps a name of its own, by which it is checked once its process is gone.
      std::filesystem::create_hard_link(a, dir.path / "kept.db");
      const Ledger replacement = make_replacement(dir.file("b.db"));
      std::filesystem::rename(dir.path / "b.db", dir.path / "a.db");

      EXPECT_EQ(exit_status(spawn([&] { return newcomer(a, dir.file("n.db"), n_attaches, replacement); })), 0);
      // R writes on, into the file it opened.
      ASSERT_EQ(query_text(*r, "UPDATE " + schema + ".c SET n = n + 100"), "");
      in_a.n += 100;
      EXPECT_EQ(query_text(*r, "SELECT n, (SELECT count(*) FROM " + schema + ".r) FROM " + schema + ".c"),
                std::to_string(in_a.n) + "|" + std::to_string(in_a.rows));
      EXPECT_EQ(query_text(*r, "PRAGMA " + schema + ".integrity_check"), "ok");
      r.reset();
      EXPECT_TRUE(testing::ledger_holds(a, replacement));
      EXPECT_TRUE(testing::ledger_holds(dir.file("kept.db"), in_a));
    }
  }
}

TEST(ReplacedDatabaseFile, ALogLeftByAnEndedProcessIsNotAppliedToAnotherFile) {
  testing::TempDir dir;
  const std::string a = dir.file("a.db");
  testing::create_ledger(a);
  std::filesystem::create_hard_link(a, dir.path / "kept.db");
  Ledger in_a;
  in_a.n = 3;
  in_a.rows = 3;
  // A process commits into a's log and ends without closing: the log and its index stay.
  const pid_t writer = spawn([&] {
    auto c = open_connection(a);
    for (int i = 0; i < 3; ++i) {
      if (!ledger_commit(*c, 1, 1, 1, 3000)) return 2;
    }
    ::kill(::getpid(), SIGKILL);
    return 3;
  });
  ASSERT_EQ(exit_status(writer), 128 + SIGKILL);
  const Ledger replacement = make_replacement(dir.file("b.db"));
  std::filesystem::rename(dir.path / "b.db", dir.path / "a.db");
  EXPECT_EQ(exit_status(spawn([&] { return newcomer(a, dir.file("n.db"), false, replacement); })), 0);
  EXPECT_EQ(exit_status(spawn([&] { return newcomer(a, dir.file("n.db"), true, replacement); })), 0);
  // The log goes with the file it was written for: under that file's name it is applied.
  std::filesystem::rename(dir.path / "a.db-wal", dir.path / "kept.db-wal");
  std::filesystem::rename(dir.path / "a.db-wal-index", dir.path / "kept.db-wal-index");
  EXPECT_TRUE(testing::ledger_holds(dir.file("kept.db"), in_a));
  EXPECT_TRUE(testing::ledger_holds(a, replacement));
}

}  // namespace
}  // namespace quorl
