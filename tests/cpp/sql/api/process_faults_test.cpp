// Processes that share a database file while one of them is killed at a chosen place of its commit, its
// checkpoint or its restart of the log (a fault point armed in the child). The process that lives on
// (this one, which has the file open throughout and read it before) must then read one committed state
// in every transaction, see the later commits of other processes, write, and never call the file
// corrupt. The data: the bank of bank_accounts.hpp.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "bank_accounts.hpp"
#include "child_process.hpp"
#include "sql/core/io/fault_point.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using core::FaultAction;
using testing::exit_status;
using testing::open_connection;
using testing::Pipe;
using testing::query_text;
using testing::run_retrying;
using testing::spawn;
using testing::checked_read;
using testing::ChildState;
using testing::stopped_or_ended;
using testing::consistent;
using testing::create_accounts;
using testing::moves_now;
using testing::transfer;

// What the child that is killed does until the armed place ends it: transfers (each reported with the
// moves it leaves once committed), each followed by a passive checkpoint or by closing the database (its
// close runs a truncating checkpoint) when asked; `fill` bytes more per transaction and a cache of `cache`
// pages make transactions spill pages to the log before they commit.
enum class After { Nothing, Checkpoint, Close };
struct Workload {
  After after;
  int fill;
  int cache;
};

int doomed_child(const std::string& path, const std::string& place, int after, const Workload& w, const Pipe& report) {
  core::arm_fault_point(place, FaultAction::Kill, after);
  std::shared_ptr<Connection> c;
  for (int i = 0; i < 400; ++i) {
    if (!c) {
      c = open_connection(path);
      if (w.cache > 0) (void)query_text(*c, "PRAGMA cache_size = " + std::to_string(w.cache));
    }
    if (!transfer(*c, 1 + i % 32, 1 + (i * 7 + 3) % 32, 1 + i % 5, w.fill)) return 2;
    report.send_number(moves_now(*c));
    if (w.after == After::Checkpoint) (void)query_text(*c, "PRAGMA wal_checkpoint(PASSIVE)");
    if (w.after == After::Close) c.reset();
  }
  return 0;  // the place was never passed
}

// A healthy process: transfers and checkpoints, then the moves it leaves.
int healthy_child(const std::string& path, const Pipe& report) {
  auto c = open_connection(path);
  for (int i = 0; i < 12; ++i) {
    if (!transfer(*c, 1 + (i * 5) % 32, 1 + (i * 11 + 1) % 32, 3, i % 3 == 0 ? 9000 : 0)) return 2;
    if (i % 4 == 3) (void)query_text(*c, "PRAGMA wal_checkpoint(PASSIVE)");
  }
  if (query_text(*c, "PRAGMA integrity_check") != "ok") return 3;
  report.send_number(moves_now(*c));
  return 0;
}

struct FaultCase {
  const char* place;
  int after;  // passes of the place that go by before it kills
  Workload work;
};

class KilledPeer : public ::testing::TestWithParam<FaultCase> {};

TEST_P(KilledPeer, LeavesTheLiveProcessAConsistentCurrentView) {
  const FaultCase& fc = GetParam();
  testing::TempDir dir;
  const std::string path = dir.file("bank.db");
  create_accounts(path);
  // This process keeps the file open throughout, has read it, and holds a frame index and a page cache.
  auto live = open_connection(path);
  ASSERT_EQ(checked_read(*live), consistent(0));
  ASSERT_TRUE(transfer(*live, 1, 2, 10, 0));
  ASSERT_EQ(checked_read(*live), consistent(2));

  Pipe report;
  const pid_t doomed = spawn([&] { return doomed_child(path, fc.place, fc.after, fc.work, report); });
  ASSERT_EQ(exit_status(doomed), 128 + SIGKILL) << "the child never passed " << fc.place;
  const std::vector<std::int64_t> reported = report.numbers();
  const std::int64_t committed = reported.empty() ? 2 : reported.back();

  // The killed transaction counts or not (the outcome of a commit cut short is open), never in part.
  const std::string after_kill = checked_read(*live);
  EXPECT_TRUE(after_kill == consistent(committed) || after_kill == consistent(committed + 2))
      << fc.place << ": " << after_kill << " (committed " << committed << ")";
  const std::int64_t seen = moves_now(*live);
  // This process writes, and the next read sees its commit: on top of the killed transaction where that was
  // whole in the log (a process opening the file first would read it), though it had not been published.
  EXPECT_TRUE(transfer(*live, 3, 4, 7, 0)) << fc.place;
  const std::string after_write = checked_read(*live);
  EXPECT_TRUE(after_write == consistent(seen + 2) || (seen == committed && after_write == consistent(seen + 4)))
      << fc.place << ": " << after_write << " (had seen " << seen << ")";
  const std::int64_t written = moves_now(*live);

  // Another process commits and checkpoints; this one sees exactly what it left.
  const pid_t healthy = spawn([&] { return healthy_child(path, report); });
  EXPECT_EQ(exit_status(healthy), 0) << fc.place;
  const std::vector<std::int64_t> after = report.numbers();
  ASSERT_EQ(after.size(), 1u) << fc.place;
  EXPECT_EQ(after.back(), written + 24) << fc.place;
  EXPECT_EQ(checked_read(*live), consistent(after.back())) << fc.place;
  EXPECT_EQ(query_text(*live, "PRAGMA integrity_check"), "ok") << fc.place;
  EXPECT_EQ(query_text(*live, "PRAGMA wal_checkpoint").substr(0, 2), "0|") << fc.place;
  EXPECT_EQ(checked_read(*live), consistent(after.back())) << fc.place;
  live.reset();
  auto again = open_connection(path);
  EXPECT_EQ(checked_read(*again), consistent(after.back())) << fc.place;
  EXPECT_EQ(query_text(*again, "PRAGMA integrity_check"), "ok") << fc.place;
}

