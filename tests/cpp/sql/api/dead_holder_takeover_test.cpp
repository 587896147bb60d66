// A process that ended holding the write lock or the checkpoint lock of a shared database file leaves it
// to be taken over, and the take-over is one step against every other taker: a process that found the
// holder dead and is then delayed (stopped at a fault place before or after its check) never takes the
// lock beside a process that came in meanwhile, took the dead holder's place among the processes and the
// lock with it. Each case ends with the ledger of commit_ledger.hpp: every commit that reported success
// is in the file, and the file is intact.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"
#include "sql/core/io/fault_point.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using core::FaultAction;
using testing::ChildState;
using testing::exit_status;
using testing::failed;
using testing::Ledger;
using testing::ledger_commit;
using testing::ledger_writes;
using testing::open_connection;
using testing::Pipe;
using testing::query_text;
using testing::spawn;
using testing::stopped_or_ended;

// A process that holds the write lock in a transaction that wrote, and is killed there.
void kill_a_writer(const std::string& path) {
  Pipe held;
  const pid_t doomed = spawn([&] {
    auto c = open_connection(path);
    if (query_text(*c, "BEGIN IMMEDIATE") != "" || !ledger_writes(*c, 5, 3, 9).empty()) return 2;
    held.send();
    for (;;) ::pause();
  });
  held.wait();
  ::kill(doomed, SIGKILL);
  ASSERT_EQ(exit_status(doomed), 128 + SIGKILL);
}

class DeadWriter : public ::testing::TestWithParam<const char*> {};

// A held the write lock and was killed; C finds it dead and is stopped at the place; B opens (taking the
// lowest free place, which may be A's) and tries the lock; then C goes on. One of them writes at a time.
TEST_P(DeadWriter, IsTakenOverByOneProcessOnly) {
  const char* place = GetParam();
  testing::TempDir dir;
  const std::string path = dir.file("writer.db");
  testing::create_ledger(path);
  Ledger want;
  auto live = open_connection(path);
  ASSERT_TRUE(ledger_commit(*live, 1, 2, 0));
  want.n += 1;
  want.rows += 2;
  testing::ChildrenReaper children;
  // C opens while A holds its place among the processes, so that A's place is free for B later.
  Pipe c_opened, c_start, c_first, c_go, c_done, b_first, b_go, b_done;
  const pid_t c = children.add(spawn(
      [&] { return testing::ledger_racer(path, place, 1, 3, c_first, c_go, c_done, &c_opened, &c_start); }));
  c_opened.wait();
  kill_a_writer(path);
  c_start.send();
  ASSERT_EQ(stopped_or_ended(c), ChildState::Stopped) << place;
  const pid_t b =
      children.add(spawn([&] { return testing::ledger_racer(path, nullptr, 300, 2, b_first, b_go, b_done); }));
  const std::int64_t b_got = b_first.wait_number();
  ::kill(c, SIGCONT);
  const std::int64_t c_got = c_first.wait_number();
  // Never both: the second to ask is refused while the first writes.
  EXPECT_FALSE(b_got == 1 && c_got == 1) << place << ": two writers at once";
  EXPECT_TRUE(b_got >= 0 && c_got >= 0) << place;
  b_go.send();
  c_go.send();
  EXPECT_EQ(exit_status(b), 0) << place;
  EXPECT_EQ(exit_status(c), 0) << place;
  if (!b_done.numbers().empty()) {
    want.n += 1;
    want.rows += 300;
  }
  if (!c_done.numbers().empty()) {
    want.n += 1;
    want.rows += 1;
  }
  EXPECT_EQ(want.n, 3) << place;
  // The process that had the file open throughout writes on after them.
  EXPECT_TRUE(ledger_commit(*live, 1000, 1, 0)) << place;
  want.n += 1000;
  want.rows += 1;
  EXPECT_EQ(testing::ledger_state(*live), testing::ledger_text(want)) << place;
  live.reset();
  EXPECT_TRUE(testing::ledger_holds(path, want)) << place;
}

INSTANTIATE_TEST_SUITE_P(Places, DeadWriter, ::testing::Values("writer.holder_read", "writer.holder_dead"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(7);
                         });

// The checkpoint lock, taken over by a checkpoint (A was killed in the middle of its copy) or reaped by a
// reader that waits for a restart of the log that A, killed there, never finishes. B opens meanwhile,
// commits and checkpoints, stopping in its copy if it gets to copy; the process that had the file open
// throughout then checkpoints and writes, which starts the log again whenever no checkpoint holds the lock.
// A copy that went on beside that would write pages of the new log into the file.
struct DeadCheckpointCase {
  bool reap;          // the lock is reaped by a reader, else taken by a checkpoint
  const char* place;  // where C stops
};

class DeadCheckpointer : public ::testing::TestWithParam<DeadCheckpointCase> {};

