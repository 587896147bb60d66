// More processes on one database file than it ever served before: every one of them opens it, writes and
// reads while all the others hold it open. Past the number of processes the log's index has places for,
// an open is refused with a message that names that number (the places are filled here by one process
// that locks them all, as that many processes would). The ledger of commit_ledger.hpp counts every commit
// that reported success.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "api_fixture.hpp"
#include "child_process.hpp"
#include "commit_ledger.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/core/storage/wal/wal_index.hpp"

namespace quorl {
namespace {

using core::WalIndex;
using testing::exit_status;
using testing::Ledger;
using testing::open_connection;
using testing::Pipe;
using testing::spawn;

TEST(ManyProcesses, EachOpensAndWritesWhileAllTheOthersHoldTheFile) {
  constexpr int kProcesses = 72;
  testing::TempDir dir;
  const std::string path = dir.file("many.db");
  testing::create_ledger(path);
  Pipe opened, go, committed, end;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(spawn([&, p] {
      auto db = Database::open_file(std::make_shared<core::FileIo>(), path);
      opened.send_number(db.ok() ? 1 : 0);
      if (!db.ok()) return testing::failed(2, "process " + std::to_string(p) + ": " + db.error().to_string());
      auto c = testing::connect(db);
      go.wait();
      if (!testing::ledger_commit(*c, 1, 1, p)) return 3;
      committed.send_number(1);
      end.wait();
      return 0;
    }));
    // Each opens while all before it hold the file.
    ASSERT_EQ(opened.wait_number(), 1) << "process " << p;
  }
  for (int p = 0; p < kProcesses; ++p) go.send();
  Ledger want;
  for (int p = 0; p < kProcesses; ++p) {
    if (committed.wait_number() != 1) break;
    want.n += 1;
    want.rows += 1;
  }
  EXPECT_EQ(want.n, kProcesses);
  // One more reads it all while they still hold it.
  auto reader = open_connection(path);
  EXPECT_EQ(testing::ledger_state(*reader), testing::ledger_text(want));
  for (int p = 0; p < kProcesses; ++p) end.send();
  for (pid_t child : children) EXPECT_EQ(exit_status(child), 0);
  reader.reset();
  EXPECT_TRUE(testing::ledger_holds(path, want));
}

TEST(ManyProcesses, PastThePlacesOfTheIndexAnOpenIsRefusedWithTheLimit) {
  testing::TempDir dir;
  const std::string path = dir.file("full.db");
  testing::create_ledger(path);
  Pipe full, release;
  const pid_t holder = spawn([&] {
    auto c = open_connection(path);
    // Every place's lock, as one process each would hold it (this process holds one of them already).
    const int fd = ::open(WalIndex::path_for(path).c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(WalIndex::slot_lock_offset(0));
    lock.l_len = WalIndex::kSlots;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) return 2;
    full.send();
    release.wait();
    if (!testing::ledger_commit(*c, 1, 1, 1)) return 3;
    return 0;
  });
  full.wait();
  auto refused = Database::open_file(std::make_shared<core::FileIo>(), path);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "Locking error: " + std::to_string(WalIndex::kSlots) +
                                             " processes have the database open, as many as one file serves: " +
                                             path);
  release.send();
  EXPECT_EQ(exit_status(holder), 0);
  auto c = open_connection(path);
  EXPECT_TRUE(testing::ledger_commit(*c, 10, 1, 2));
  c.reset();
  EXPECT_TRUE(testing::ledger_holds(path, Ledger{11, 2}));
}

}  // namespace
}  // namespace quorl