// A passive checkpoint, of a log with frames or of an empty one, never holds the write lock: a process
// that checkpoints and stops where a log restart would begin leaves every writer free to commit.
TEST(PassiveCheckpoint, NeverRefusesAWriter) {
  for (const bool empty_log : {false, true}) {
    SCOPED_TRACE(empty_log ? "an empty log" : "a log with frames");
    testing::TempDir dir;
    const std::string path = dir.file("cp.db");
    create_accounts(path);
    auto live = open_connection(path);
    ASSERT_TRUE(transfer(*live, 1, 2, 5, 0));
    if (empty_log) {
      // The last process to close copies the log into the file and removes it: the next open starts one.
      live.reset();
      live = open_connection(path);
    }
    Pipe done;
    const pid_t checkpointer = spawn([&] {
      auto c = open_connection(path);
      core::arm_fault_point("restart.claimed", FaultAction::Stop);
      const std::string r = query_text(*c, "PRAGMA wal_checkpoint(PASSIVE)");
      done.send_number(r.rfind("0|", 0) == 0 ? 1 : 0);
      return 0;
    });
    // The child either stops where it holds whatever a restart needs, or finishes its checkpoint.
    int status = -1;
    const ChildState state = stopped_or_ended(checkpointer, &status);
    ASSERT_NE(state, ChildState::Running);
    const std::string inserted = query_text(*live, "INSERT INTO filler VALUES (x'01')");
    const bool stopped = state == ChildState::Stopped;
    if (stopped) {
      ::kill(checkpointer, SIGKILL);
      EXPECT_EQ(exit_status(checkpointer), 128 + SIGKILL);
    }
    EXPECT_EQ(inserted, "") << (stopped ? "while the checkpointer stopped inside its restart" : "");
    EXPECT_FALSE(stopped) << "a passive checkpoint started the log again";
    if (!stopped) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(done.numbers(), std::vector<std::int64_t>{1});
    }
    EXPECT_EQ(checked_read(*live), consistent(2));
  }
}

constexpr Workload kPlain{After::Nothing, 0, 0};
constexpr Workload kSpilling{After::Nothing, 60000, 10};
constexpr Workload kPassive{After::Checkpoint, 0, 0};
constexpr Workload kClosing{After::Close, 0, 0};

// A SELECT whose only tables are in its subqueries reads in a snapshot of its own like any other: in a
// deferred transaction it sees what other processes committed before it began, all of one commit.
TEST(SubqueryReads, SeeOtherProcessesCommits) {
  testing::TempDir dir;
  const std::string path = dir.file("bank.db");
  create_accounts(path);
  auto live = open_connection(path);
  ASSERT_EQ(checked_read(*live), consistent(0));
  for (int round = 1; round <= 3; ++round) {
    const pid_t child = spawn([&] {
      auto c = open_connection(path);
      for (int i = 0; i < 3; ++i) {
        if (!transfer(*c, i + 1, i + 2, round, 0)) return 2;
      }
      return 0;
    });
    ASSERT_EQ(exit_status(child), 0);
    EXPECT_EQ(checked_read(*live), consistent(6 * round)) << round;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, KilledPeer,
    ::testing::Values(FaultCase{"commit.spilled", 3, kSpilling}, FaultCase{"commit.appended", 3, kPlain},
                      FaultCase{"commit.synced", 3, kPlain}, FaultCase{"index.publishing", 3, kPlain},
                      FaultCase{"checkpoint.copying", 5, kPassive}, FaultCase{"checkpoint.copied", 2, kPassive},
                      FaultCase{"restart.claimed", 2, kPassive}, FaultCase{"restart.written", 2, kPassive},
                      FaultCase{"restart.claimed", 1, kClosing}, FaultCase{"restart.written", 1, kClosing}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
      std::string name = std::string(info.param.place) + "_" + std::to_string(info.index);
      for (char& ch : name) {
        if (ch == '.') ch = '_';
      }
      return name;
    });

}  // namespace
}  // namespace quorl