TEST_P(DeadCheckpointer, IsTakenOverByOneProcessOnly) {
  const DeadCheckpointCase& tc = GetParam();
  testing::TempDir dir;
  const std::string path = dir.file("checkpoint.db");
  testing::create_ledger(path);
  Ledger want;
  auto live = open_connection(path);
  testing::ChildrenReaper children;

  // A commits (frames to copy); C opens; then A is killed in the middle of a checkpoint, or of the restart
  // of the log that its next write begins with once a checkpoint copied the whole log.
  Pipe a_committed, a_go, c_opened, c_start;
  const pid_t a = children.add(spawn([&] {
    auto c = open_connection(path);
    if (!ledger_commit(*c, 1, 60, 1, 400)) return 2;
    a_committed.send_number(1);
    a_go.wait();
    if (tc.reap) {
      if (query_text(*c, "PRAGMA wal_checkpoint").rfind("0|", 0) != 0) return 3;
      core::arm_fault_point("restart.claimed", FaultAction::Kill);
      (void)ledger_commit(*c, 1, 1, 1);
    } else {
      core::arm_fault_point("checkpoint.copying", FaultAction::Kill, 1);
      (void)query_text(*c, "PRAGMA wal_checkpoint");
    }
    return 4;
  }));
  ASSERT_EQ(a_committed.wait_number(), 1);
  want.n += 1;
  want.rows += 60;
  // C: a checkpoint, or (to reap) a read that waits for A's restart of the log.
  const pid_t c = children.add(spawn([&] {
    auto conn = open_connection(path);
    c_opened.send();
    c_start.wait();
    core::arm_fault_point(tc.place, FaultAction::Stop);
    const std::string r = tc.reap ? testing::ledger_state(*conn) : query_text(*conn, "PRAGMA wal_checkpoint");
    core::disarm_fault_point();
    if (r.rfind("error", 0) == 0) return failed(2, "C: " + r);
    return testing::ledger_state(*conn).rfind("error", 0) == 0 ? 3 : 0;
  }));
  c_opened.wait();
  a_go.send();
  ASSERT_EQ(exit_status(a), 128 + SIGKILL);
  c_start.send();
  ASSERT_EQ(stopped_or_ended(c), ChildState::Stopped) << tc.place;

  // B: opens (refused as busy while a reader cannot begin: then it waits for `go`), commits, checkpoints.
  Pipe b_first, b_go, b_done;
  const pid_t b = children.add(spawn([&] {
    auto db = Database::open_file(std::make_shared<core::FileIo>(), path);
    std::shared_ptr<Connection> conn;
    if (db.ok()) {
      conn = testing::connect(db);
      b_first.send_number(1);
    } else {
      if (db.error().kind() != EngineError::Kind::Busy) return failed(2, "B: " + db.error().to_string());
      b_first.send_number(0);
      b_go.wait();
      conn = open_connection(path);
    }
    if (!ledger_commit(*conn, 10, 30, 2, 400)) return 3;
    b_done.send_number(1);
    core::arm_fault_point("checkpoint.copying", FaultAction::Stop);
    const std::string r = query_text(*conn, "PRAGMA wal_checkpoint");
    core::disarm_fault_point();
    return r.rfind("0|", 0) == 0 ? 0 : failed(4, "B: " + r);
  }));
  const std::int64_t b_opened = b_first.wait_number();
  ASSERT_GE(b_opened, 0) << tc.place;
  int b_status = -1;
  ChildState b_state = ChildState::Running;
  if (b_opened == 1) b_state = stopped_or_ended(b, &b_status);
  ::kill(c, SIGCONT);
  EXPECT_EQ(exit_status(c), 0) << tc.place;
  if (b_opened == 0) {
    b_go.send();
    b_state = stopped_or_ended(b, &b_status);
  }
  ASSERT_NE(b_state, ChildState::Running) << tc.place;
  // A checkpoint, then a write that starts the log again where the checkpoint copied it whole.
  const std::string copied = query_text(*live, "PRAGMA wal_checkpoint");
  EXPECT_EQ(copied.substr(0, 2), "0|") << tc.place << ": " << copied;
  EXPECT_TRUE(ledger_commit(*live, 100, 5, 0)) << tc.place;
  want.n += 100;
  want.rows += 5;
  if (b_state == ChildState::Stopped) {
    ::kill(b, SIGCONT);
    b_status = exit_status(b);
  }
  EXPECT_EQ(b_status, 0) << tc.place;
  if (!b_done.numbers().empty()) {
    want.n += 10;
    want.rows += 30;
  }
  EXPECT_EQ(want.n, 111) << tc.place;
  EXPECT_EQ(testing::ledger_state(*live), testing::ledger_text(want)) << tc.place;
  live.reset();
  EXPECT_TRUE(testing::ledger_holds(path, want)) << tc.place;
}

INSTANTIATE_TEST_SUITE_P(Places, DeadCheckpointer,
                         ::testing::Values(DeadCheckpointCase{false, "checkpointer.holder_read"},
                                           DeadCheckpointCase{false, "checkpointer.holder_dead"},
                                           DeadCheckpointCase{true, "reap.holder_read"},
                                           DeadCheckpointCase{true, "reap.holder_dead"}),
                         [](const ::testing::TestParamInfo<DeadCheckpointCase>& info) {
                           return testing::place_test_name(info.param.place);
                         });

}  // namespace
}  // namespace quorl
