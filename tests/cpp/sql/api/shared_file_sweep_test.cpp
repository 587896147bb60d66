// A sweep of the moments at which processes that share one database file act together: a process killed
// or stopped at each named place of the open and the close (and of a snapshot's beginning), while others
// open, write, fork and close at the same moment; eight processes opening at once a file whose last
// writer was killed, as it lies or copied, moved and moved back; two processes closing at once, in every
// order of their close steps, then the file moved, backed up and restored. Each case ends in integrity_check and the
// ledger of every commit that reported success (commit_ledger.hpp), and no log is left with frames once
// every process closed normally. While a process is stopped, every open, commit and close of the others
// ends within the busy limit, with its rows or "Database is busy".
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"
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

constexpr auto kBusyLimit = std::chrono::seconds(2);
constexpr auto kSlack = std::chrono::milliseconds(1500);  // a loaded machine's scheduling, on top

const std::string kBusy = EngineError::busy().to_string();

// Whether the log beside `path` is gone, or holds no frame (its 32-byte header at most).
bool no_frames_beside(const std::string& path) {
  std::error_code none;
  const auto size = fs::file_size(path + "-wal", none);
  return none || size <= 32;
}

// One ledger transaction (n + 1, one row) in a connection of its own to `path`, each step tried once:
// 1 when it committed, 0 when a step was refused as busy, -1 when one failed otherwise or waited past the
// busy limit. The process's fault place `arm_at` is armed once the file is open (a close is held there).
int one_commit(const std::string& path, int who, const char* arm_at = nullptr) {
  auto timed = [](auto step) {
    const auto began = std::chrono::steady_clock::now();
    auto r = step();
    return std::make_pair(std::move(r), std::chrono::steady_clock::now() - began <= kBusyLimit + kSlack);
  };
  auto [db, soon] = timed([&] { return Database::open_file(std::make_shared<core::FileIo>(), path); });
  if (!db.ok()) {
    const std::string e = db.error().to_string();
    return soon && e == kBusy ? 0 : failed(-1, "open: " + e);
  }
  if (!soon) return failed(-1, "the open waited past the busy limit");
  auto c = testing::connect(db);
  if (arm_at) core::arm_fault_point(arm_at, core::FaultAction::Stop);
  const std::string insert = "INSERT INTO r(who, pad) VALUES (" + std::to_string(who) + ", randomblob(40))";
  for (const std::string& sql : {std::string("BEGIN IMMEDIATE"), std::string("UPDATE c SET n = n + 1"), insert,
                                 std::string("COMMIT")}) {
    auto [r, in_time] = timed([&] { return query_text(*c, sql); });
    if (!in_time) return failed(-1, sql + " waited past the busy limit");
    if (r == "error: " + kBusy) {
      (void)query_text(*c, "ROLLBACK");
      return 0;
    }
    if (!r.empty()) return failed(-1, sql + ": " + r);
  }
  return 1;
}

// One ledger transaction in a process of its own, retried while busy; reports 1 on `committed` once it
// committed. 0 when it did.
int commit_retrying(const std::string& path, int who, const Pipe& committed) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const int r = one_commit(path, who);
    if (r < 0) return 2;
    if (r == 1) {
      committed.send_number(1);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return failed(3, "busy for 20 seconds");
}

// Eight processes open `path` at one signal, each commits one ledger transaction (retried while busy)
// and closes; true when every one committed.
bool eight_at_once(const std::string& path, const Pipe& committed) {
  Pipe start;
  std::vector<pid_t> eight;
  for (int i = 0; i < 8; ++i) {
    eight.push_back(spawn([&, i] {
      start.wait();
      return commit_retrying(path, 10 + i, committed);
    }));
  }
  for (int i = 0; i < 8; ++i) start.send();
  bool all = true;
  for (const pid_t pid : eight) all = exit_status(pid) == 0 && all;
  return all;
}

// What the commits reported on `committed` add to `base`.
Ledger counted(const Pipe& committed, Ledger base = {}) {
  for (const std::int64_t n : committed.numbers()) {
    base.n += n;
    base.rows += n;
  }
  return base;
}

// The end of every case: eight processes open the file at once and commit, the file holds every commit
// that reported success, and nothing with frames lies beside it.
void eight_then_ledger(const std::string& path, const Pipe& committed, Ledger base = {}) {
  EXPECT_TRUE(eight_at_once(path, committed));
  EXPECT_TRUE(testing::ledger_holds(path, counted(committed, base)));
  EXPECT_TRUE(no_frames_beside(path));
  EXPECT_FALSE(fs::exists(path + "-wal-index"));
}

