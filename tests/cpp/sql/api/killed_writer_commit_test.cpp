// A writer killed once the frames of its commit are whole in the log, before it could publish the commit
// (so it was never acknowledged), while reader processes hold snapshots all along. Whether that commit is
// committed is decided once: a process that opened the file first at that moment would read it (as any
// reader of the file format would), so the processes that go on keep it too. The model: the commits the
// killed writer acknowledged, and what an opener of a copy of the file and its log taken just after the
// kill reads (the killed commit counts there, or not, never in part); the next writer must commit on top
// of that, the last process to close must leave it in the file, and every snapshot of the readers must be
// one of those states, never going back. The data: the bank of bank_accounts.hpp.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api_fixture.hpp"
#include "bank_accounts.hpp"
#include "child_process.hpp"
#include "sql/core/io/fault_point.hpp"

namespace quorl {
namespace {

using testing::checked_read;
using testing::consistent;
using testing::create_accounts;
using testing::exit_status;
using testing::failed;
using testing::moves_now;
using testing::open_connection;
using testing::Pipe;
using testing::query_text;
using testing::spawn;
using testing::transfer;

// Snapshots held a few milliseconds each, back to back, until `stop`: both reads of one snapshot must be
// the same consistent state. Sends the moves of each snapshot.
int snapshot_reader(const std::string& path, const Pipe& ready, const Pipe& stop, const Pipe& seen) {
  auto c = open_connection(path);
  ready.send();
  while (!stop.sent()) {
    if (!testing::run_retrying(*c, "BEGIN DEFERRED")) return failed(2, "BEGIN DEFERRED failed");
    const std::string first = query_text(*c, testing::kCheck);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const std::string second = query_text(*c, testing::kCheck);
    (void)query_text(*c, "COMMIT");
    if (first == testing::busy_text()) continue;
    if (first.rfind("error", 0) == 0) return failed(5, "a read failed: " + first);
    if (first != second) return failed(3, "one snapshot read " + first + ", then " + second);
    const std::int64_t moves = std::stoll(first);
    if (first != consistent(moves)) return failed(4, "an inconsistent state: " + first);
    seen.send_number(moves);
  }
  return 0;
}

// Transfers, each acknowledged with the moves it left, until the armed place (or the test) kills it.
int doomed_writer(const std::string& path, const char* place, const Pipe& acknowledged) {
  auto c = open_connection(path);
  for (int i = 0; i < 2000; ++i) {
    // The first transfer commits before the place is armed: the kill comes at a later one.
    if (i == 1 && place) core::arm_fault_point(place, core::FaultAction::Kill);
    // Now and then one of more than a thousand frames, so that the log starts again as it goes.
    const int fill = i % 6 == 2 ? 4'200'000 : (i % 3 == 0 ? 9000 : 0);
    if (!transfer(*c, 1 + i % 32, 1 + (i * 7 + 3) % 32, 1 + i % 5, fill)) return failed(2, "a transfer failed");
    acknowledged.send_number(moves_now(*c));
    if (i % 7 == 6) (void)query_text(*c, "PRAGMA wal_checkpoint");
  }
  return 0;
}

// What a process opening the file first would read now: the moves of a copy of the file and its log.
std::int64_t moves_a_first_opener_reads(const testing::TempDir& dir, const std::string& path) {
  const std::string copy = dir.file("copy.db");
  for (const char* suffix : {"", "-wal", "-wal-index"}) std::filesystem::remove(copy + suffix);
  std::filesystem::copy_file(path, copy);
  if (std::filesystem::exists(path + "-wal")) std::filesystem::copy_file(path + "-wal", copy + "-wal");
  Pipe moves;
  const pid_t opener = spawn([&] {
    auto c = open_connection(copy);
    const std::string state = checked_read(*c);
    const std::int64_t n = moves_now(*c);
    if (state != consistent(n)) return failed(2, "the copy holds an inconsistent state: " + state);
    moves.send_number(n);
    return 0;
  });
  return exit_status(opener) == 0 ? moves.wait_number() : -1;
}

struct KillCase {
  const char* name;
  const char* place;  // where the writer is killed; none: at a random moment
  int rounds;
};

TEST(KilledWriterCommit, IsDecidedOnceBesideReaders) {
  const KillCase cases[] = {{"at its commit's sync", "commit.synced", 3},
                            {"with its frames written, before the sync", "commit.appended", 3},
                            {"at random moments", nullptr, 8}};
  std::mt19937 random(20240611);
  for (const KillCase& k : cases) {
    SCOPED_TRACE(k.name);
    testing::TempDir dir;
    const std::string path = dir.file("bank.db");
    create_accounts(path);
    testing::ChildrenReaper reaper;
    Pipe ready, stop, seen[2];
    pid_t readers[2];
    for (int r = 0; r < 2; ++r) {
      readers[r] = reaper.add(spawn([&, r] { return snapshot_reader(path, ready, stop, seen[r]); }));
      ready.wait();
    }
    // Every state a reader may see: the initial one, and each one the model holds committed.
    std::set<std::int64_t> states{0};
    std::int64_t moves = 0;
    for (int round = 0; round < k.rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      Pipe acknowledged;
      const pid_t writer = reaper.add(spawn([&] { return doomed_writer(path, k.place, acknowledged); }));
      if (!k.place) {
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<>(2000, 60000)(random)));
        ::kill(writer, SIGKILL);
      }
      ASSERT_EQ(exit_status(writer), 128 + SIGKILL);
      for (std::int64_t n : acknowledged.numbers()) {
        moves = n;
        states.insert(n);
      }
      // The killed transfer counts or not: the first opener of the file as it is now decides.
      const std::int64_t decided = moves_a_first_opener_reads(dir, path);
      ASSERT_TRUE(decided == moves || decided == moves + 2) << decided << " moves, " << moves << " acknowledged";
      states.insert(decided);
      moves = decided;
      if (round + 1 == k.rounds) break;
      // The next opener reads a state that was, and the next writer commits on top of the decided one.
      const pid_t next = reaper.add(spawn([&] {
        auto c = open_connection(path);
        const std::string before = checked_read(*c);
        if (!states.count(std::stoll(before)) || before != consistent(std::stoll(before))) {
          return failed(2, "the next opener read " + before);
        }
        if (!transfer(*c, 5, 6, 7, 0)) return failed(3, "the next writer's transfer failed");
        acknowledged.send_number(moves_now(*c));
        return 0;
      }));
      ASSERT_EQ(exit_status(next), 0);
      const std::vector<std::int64_t> after = acknowledged.numbers();
      ASSERT_EQ(after.size(), 1u);
      EXPECT_EQ(after[0], decided + 2) << "the next writer did not commit on top of the decided state";
      moves = after[0];
      states.insert(moves);
    }
    // The readers close last: the last to close leaves the decided state in the file.
    stop.send();
    for (int r = 0; r < 2; ++r) {
      EXPECT_EQ(exit_status(readers[r]), 0) << "reader " << r;
      std::int64_t last = 0;
      for (std::int64_t n : seen[r].numbers()) {
        EXPECT_TRUE(states.count(n)) << "reader " << r << " read " << n << " moves, a state no commit made";
        EXPECT_GE(n, last) << "reader " << r << " went back to an older state";
        last = n;
      }
    }
    EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << "a log was left after every process closed";
    auto c = open_connection(path);
    EXPECT_EQ(checked_read(*c), consistent(moves));
    EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
  }
}

}  // namespace
}  // namespace quorl
