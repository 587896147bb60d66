// A writer killed while it starts the log again (a checkpoint had copied the log whole): just before it
// writes the new log's header, or after that and before its first frame. A process that opens the file
// afterwards (and so may take the dead writer's place among the processes) and the process that had it
// open throughout both read and write at once, and every later process too: the dead writer's locks are
// taken over, whichever process comes first. The data: the bank of bank_accounts.hpp.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "api_fixture.hpp"
#include "bank_accounts.hpp"
#include "child_process.hpp"
#include "sql/core/io/fault_point.hpp"

namespace quorl {
namespace {

using testing::checked_read;
using testing::consistent;
using testing::exit_status;
using testing::open_connection;
using testing::spawn;
using testing::transfer;

// A process that opens the file, reads one consistent state of at least `moves` moves, makes a transfer
// and reads it back; 0 when all of that went through.
int newcomer(const std::string& path, std::int64_t moves) {
  auto c = open_connection(path);
  const std::string before = testing::query_text(*c, testing::kCheck);
  if (before != consistent(moves) && before != consistent(moves + 2)) return testing::failed(2, "read: " + before);
  const std::int64_t seen = testing::moves_now(*c);
  if (!transfer(*c, 5, 6, 3, 0)) return testing::failed(3, "transfer refused");
  if (testing::query_text(*c, testing::kCheck) != consistent(seen + 2)) return 4;
  return testing::query_text(*c, "PRAGMA integrity_check") == "ok" ? 0 : 5;
}

TEST(KilledAtLogRestart, TheDeadWritersLocksAreTakenOverAtOnce) {
  for (const char* place : {"restart.claimed", "restart.written"}) {
    for (const bool newcomer_first : {true, false}) {
      SCOPED_TRACE(std::string(place) + (newcomer_first ? ", a new process first" : ", the open one first"));
      testing::TempDir dir;
      const std::string path = dir.file("bank.db");
      testing::create_accounts(path);
      auto live = open_connection(path);
      ASSERT_TRUE(transfer(*live, 1, 2, 10, 0));
      // The writer checkpoints the whole log (no snapshot holds it back), and its next transaction starts
      // the log again: it is killed there.
      const pid_t doomed = spawn([&] {
        auto c = open_connection(path);
        if (!transfer(*c, 7, 8, 1, 0)) return 2;
        if (testing::query_text(*c, "PRAGMA wal_checkpoint(PASSIVE)").rfind("0|", 0) != 0) return 3;
        core::arm_fault_point(place, core::FaultAction::Kill);
        (void)transfer(*c, 9, 10, 1, 0);
        return 4;
      });
      ASSERT_EQ(exit_status(doomed), 128 + SIGKILL);
      if (newcomer_first) {
        // The newcomer takes the lowest free place among the processes: the dead writer's.
        EXPECT_EQ(exit_status(spawn([&] { return newcomer(path, 4); })), 0);
      }
      const std::int64_t before = testing::moves_now(*live);
      EXPECT_EQ(checked_read(*live), consistent(before));
      EXPECT_TRUE(transfer(*live, 11, 12, 2, 0));
      EXPECT_EQ(checked_read(*live), consistent(before + 2));
      EXPECT_EQ(exit_status(spawn([&] { return newcomer(path, before + 2); })), 0);
      EXPECT_EQ(checked_read(*live), consistent(before + 4));
      EXPECT_EQ(testing::query_text(*live, "PRAGMA integrity_check"), "ok");
    }
  }
}

}  // namespace
}  // namespace quorl