// A file a.db with the ledger's tables, the children of a case, and the pipe on which they report each
// commit that reported success.
struct World {
  testing::TempDir dir;
  ChildrenReaper children;
  std::string a = dir.file("a.db");
  Pipe committed;
  World() { testing::create_ledger(a); }
  // A process that opens a.db, commits `commits` ledger transactions (reporting each), then arms `place`
  // to end the process there (or, with `stop`, to stop it) and closes; with `checkpoint`, a checkpoint
  // after the first commit copies the log into the file (killed at `place` when that is one of its own).
  pid_t writer(const char* place, int commits, bool stop = false, bool checkpoint = false) {
    return children.add(spawn([this, place, commits, stop, checkpoint] {
      auto c = open_connection(a);
      for (int i = 0; i < commits; ++i) {
        if (!ledger_commit(*c, 1, 1, 1)) return 2;
        committed.send_number(1);
        if (i == 0 && checkpoint) {
          if (place) core::arm_fault_point(place, stop ? core::FaultAction::Stop : core::FaultAction::Kill);
          (void)query_text(*c, "PRAGMA wal_checkpoint");
        }
      }
      if (place && !checkpoint) core::arm_fault_point(place, stop ? core::FaultAction::Stop : core::FaultAction::Kill);
      c.reset();
      core::disarm_fault_point();
      return 0;
    }));
  }
  // A process that opens a.db and holds it open until `go`, then commits once and closes.
  pid_t holder(const Pipe& opened, const Pipe& go) {
    return children.add(spawn([this, &opened, &go] {
      auto c = open_connection(a);
      opened.send();
      go.wait();
      if (!ledger_commit(*c, 1, 1, 2)) return 2;
      committed.send_number(1);
      return 0;
    }));
  }
  // A process that opens a.db and commits once, stopped while it publishes the commit; the caller
  // continues it.
  pid_t publishing_writer() {
    const pid_t pid = children.add(spawn([this] {
      auto c = open_connection(a);
      core::arm_fault_point("index.publishing", core::FaultAction::Stop);
      if (!ledger_commit(*c, 1, 1, 4)) return 2;
      committed.send_number(1);
      return 0;
    }));
    EXPECT_EQ(testing::stopped_or_ended(pid), ChildState::Stopped);
    return pid;
  }
  // A process that opens a.db with `place` armed to end (or stop) it there, then commits once.
  pid_t opener(const char* place, core::FaultAction action) {
    return children.add(spawn([this, place, action] {
      core::arm_fault_point(place, action);
      auto c = open_connection(a);
      core::disarm_fault_point();
      if (!ledger_commit(*c, 1, 1, 3)) return 2;
      committed.send_number(1);
      return 0;
    }));
  }
};

// A place where a process is killed, and how the case brings a process there.
struct KillCase {
  const char* place;
  std::function<void(World&)> bring;
};

void killed(pid_t pid) { EXPECT_EQ(exit_status(pid), 128 + SIGKILL); }
void stopped(pid_t pid) { ASSERT_EQ(testing::stopped_or_ended(pid), ChildState::Stopped); }
pid_t held(pid_t pid) {
  stopped(pid);
  return pid;
}

