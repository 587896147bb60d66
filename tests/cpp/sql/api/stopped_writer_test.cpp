// A process stopped (SIGSTOP, as a debugger or a frozen container stops it) in the middle of publishing a
// commit or of starting the log again is not dead: nothing it holds can be taken over. The others - a
// process that has the file open and reads, one that opens the file, one that writes - wait for it without
// burning the processor and are refused as busy after a bounded time; they go on at once when it is
// continued, and when it is killed. The ledger of commit_ledger.hpp counts every commit that reported
// success.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <thread>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"
#include "sql/core/io/fault_point.hpp"
#include "sql/core/storage/wal/peer_wait.hpp"

namespace quorl {
namespace {

using Clock = std::chrono::steady_clock;
using testing::ChildrenReaper;
using testing::ChildState;
using testing::exit_status;
using testing::failed;
using testing::Ledger;
using testing::open_connection;
using testing::Pipe;
using testing::query_text;
using testing::spawn;

constexpr std::int64_t kLimitMs = core::PeerWait::kLimit.count();
const std::string kBusy = testing::busy_text();
const char* const kCount = "SELECT (SELECT n FROM c), (SELECT count(*) FROM r)";

std::int64_t cpu_ms() {
  struct rusage use {};
  ::getrusage(RUSAGE_SELF, &use);
  return (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1000;
}

std::int64_t ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The next number sent on `pipe` within `ms` milliseconds (-1 when none came).
std::int64_t number_within(const Pipe& pipe, int ms) {
  struct pollfd ready {pipe.fds[0], POLLIN, 0};
  if (::poll(&ready, 1, ms) != 1) return -1;
  return pipe.wait_number();
}

enum class Role { Reader, Opener, Writer };
const char* role_name(Role r) { return r == Role::Reader ? "reader" : r == Role::Opener ? "opener" : "writer"; }

// What one of the others did in a turn: 0 done, 1 refused as busy, 2 failed otherwise; how long the turn
// took, and the processor time it used.
struct Turn {
  std::int64_t outcome = -1, elapsed_ms = -1, cpu_ms = -1;
};

// One turn of `role`: a read on the connection it holds, an open of the file and a read, or a transaction
// (n + 10, one row).
std::string turn_of(Role role, const std::string& path, Connection* held) {
  if (role == Role::Reader) return query_text(*held, kCount);
  if (role == Role::Writer) {
    std::string r = query_text(*held, "BEGIN IMMEDIATE");
    if (r.empty()) r = testing::ledger_writes(*held, 10, 1, 2);
    if (r.empty()) r = query_text(*held, "COMMIT");
    if (!r.empty() && !held->auto_commit) (void)query_text(*held, "ROLLBACK");
    return r;
  }
  auto db = Database::open_file(std::make_shared<core::FileIo>(), path);
  if (!db.ok()) return "error: " + db.error().to_string();
  return query_text(*testing::connect(db), kCount);
}

// One of the others, in a process of its own: the reader and the writer open the file (and read it) at
// once, then signal `ready`. Each number on `go` starts a turn that retries while refused as busy for that
// many milliseconds (a negative one ends the process); the turn is reported on `report`.
int other_process(Role role, const std::string& path, const Pipe& ready, const Pipe& go, const Pipe& report) {
  std::shared_ptr<Connection> held;
  if (role != Role::Opener) {
    held = open_connection(path);
    if (query_text(*held, kCount).rfind("error", 0) == 0) return 2;
  }
  ready.send();
  for (;;) {
    const std::int64_t retry_ms = go.wait_number();
    if (retry_ms < 0) return 0;
    const Clock::time_point start = Clock::now();
    const std::int64_t cpu_before = cpu_ms();
    std::string r = turn_of(role, path, held.get());
    while (r == kBusy && ms_since(start) < retry_ms) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      r = turn_of(role, path, held.get());
    }
    if (r.rfind("error", 0) == 0 && r != kBusy) std::fprintf(stderr, "%s: %s\n", role_name(role), r.c_str());
    report.send_number(r == kBusy ? 1 : r.rfind("error", 0) == 0 ? 2 : 0);
    report.send_number(ms_since(start));
    report.send_number(cpu_ms() - cpu_before);
  }
}

// How the stopped process comes to the place where it stops, at each `again`: the publication of a commit
// (n + 1, one row), armed once the transaction began (its start may start the log again, which publishes
// too); or a commit, a passive checkpoint that copies the whole log, then a commit whose start starts the
// log again. It reports 1 on `done` for each commit that reported success.
enum class Part { Commit, RestartingCommit };

int stopping_process(const std::string& path, const char* place, Part part, const Pipe& again, const Pipe& done) {
  auto c = open_connection(path);
  // Stops at `place` in the commit (Part::Commit) or in its start (Part::RestartingCommit), when `stop`.
  auto commit = [&](bool stop) {
    if (stop && part == Part::RestartingCommit) core::arm_fault_point(place, core::FaultAction::Stop);
    std::string r = query_text(*c, "BEGIN IMMEDIATE");
    if (r.empty()) r = testing::ledger_writes(*c, 1, 1, 1);
    if (stop && part == Part::Commit) core::arm_fault_point(place, core::FaultAction::Stop);
    if (r.empty()) r = query_text(*c, "COMMIT");
    core::disarm_fault_point();
    if (!r.empty()) return false;
    done.send_number(1);
    return true;
  };
  for (int turn = 0; turn < 2; ++turn) {
    again.wait();
    if (part == Part::RestartingCommit) {
      if (!commit(false)) return failed(3, "the first commit failed");
      const std::string r = query_text(*c, "PRAGMA wal_checkpoint");
      if (r.rfind("0|", 0) != 0) return failed(4, "checkpoint: " + r);
    }
    if (!commit(true)) return failed(2, "the commit failed");
  }
  return 0;
}

struct StopCase {
  const char* place;
  Part part;
  // Whether the commit the process was killed in is in the file (its frames were in the log).
  bool killed_commit_counts;
};

class StoppedProcess : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedProcess, OthersWaitWithoutSpinningAreRefusedAsBusyAndGoOnOnceItContinuesOrDies) {
  const StopCase& sc = GetParam();
  testing::TempDir dir;
  const std::string path = dir.file("stop.db");
  testing::create_ledger(path);
  Ledger want;
  ChildrenReaper reaper;
  const Role roles[] = {Role::Reader, Role::Opener, Role::Writer};
  Pipe ready[3], go[3], report[3];
  for (int i = 0; i < 3; ++i) {
    reaper.add(spawn([&, i] { return other_process(roles[i], path, ready[i], go[i], report[i]); }));
    ready[i].wait();
  }
  Pipe again, done;
  const pid_t stopping = reaper.add(spawn([&] { return stopping_process(path, sc.place, sc.part, again, done); }));
  auto count_done = [&] {
    for (std::int64_t committed : done.numbers()) {
      want.n += committed;
      want.rows += committed;
    }
  };
  // Each of the others takes a turn; with `signal`, the stopped process is sent it a moment later. The
  // turns end within `within_ms`.
  auto turns = [&](std::int64_t retry_ms, int signal, int within_ms) {
    std::vector<Turn> out(3);
    for (int i = 0; i < 3; ++i) go[i].send_number(retry_ms);
    if (signal) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ::kill(stopping, signal);
    }
    for (int i = 0; i < 3; ++i) {
      out[i].outcome = number_within(report[i], within_ms);
      out[i].elapsed_ms = number_within(report[i], 1000);
      out[i].cpu_ms = number_within(report[i], 1000);
    }
    return out;
  };

