// An opener that found the index set up and held by a live process is held just before it takes the
// joined byte (which keeps the last closer out), while the process that held the index leaves: it closes
// as the last (emptying and removing the log and the index), perhaps with a new process opening the file
// after it, or it is killed, perhaps with an older backup written over the file. Going on, the opener meets
// the file as it is then: it joins the new index, or opens as the first with the first one's checks; it is
// never refused as if the log were damaged, never makes a log of its own, and never reads (or copies into
// the file) a log beside a file it was not written against. The ledgers count every commit that reported
// success, and each scene ends with integrity_check.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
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
using testing::file_bytes;
using testing::Ledger;
using testing::ledger_commit;
using testing::open_connection;
using testing::Pipe;
using testing::query_text;
using testing::spawn;

// A file a.db with the ledger's tables and a backup of it as it is then; the process H that holds the index
// while the opener is held, and a process C that may open the file once H is gone.
struct Scene {
  testing::TempDir dir;
  ChildrenReaper children;
  std::string a = dir.file("a.db");
  std::string backup = dir.file("backup.db");
  Pipe h_ready, h_go, c_ready, c_go;
  pid_t h = -1;
  pid_t c = -1;
  Scene() {
    testing::create_ledger(a);
    fs::copy_file(a, backup);
  }
  // H opens a.db, commits `commits` ledger transactions (a checkpoint after the first when `checkpoint`),
  // and at h_go closes (1) or kills itself (2).
  void hold(int commits, bool checkpoint) {
    h = children.add(spawn([this, commits, checkpoint] {
      auto conn = open_connection(a);
      for (int i = 0; i < commits; ++i) {
        if (!ledger_commit(*conn, 1, 1, 1, 300)) return 2;
        if (i == 0 && checkpoint && query_text(*conn, "PRAGMA wal_checkpoint").rfind("0|", 0) != 0) return 3;
      }
      h_ready.send();
      if (h_go.wait_number() == 2) ::kill(::getpid(), SIGKILL);
      return 0;
    }));
    h_ready.wait();
  }
  void h_closes() {
    h_go.send_number(1);
    EXPECT_EQ(exit_status(h), 0);
  }
  void h_killed() {
    h_go.send_number(2);
    EXPECT_EQ(exit_status(h), 128 + SIGKILL);
  }
  // C meets nobody (H is gone, the opener held on the index H left): it sets a new index and log up,
  // commits, and at c_go commits once more and closes.
  void c_opens() {
    c = children.add(spawn([this] {
      auto conn = open_connection(a);
      if (!ledger_commit(*conn, 1, 1, 3, 300)) return 2;
      c_ready.send();
      c_go.wait();
      return ledger_commit(*conn, 1, 1, 3, 300) ? 0 : 3;
    }));
    c_ready.wait();
  }
};

struct Joining {
  const char* name;
  int commits;      // H's
  bool checkpoint;  // after H's first
  // Brings H to its end (and C in) while the opener is held.
  std::function<void(Scene&)> leave;
  // What the opener finds going on (none: a refusal, as a first opener refuses the file), and what the
  // file holds once every process has gone (the opener's commit counted where it opened).
  std::optional<Ledger> found;
  Ledger after;
};

const Joining kJoinings[] = {
    {"the last closes", 2, false, [](Scene& s) { s.h_closes(); }, Ledger{2, 2}, Ledger{3, 3}},
    {"the last closes, another opens and writes",
     2,
     false,
     [](Scene& s) {
       s.h_closes();
       s.c_opens();
     },
     Ledger{3, 3},
     Ledger{5, 5}},
    {"the last is killed", 2, false, [](Scene& s) { s.h_killed(); }, Ledger{2, 2}, Ledger{3, 3}},
    {"the last is killed, an older backup written over the file",
     3,
     true,
     [](Scene& s) {
       s.h_killed();
       fs::copy_file(s.a, s.dir.file("own.db"));
       testing::put_file_bytes(s.a, file_bytes(s.backup));
     },
     std::nullopt,
     Ledger{0, 0}},
};

TEST(JoiningAClosingIndex, AnOpenerHeldBeforeItJoinsMeetsTheFileAsItIsWhenItGoesOn) {
  for (const Joining& how : kJoinings) {
    SCOPED_TRACE(how.name);
    Scene s;
    s.hold(how.commits, how.checkpoint);
    const pid_t opener = s.children.add(spawn([&] {
      core::arm_fault_point("index.joining", core::FaultAction::Stop);
      auto db = Database::open_file(std::make_shared<core::FileIo>(), s.a);
      core::disarm_fault_point();
      if (!how.found) {
        if (db.ok()) return failed(2, "opened a file the log beside it was not written against");
        const std::string e = db.error().to_string();
        return e.find("other contents than the file holds") != std::string::npos ? 0 : failed(3, "open: " + e);
      }
      if (!db.ok()) return failed(4, "open: " + db.error().to_string());
      auto c = testing::connect(db);
      const std::string found = testing::ledger_state(*c);
      if (found != testing::ledger_text(*how.found)) return failed(5, "the opener found " + found);
      return ledger_commit(*c, 1, 1, 2, 300) ? 0 : 6;
    }));
    ASSERT_EQ(testing::stopped_or_ended(opener), ChildState::Stopped);
    how.leave(s);
    const std::vector<std::uint8_t> log_left = file_bytes(s.a + "-wal");
    ::kill(opener, SIGCONT);
    EXPECT_EQ(exit_status(opener), 0);
    if (s.c > 0) {
      s.c_go.send();
      EXPECT_EQ(exit_status(s.c), 0);
    }

    if (how.found) {
      EXPECT_TRUE(testing::ledger_holds(s.a, how.after));
      EXPECT_FALSE(fs::exists(s.a + "-wal-index"));
      continue;
    }
    // Refused, the opener changed nothing: the backup is as it was written, beside the killed log, which
    // gives the file it was written against every commit.
    EXPECT_EQ(file_bytes(s.a), file_bytes(s.backup));
    EXPECT_EQ(file_bytes(s.a + "-wal"), log_left);
    testing::move_log(s.a, s.dir.file("own.db"));
    EXPECT_TRUE(testing::ledger_holds(s.dir.file("own.db"), Ledger{how.commits, how.commits}));
    EXPECT_TRUE(testing::ledger_holds(s.a, how.after));
  }
}

// The log of a file that a process has open is removed by hand. An opener that joins that process is
// refused with a locking error that names the log, and makes none: the process writes on into the log it
// holds, and its last close copies it into the file, leaving nothing beside it.
TEST(JoiningAClosingIndex, AJoinerMakesNoLog) {
  Scene s;
  s.hold(2, false);
  fs::remove(s.a + "-wal");
  const pid_t opener = spawn([&] {
    auto db = Database::open_file(std::make_shared<core::FileIo>(), s.a);
    if (db.ok()) return failed(1, "opened without the log the other process writes");
    const std::string e = db.error().to_string();
    return testing::refusal_naming(e, s.a + "-wal") ? 0 : failed(2, "open: " + e);
  });
  EXPECT_EQ(exit_status(opener), 0);
  EXPECT_FALSE(fs::exists(s.a + "-wal"));
  s.h_closes();
  EXPECT_EQ(testing::names_in(s.dir.path), (std::vector<std::string>{"a.db", "backup.db"}));
  EXPECT_TRUE(testing::ledger_holds(s.a, Ledger{2, 2}));
}

}  // namespace
}  // namespace quorl