const KillCase kKillCases[] = {
    {"close.begun", [](World& w) { killed(w.writer("close.begun", 2)); }},
    {"close.let_go",
     [](World& w) {
       // Another process has the file open: the closer lets go and asks again, and ends there.
       Pipe opened, go;
       const pid_t other = w.holder(opened, go);
       opened.wait();
       killed(w.writer("close.let_go", 2));
       go.send();
       EXPECT_EQ(exit_status(other), 0);
     }},
    {"close.last", [](World& w) { killed(w.writer("close.last", 2)); }},
    {"close.index_removed", [](World& w) { killed(w.writer("close.index_removed", 2)); }},
    {"checkpoint.copying", [](World& w) { killed(w.writer("checkpoint.copying", 3, false, true)); }},
    {"open.first",
     [](World& w) {
       killed(w.writer("close.begun", 3));
       killed(w.opener("open.first", core::FaultAction::Kill));
     }},
    {"index.open_waiting",
     [](World& w) {
       killed(w.writer("close.begun", 2));
       const pid_t first = w.opener("open.first", core::FaultAction::Stop);
       stopped(first);
       killed(w.opener("index.open_waiting", core::FaultAction::Kill));
       ::kill(first, SIGCONT);
       EXPECT_EQ(exit_status(first), 0);
     }},
    {"snapshot.waiting",
     [](World& w) {
       // A writer stopped while it publishes a commit: an open must wait for it to read the log.
       Pipe opened, go;
       const pid_t other = w.holder(opened, go);
       opened.wait();
       const pid_t stopped_writer = w.publishing_writer();
       killed(w.opener("snapshot.waiting", core::FaultAction::Kill));
       ::kill(stopped_writer, SIGCONT);
       EXPECT_EQ(exit_status(stopped_writer), 0);
       go.send();
       EXPECT_EQ(exit_status(other), 0);
     }},
    {"snapshot.beginning",
     [](World& w) {
       Pipe opened, go;
       const pid_t other = w.holder(opened, go);
       opened.wait();
       killed(w.children.add(spawn([&w] {
         auto c = open_connection(w.a);
         core::arm_fault_point("snapshot.beginning", core::FaultAction::Kill);
         (void)query_text(*c, "SELECT count(*) FROM r");
         return 2;
       })));
       go.send();
       EXPECT_EQ(exit_status(other), 0);
     }},
};

// A process killed at each place; then eight open the file at once and commit. Every commit that
// reported success is in the file.
TEST(SharedFileSweep, AProcessKilledAtEachPlaceThenEightOpenAtOnce) {
  for (const KillCase& c : kKillCases) {
    SCOPED_TRACE(c.place);
    World w;
    c.bring(w);
    eight_then_ledger(w.a, w.committed);
  }
}

// A process that opens a.db with `place` armed to stop it there, then commits once; an open that ends as
// busy (the wait ran out while it was stopped) is no failure.
pid_t stopping_opener(World& w, const char* place) {
  return w.children.add(spawn([&w, place] {
    core::arm_fault_point(place, core::FaultAction::Stop);
    auto db = Database::open_file(std::make_shared<core::FileIo>(), w.a);
    core::disarm_fault_point();
    if (!db.ok()) return db.error().to_string() == kBusy ? 0 : failed(2, "open: " + db.error().to_string());
    if (!ledger_commit(*testing::connect(db), 1, 1, 5)) return 3;
    w.committed.send_number(1);
    return 0;
  }));
}

// Three processes that each commit once, in a thread, while a child they fork meanwhile commits once
// too: each step ends within the busy limit, committed or refused as busy. True when all did.
bool others_act(World& w) {
  std::vector<pid_t> three;
  for (int i = 0; i < 3; ++i) {
    three.push_back(w.children.add(spawn([&w, i] {
      int mine = -1;
      std::thread t([&] { mine = one_commit(w.a, 20 + i); });
      const pid_t child = spawn([&w, i] {
        const int r = one_commit(w.a, 30 + i);
        if (r == 1) w.committed.send_number(1);
        return r < 0 ? 1 : 0;
      });
      const int child_status = exit_status(child);
      t.join();
      if (mine == 1) w.committed.send_number(1);
      return mine < 0 || child_status != 0 ? 1 : 0;
    })));
  }
  bool all = true;
  for (const pid_t pid : three) {
    int status = -1;
    all = testing::ends_within(pid, 20, status) && status == 0 && all;
  }
  return all;
}

// A place where a process is stopped, how the case brings it there (the stopped process), and what the
// case does once the others acted, before the stopped process goes on.
struct StopCase {
  const char* place;
  std::function<pid_t(World&)> bring;
};