  // Stopped in the middle: every other is refused as busy within the bound, having slept meanwhile.
  again.send();
  ASSERT_EQ(testing::stopped_or_ended(stopping), ChildState::Stopped) << "it never passed " << sc.place;
  count_done();
  const std::vector<Turn> refused = turns(0, 0, static_cast<int>(kLimitMs) + 8000);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(role_name(roles[i]));
    ASSERT_EQ(refused[i].outcome, 1) << "not refused as busy (-1: it never returned)";
    EXPECT_GE(refused[i].elapsed_ms, kLimitMs / 2) << "refused without waiting";
    EXPECT_LE(refused[i].elapsed_ms, kLimitMs + 1500);
    EXPECT_LE(refused[i].cpu_ms, 100 + refused[i].elapsed_ms / 20) << "of " << refused[i].elapsed_ms << " ms";
  }
  ASSERT_EQ(testing::child_state(stopping), ChildState::Running);  // reaped as stopped: still there

  // The others' turns went through within a second of the signal (sent 300 ms after they began).
  auto went_on = [&](const std::vector<Turn>& done_turns, const char* signalled) {
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(std::string(role_name(roles[i])) + " after the stopped process was " + signalled);
      EXPECT_EQ(done_turns[i].outcome, 0);
      EXPECT_LE(done_turns[i].elapsed_ms, 300 + 1000);
      if (roles[i] == Role::Writer && done_turns[i].outcome == 0) {
        want.n += 10;
        want.rows += 1;
      }
    }
  };

  // Continued while the others wait: they go on at once.
  went_on(turns(3000, SIGCONT, 5000), "continued");
  // The commit it was stopped in reported success.
  ASSERT_EQ(number_within(done, 5000), 1) << "the continued process never finished its commit";
  want.n += 1;
  want.rows += 1;

  // Stopped there again, and killed while the others wait: they go on at once.
  again.send();
  ASSERT_EQ(testing::stopped_or_ended(stopping), ChildState::Stopped) << "it never passed " << sc.place << " again";
  count_done();
  went_on(turns(3000, SIGKILL, 5000), "killed");
  EXPECT_EQ(exit_status(stopping), 128 + SIGKILL);
  if (sc.killed_commit_counts) {
    want.n += 1;
    want.rows += 1;
  }
  for (int i = 0; i < 3; ++i) {
    go[i].send_number(-1);
    EXPECT_EQ(exit_status(reaper.pids[i]), 0) << role_name(roles[i]);
  }
  EXPECT_TRUE(testing::ledger_holds(path, want));
}

INSTANTIATE_TEST_SUITE_P(
    Places, StoppedProcess,
    ::testing::Values(StopCase{"index.publishing", Part::Commit, true},
                      StopCase{"restart.claimed", Part::RestartingCommit, false},
                      StopCase{"restart.written", Part::RestartingCommit, false}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return testing::place_test_name(info.param.place); });

}  // namespace
}  // namespace quorl
