// A thread forks while another thread of the process opens and closes the database: the child, which
// has only the thread that forked, opens the file itself, reads, commits and ends. The process's table of
// open databases is held across fork, so the child never finds it held by a thread it does not have.
// Half of the forks come while the other thread is held inside an open with the table locked (a fault
// place the test arms), the others wherever that thread is. The ledger of commit_ledger.hpp counts every
// commit that reported success.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"
#include "sql/core/io/fault_point.hpp"

namespace quorl {
namespace {

using testing::ChildrenReaper;
using testing::ends_within;
using testing::Ledger;
using testing::open_connection;
using testing::Pipe;
using testing::query_text;
using testing::spawn;

// A thread that opens the database at `path`, reads and closes it, over and over until the object goes
// (also when a test stops half way); the fault place it passes is disarmed then.
struct OpeningThread {
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread thread;
  explicit OpeningThread(const std::string& path)
      : thread([this, path] {
          while (!stop.load()) {
            try {
              auto c = open_connection(path);
              if (query_text(*c, "SELECT n FROM c").rfind("error", 0) != 0) ++reads;
            } catch (const std::exception&) {
              // An open refused for a moment: the next try counts.
            }
          }
        }) {}
  ~OpeningThread() {
    stop.store(true);
    thread.join();
    core::disarm_fault_point();
  }
};

TEST(ForkBesideAnOpen, TheChildsOwnOpenGoesThrough) {
  constexpr int kHeldForks = 8;
  constexpr int kFreeForks = 60;
  testing::TempDir dir;
  const std::string path = dir.file("fork.db");
  testing::create_ledger(path);
  Ledger want;
  // The opening thread, when asked, says it is inside an open with the table locked, and stays there a
  // moment: the fork comes meanwhile.
  std::atomic<bool> hold{false};
  Pipe inside;
  core::arm_fault_point("databases.locked", [&] {
    if (!hold.exchange(false)) return;
    inside.send();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  });
  auto opener = std::make_unique<OpeningThread>(path);
  ChildrenReaper reaper;
  int hung = 0;
  for (int round = 0; round < kHeldForks + kFreeForks; ++round) {
    const bool held = round < kHeldForks;
    if (held) {
      hold.store(true);
      struct pollfd ready {inside.fds[0], POLLIN, 0};
      ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "the opening thread never came to the place";
      inside.wait();
    }
    const pid_t child = reaper.add(spawn([&, round] {
      auto c = open_connection(path);
      if (query_text(*c, "SELECT n FROM c").rfind("error", 0) == 0) return 2;
      return testing::ledger_commit(*c, 1, 1, round) ? 0 : 3;
    }));
    int status = -1;
    if (!ends_within(child, 5, status)) {
      ++hung;
      ADD_FAILURE() << "the child of fork " << round << (held ? " (beside an open holding the table)" : "")
                    << " did not end";
      continue;
    }
    EXPECT_EQ(status, 0) << "fork " << round;
    if (status == 0) {
      want.n += 1;
      want.rows += 1;
    }
  }
  EXPECT_GT(opener->reads.load(), 0);
  opener.reset();
  EXPECT_EQ(hung, 0);
  EXPECT_EQ(want.n, kHeldForks + kFreeForks);
  EXPECT_TRUE(testing::ledger_holds(path, want));
}

}  // namespace
}  // namespace quorl