const StopCase kStopCases[] = {
    {"close.begun", [](World& w) { return held(w.writer("close.begun", 1, true)); }},
    {"close.let_go",
     [](World& w) {
       // Another process has the file open while this one closes, and closes whole while this one is
       // held once it let go: it is the last, and removes the index.
       Pipe opened, go;
       const pid_t other = w.holder(opened, go);
       opened.wait();
       const pid_t s = w.writer("close.let_go", 1, true);
       stopped(s);
       go.send();
       EXPECT_EQ(exit_status(other), 0);
       return s;
     }},
    {"close.last", [](World& w) { return held(w.writer("close.last", 1, true)); }},
    {"close.index_removed", [](World& w) { return held(w.writer("close.index_removed", 1, true)); }},
    {"checkpoint.copying", [](World& w) { return held(w.writer("checkpoint.copying", 3, true, true)); }},
    {"open.first", [](World& w) { return held(stopping_opener(w, "open.first")); }},
    {"index.open_waiting",
     [](World& w) {
       const pid_t first = w.opener("open.first", core::FaultAction::Stop);
       stopped(first);
       const pid_t s = stopping_opener(w, "index.open_waiting");
       stopped(s);
       ::kill(first, SIGCONT);
       EXPECT_EQ(exit_status(first), 0);
       return s;
     }},
    {"index.joining",
     [](World& w) {
       // Held once it found the index set up and held, before it joins: the only other process closes
       // meanwhile (the last, it empties the log and takes the index apart), and the others open, write and
       // close in indexes of their own.
       Pipe opened, go;
       const pid_t other = w.holder(opened, go);
       opened.wait();
       const pid_t s = stopping_opener(w, "index.joining");
       stopped(s);
       go.send();
       EXPECT_EQ(exit_status(other), 0);
       return s;
     }},
    {"snapshot.waiting",
     [](World& w) {
       Pipe opened, go;
       const pid_t other = w.holder(opened, go);
       opened.wait();
       const pid_t publishing = w.publishing_writer();
       const pid_t s = stopping_opener(w, "snapshot.waiting");
       stopped(s);
       ::kill(publishing, SIGCONT);
       EXPECT_EQ(exit_status(publishing), 0);
       go.send();
       EXPECT_EQ(exit_status(other), 0);
       return s;
     }},
    {"snapshot.beginning",
     [](World& w) {
       return held(w.children.add(spawn([&w] {
         auto c = open_connection(w.a);
         core::arm_fault_point("snapshot.beginning", core::FaultAction::Stop);
         if (!ledger_commit(*c, 1, 1, 6)) return 2;
         w.committed.send_number(1);
         return 0;
       })));
     }},
};

// A process stopped at each place while three others open, commit, fork a child that commits, and close:
// none of them waits past the busy limit, and none is refused otherwise. The stopped process goes on and
// loses nothing; then eight open the file at once and commit.
TEST(SharedFileSweep, AProcessStoppedAtEachPlaceWhileOthersOpenWriteForkAndClose) {
  for (const StopCase& c : kStopCases) {
    SCOPED_TRACE(c.place);
    World w;
    const pid_t s = c.bring(w);
    EXPECT_TRUE(others_act(w));
    ::kill(s, SIGCONT);
    EXPECT_EQ(exit_status(s), 0);
    eight_then_ledger(w.a, w.committed);
  }
}

// What is done with a file whose last writer was killed, its log beside it, before eight open it at once:
// the paths then opened, each with every commit of the log.
struct CarryCase {
  const char* name;
  std::function<std::vector<std::string>(const testing::TempDir&, const std::string&)> carry;
};

void copy_three(const std::string& from, const std::string& to, bool with_index) {
  for (const char* suffix : {"", "-wal", "-wal-index"}) {
    if (std::string(suffix) == "-wal-index" && !with_index) continue;
    fs::copy_file(from + suffix, to + suffix);
  }
}

const CarryCase kCarryCases[] = {
    {"as it lies", [](const testing::TempDir&, const std::string& a) { return std::vector<std::string>{a}; }},
    {"the folder copied",
     [](const testing::TempDir& dir, const std::string& a) {
       fs::copy(dir.path, dir.path.string() + ".copy", fs::copy_options::recursive);
       return std::vector<std::string>{a, dir.path.string() + ".copy/a.db"};
     }},
    {"the file and its log copied without the index",
     [](const testing::TempDir& dir, const std::string& a) {
       copy_three(a, dir.file("b.db"), false);
       return std::vector<std::string>{dir.file("b.db")};
     }},
    {"the file moved to another name and back",
     [](const testing::TempDir& dir, const std::string& a) {
       fs::rename(a, dir.path / "b.db");
       fs::rename(dir.path / "b.db", a);
       return std::vector<std::string>{a};
     }},
    {"the three moved to another name",
     [](const testing::TempDir& dir, const std::string& a) {
       for (const char* suffix : {"", "-wal", "-wal-index"}) fs::rename(a + suffix, dir.file("b.db") + suffix);
       return std::vector<std::string>{dir.file("b.db")};
     }},
};

