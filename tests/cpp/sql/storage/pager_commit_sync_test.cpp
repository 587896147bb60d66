// A commit whose log sync fails. The frames, commit mark included, were handed to the file and may be
// on disk, yet the writer is told the commit failed: from that moment no connection reads them as
// committed, the writer's rollback drops them, and the next commit writes over them.
#include <gtest/gtest.h>

#include "../io/named_memory_io.hpp"
#include "page_byte.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/core/storage/database.hpp"

namespace quorl::core {
namespace {

struct SyncFailureCase {
  const char* name;
  bool grow;       // the failed transaction adds a page (the page count and page 1 change)
  bool savepoint;  // part of it went to the log before the commit, as a savepoint does
};

TEST(PagerCommitSync, AFailedSyncLeavesTheLastCommitWhereItWas) {
  const std::vector<SyncFailureCase> cases = {
      {"one page", false, false},
      {"a new page", true, false},
      {"frames before the commit", true, true},
  };
  for (const SyncFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto io = std::make_shared<NamedMemoryIo>();
    auto db = *StorageDatabase::open_file(io, "sync.db", kOpenCreate);
    auto writer = db->connect();
    auto other = db->connect();
    commit_byte(*writer, 2, 1);
    const auto committed = writer->wal().last_commit();
    const std::uint32_t size = writer->database_size();

    change_byte(*writer, 2, 2);
    if (c.savepoint) ASSERT_TRUE(writer->begin_savepoint("s", false).ok());
    if (c.grow) {
      PageRef extra = *writer->allocate_page();
      extra->contents->as_span()[kTestByte] = 3;
    }
    io->fail_syncs("sync.db-wal", true);
    auto result = writer->commit_tx();
    io->fail_syncs("sync.db-wal", false);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), EngineError::Kind::IOError);

    // Before the writer has even rolled back, the log's last commit is the one before the failed one.
    EXPECT_EQ(writer->wal().last_commit(), committed);
    ASSERT_EQ(*other->begin_read_tx(), LockOutcome::Ok);
    EXPECT_EQ(byte_of(*other->read_page(2)), 1);
    EXPECT_EQ(other->database_size(), size);
    EXPECT_FALSE(other->read_page(size + 1).ok());
    other->wal().end_read_tx();
    // Nor does a checkpoint copy them into the database file.
    auto checkpoint = writer->wal_checkpoint(CheckpointMode::Passive);
    ASSERT_TRUE(checkpoint.ok());
    EXPECT_LE(checkpoint->num_checkpointed_frames, committed.first);

    writer->rollback_tx();  // what a failed statement does next
    EXPECT_EQ(writer->database_size(), size);
    // The next transaction starts from the last commit and writes over the failed frames.
    commit_byte(*other, 2, 4);
    ASSERT_EQ(*writer->begin_read_tx(), LockOutcome::Ok);
    EXPECT_EQ(byte_of(*writer->read_page(2)), 4);
    EXPECT_EQ(writer->database_size(), size);
    writer->wal().end_read_tx();

    // The bytes as a crash would leave them open at that last commit.
    auto reopened = *StorageDatabase::open_file(io->crash_copy(), "sync.db", kOpenCreate);
    auto fresh = reopened->connect();
    ASSERT_EQ(*fresh->begin_read_tx(), LockOutcome::Ok);
    EXPECT_EQ(byte_of(*fresh->read_page(2)), 4);
    EXPECT_EQ(fresh->database_size(), size);
  }
}

}  // namespace
}  // namespace quorl::core
