// An open that waits on another process, stopped (SIGSTOP, a debugger, a frozen container) while it holds
// the file's index as the first to open (setting it up) or as the last to close (removing it), or while it
// publishes a commit that the open must read: the wait holds nothing the process's other databases need.
// Meanwhile another thread of the waiting process opens, writes and closes an unrelated file and forks a
// child that does the same; and the wait ends as busy after the limit every wait on another process has.
// Continued, the stopped process goes on and loses nothing. The ledgers of commit_ledger.hpp count every
// commit that reported success.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"
#include "sql/core/io/fault_point.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::ChildrenReaper;
using testing::ChildState;
using testing::ends_within;
using testing::exit_status;
using testing::failed;
using testing::Ledger;
using testing::ledger_commit;
using testing::open_connection;
using testing::Pipe;
using testing::query_text;
using testing::spawn;

// Where the other process stops, and where the open waits for it.
struct StopCase {
  const char* stop_at;   // in the stopped process
  const char* waits_at;  // passed by the waiting open while it waits
};

// The stopped process: opens a.db and commits (n + 1, one row), then stops at `stop_at` in its next step:
// the open of a.db (nobody else has it open then), its close, or its next commit.
int stopping(const std::string& a, const char* stop_at, const Pipe& committed) {
  const std::string place(stop_at);
  if (place == "open.first") {
    core::arm_fault_point(place, core::FaultAction::Stop);
    auto c = open_connection(a);
    core::disarm_fault_point();
    if (!ledger_commit(*c, 1, 1, 1)) return 2;
    committed.send_number(1);
    return 0;
  }
  auto c = open_connection(a);
  if (!ledger_commit(*c, 1, 1, 1)) return 3;
  committed.send_number(1);
  core::arm_fault_point(place, core::FaultAction::Stop);
  if (place == "close.last") {
    c.reset();
    return 0;
  }
  if (!ledger_commit(*c, 1, 1, 1)) return 4;
  committed.send_number(1);
  return 0;
}

// The waiting process: a thread opens a.db and waits, held at the place it passes while it waits until
// the main thread has opened b.db, committed, closed, and forked a child that does the same. Then the
// thread's open ends, refused as busy. 0 when all of that held.
int waiting(const std::string& a, const std::string& b, const char* waits_at) {
  std::atomic<bool> in_wait{false};
  std::atomic<bool> released{false};
  std::atomic<bool> done{false};
  core::arm_fault_point(waits_at, [&] {
    in_wait.store(true);
    while (!released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  std::string outcome;
  std::thread opener([&] {
    auto db = Database::open_file(std::make_shared<core::FileIo>(), a);
    outcome = db.ok() ? testing::ledger_state(*testing::connect(db)) : db.error().to_string();
    done.store(true);
  });
  while (!in_wait.load() && !done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool waited = in_wait.load() && !done.load();
  const bool own_ok = ledger_commit(*open_connection(b), 1, 1, 2);
  const pid_t child = spawn([&] {
    core::disarm_fault_point();
    return ledger_commit(*open_connection(b), 1, 1, 3) ? 0 : 1;
  });
  const bool child_ok = exit_status(child) == 0;
  const bool still_waiting = !done.load();
  released.store(true);
  opener.join();
  core::disarm_fault_point();
  if (!waited) return failed(2, "the open did not wait: " + outcome);
  if (!own_ok || !child_ok) return failed(3, "b.db: a commit failed");
  if (!still_waiting) return failed(4, "the other file waited for the open of a.db");
  return outcome == EngineError::busy().to_string() ? 0 : failed(5, "the waiting open ended with " + outcome);
}

class WaitingOpen : public ::testing::TestWithParam<StopCase> {};

TEST_P(WaitingOpen, HoldsNothingOtherDatabasesNeedAndEndsAsBusy) {
  const StopCase& c = GetParam();
  testing::TempDir dir;
  ChildrenReaper children;
  const std::string a = dir.file("a.db");
  const std::string b = dir.file("b.db");
  testing::create_ledger(a);
  testing::create_ledger(b);
  Pipe committed;
  const pid_t stopped = children.add(spawn([&] { return stopping(a, c.stop_at, committed); }));
  ASSERT_EQ(testing::stopped_or_ended(stopped), ChildState::Stopped);
  int status = -1;
  const pid_t waiter = children.add(spawn([&] { return waiting(a, b, c.waits_at); }));
  EXPECT_TRUE(ends_within(waiter, 30, status));
  EXPECT_EQ(status, 0);
  ::kill(stopped, SIGCONT);
  EXPECT_EQ(exit_status(stopped), 0);
  Ledger in_a;
  for (const std::int64_t n : committed.numbers()) {
    in_a.n += n;
    in_a.rows += n;
  }
  EXPECT_EQ(in_a.n, std::string(c.stop_at) == "index.publishing" ? 2 : 1);
  EXPECT_TRUE(testing::ledger_holds(a, in_a));
  EXPECT_TRUE(testing::ledger_holds(b, Ledger{2, 2}));
}

INSTANTIATE_TEST_SUITE_P(Stops, WaitingOpen,
                         ::testing::Values(StopCase{"open.first", "index.open_waiting"},
                                           StopCase{"close.last", "index.open_waiting"},
                                           StopCase{"index.publishing", "snapshot.waiting"}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                           return testing::place_test_name(info.param.stop_at);
                         });

}  // namespace
}  // namespace quorl