// A writer killed after its commits (all in the log, or the first copied into the file by a checkpoint),
// then the file is copied or moved as each case says: eight processes open each copy at once, and each
// holds every commit of the log and the eight's.
TEST(SharedFileSweep, EightOpenAtOnceAKilledWritersFileAsItLiesCopiedOrMoved) {
  for (const bool checkpointed : {false, true}) {
    for (const CarryCase& c : kCarryCases) {
      SCOPED_TRACE(std::string(c.name) + (checkpointed ? ", partly copied" : ", all in the log"));
      World w;
      killed(w.writer("close.begun", 4, false, checkpointed));
      const Ledger left = counted(w.committed);
      std::vector<std::string> paths = c.carry(w.dir, w.a);
      for (const std::string& path : paths) {
        Pipe own;
        eight_then_ledger(path, own, left);
      }
      std::error_code ignored;
      fs::remove_all(w.dir.path.string() + ".copy", ignored);
    }
  }
}

// Two processes close at one signal, after a commit each, or while one commits a transaction it held
// open (begun once the other committed): whichever is last empties the log. Afterwards nothing with frames
// lies beside the file, and a move, a write under the new name and a move back keep every commit. Rounds
// with no hook, so that the closes meet at whatever moment they do.
TEST(SharedFileSweep, TwoClosesAtOnceLeaveNoLog) {
  for (const bool in_flight : {false, true}) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::string(in_flight ? "a commit in flight, " : "") + "round " + std::to_string(round));
      World w;
      Pipe ready, go, other_committed;
      std::vector<pid_t> two;
      for (int i = 0; i < 2; ++i) {
        two.push_back(w.children.add(spawn([&w, &ready, &go, &other_committed, in_flight, i] {
          auto c = open_connection(w.a);
          const bool holds = in_flight && i == 0;
          if (holds) {
            other_committed.wait();
            if (!query_text(*c, "BEGIN IMMEDIATE").empty() || !testing::ledger_writes(*c, 1, 1, i).empty()) return 2;
          } else {
            if (!ledger_commit(*c, 1, 1, i)) return 3;
            w.committed.send_number(1);
            if (in_flight) other_committed.send();
          }
          ready.send();
          go.wait();
          if (holds) {
            if (!query_text(*c, "COMMIT").empty()) return 4;
            w.committed.send_number(1);
          }
          c.reset();
          return 0;
        })));
      }
      ready.wait();
      ready.wait();
      go.send();
      go.send();
      for (const pid_t pid : two) EXPECT_EQ(exit_status(pid), 0);
      EXPECT_TRUE(no_frames_beside(w.a));
      EXPECT_FALSE(fs::exists(w.a + "-wal-index"));
      fs::rename(w.a, w.dir.path / "b.db");
      EXPECT_TRUE(commit_retrying(w.dir.file("b.db"), 7, w.committed) == 0);
      fs::rename(w.dir.path / "b.db", w.a);
      EXPECT_TRUE(testing::ledger_holds(w.a, counted(w.committed)));
    }
  }
}

// Two processes that close one after the other, each held at a place of its close by the hooks: the first
// at `first`, then the second at `second` (or not held, closing whole), and continued in the order given.
// While they are held, another process opens the file, commits and closes: it commits, or is refused as
// busy within the limit (while a closer holds the file alone), never otherwise.
struct CloseOrder {
  const char* first;
  const char* second;  // nullptr: the second closes whole while the first is held
  bool second_goes_on_first;
};

const CloseOrder kCloseOrders[] = {
    {"close.begun", nullptr, false},
    {"close.begun", "close.let_go", false},
    {"close.begun", "close.let_go", true},
    {"close.let_go", nullptr, false},
    {"close.let_go", "close.begun", false},
    {"close.let_go", "close.begun", true},
    {"close.let_go", "close.last", false},
    {"close.let_go", "close.last", true},
    {"close.let_go", "close.index_removed", false},
    {"close.let_go", "close.index_removed", true},
};

// A process that opens a.db, commits once (reporting it), says `ready`, and on `go` closes, held at
// `place` when given.
pid_t closer(World& w, int who, const char* place, const Pipe& ready, const Pipe& go) {
  return w.children.add(spawn([&w, who, place, &ready, &go] {
    auto c = open_connection(w.a);
    if (!ledger_commit(*c, 1, 1, who)) return 2;
    w.committed.send_number(1);
    ready.send();
    go.wait();
    if (place) core::arm_fault_point(place, core::FaultAction::Stop);
    c.reset();
    core::disarm_fault_point();
    return 0;
  }));
}

// Every order of the two closes' steps that the hooks can pin. Then the file is moved away, written and
// moved back, copied, written again and the copy restored over it: no commit is lost, and no log of
// before is applied to the restored copy.
TEST(SharedFileSweep, TwoClosesInEveryOrderOfTheirSteps) {
  for (const CloseOrder& order : kCloseOrders) {
    SCOPED_TRACE(std::string(order.first) + " then " + (order.second ? order.second : "a whole close") +
                 (order.second_goes_on_first ? ", the second going on first" : ""));
    World w;
    Pipe ready, go_first, go_second;
    const pid_t first = closer(w, 1, order.first, ready, go_first);
    const pid_t second = closer(w, 2, order.second, ready, go_second);
    ready.wait();
    ready.wait();
    go_first.send();
    stopped(first);
    go_second.send();
    if (order.second) {
      stopped(second);
    } else {
      EXPECT_EQ(exit_status(second), 0);
    }
    const pid_t meanwhile = w.children.add(spawn([&w] {
      const int r = one_commit(w.a, 3);
      if (r == 1) w.committed.send_number(1);
      return r < 0 ? 1 : 0;
    }));
    EXPECT_EQ(exit_status(meanwhile), 0);
    std::vector<pid_t> in_order{first};
    if (order.second) in_order.insert(order.second_goes_on_first ? in_order.begin() : in_order.end(), second);
    for (const pid_t pid : in_order) {
      ::kill(pid, SIGCONT);
      EXPECT_EQ(exit_status(pid), 0);
    }
    EXPECT_TRUE(no_frames_beside(w.a));
    EXPECT_FALSE(fs::exists(w.a + "-wal-index"));
    fs::rename(w.a, w.dir.path / "b.db");
    EXPECT_EQ(commit_retrying(w.dir.file("b.db"), 7, w.committed), 0);
    fs::rename(w.dir.path / "b.db", w.a);
    const Ledger backed_up = counted(w.committed);
    EXPECT_TRUE(testing::ledger_holds(w.a, backed_up));
    fs::copy_file(w.a, w.dir.path / "backup.db");
    Pipe later;
    EXPECT_EQ(commit_retrying(w.a, 8, later), 0);
    EXPECT_TRUE(testing::ledger_holds(w.a, counted(later, backed_up)));
    fs::copy_file(w.dir.path / "backup.db", w.a, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(testing::ledger_holds(w.a, backed_up));
    EXPECT_TRUE(no_frames_beside(w.a));
  }
}

// A process makes and drops an index over and over while another opens the file afresh each time and runs
// a first statement at once, through the API. A change that comes between the statement's preparation and
// its first step fails it with "database schema has changed" before it read anything; prepared again (as
// the shell does), it is prepared by the schema the connection finds then and runs: never refused for
// good, nor run by a schema that is gone.
TEST(SharedFileSweep, AFreshConnectionsFirstStatementBesideSchemaChanges) {
  World w;
  Pipe started;
  const pid_t changer = w.children.add(spawn([&w, &started] {
    auto c = open_connection(w.a);
    started.send();
    for (int i = 0; i < 300; ++i) {
      for (const char* sql : {"CREATE INDEX r_who ON r(who)", "DROP INDEX r_who"}) {
        if (!testing::run_retrying(*c, sql)) return failed(2, sql);
      }
    }
    return 0;
  }));
  started.wait();
  const pid_t fresh = w.children.add(spawn([&w] {
    int failures = 0;
    // A statement translated anew, and one read in its literal form, whose program a connection keeps.
    const char* const firsts[] = {"SELECT count(*) FROM r", "SELECT count(*) FROM r WHERE who = 5"};
    for (int i = 0; i < 300; ++i) {
      auto db = Database::open_file(std::make_shared<core::FileIo>(), w.a);
      if (!db.ok()) {
        // Busy at the open while the changer's write publishes: the next try.
        if (db.error().to_string() != kBusy) return failed(2, "open: " + db.error().to_string());
        continue;
      }
      auto c = testing::connect(db);
      const std::string changed = "error: " + EngineError(EngineError::Kind::SchemaChanged).to_string();
      std::string r = changed;
      for (int again = 0; again < 50 && r == changed; ++again) r = query_text(*c, firsts[i % 2]);
      if (r != "0" && r != "error: " + kBusy) {
        std::fprintf(stderr, "first statement: %s\n", r.c_str());
        ++failures;
      }
    }
    return failures == 0 ? 0 : 1;
  }));
  EXPECT_EQ(exit_status(fresh), 0);
  EXPECT_EQ(exit_status(changer), 0);
  EXPECT_TRUE(testing::ledger_holds(w.a, Ledger{}));
}

}  // namespace
}  // namespace quorl
