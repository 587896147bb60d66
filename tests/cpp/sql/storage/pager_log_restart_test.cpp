// How the log empties: commits checkpoint it once it is long enough, and the next writer starts it again
// from its first frame only when no reader's snapshot still reaches into it.
#include <gtest/gtest.h>

#include "../io/named_memory_io.hpp"
#include "page_byte.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/core/storage/database.hpp"

namespace quorl::core {
namespace {

TEST(PagerLogRestart, ManyCommitsOfOneConnectionKeepTheLogShort) {
  auto io = std::make_shared<NamedMemoryIo>();
  auto db = *StorageDatabase::open_file(io, "restart.db", kOpenCreate);
  auto pager = db->connect();
  for (int i = 0; i < 3 * static_cast<int>(WalFile::kCheckpointThreshold); ++i) {
    commit_byte(*pager, 2, static_cast<std::uint8_t>(i));
  }
  EXPECT_LE(pager->wal().max_frame_in_wal(), WalFile::kCheckpointThreshold);
  pager.reset();
  db.reset();
  db = *StorageDatabase::open_file(io, "restart.db", kOpenCreate);
  auto fresh = db->connect();
  ASSERT_EQ(*fresh->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(byte_of(*fresh->read_page(2)), static_cast<std::uint8_t>(3 * WalFile::kCheckpointThreshold - 1));
}

TEST(PagerLogRestart, AReaderAtTheLastCommitKeepsItsSnapshotThroughACheckpoint) {
  auto db = *StorageDatabase::create_memory(512);
  auto writer = db->connect();
  auto reader = db->connect();
  commit_byte(*writer, 2, 1);
  ASSERT_EQ(*reader->begin_read_tx(), LockOutcome::Ok);  // sees every commit so far
  ASSERT_TRUE(writer->wal_checkpoint(CheckpointMode::Passive).ok());
  commit_byte(*writer, 2, 2);
  // Starting the log again would have put the new frame of page 2 among the frames the reader sees.
  EXPECT_EQ(byte_of(*reader->read_page(2)), 1);
  reader->wal().end_read_tx();
  ASSERT_EQ(*reader->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(byte_of(*reader->read_page(2)), 2);
  reader->wal().end_read_tx();
  // With no reader left, a checkpoint copies the whole log, and the next writer starts it again.
  ASSERT_TRUE(writer->wal_checkpoint(CheckpointMode::Passive).ok());
  ASSERT_GT(writer->wal().max_frame_in_wal(), 1u);
  commit_byte(*writer, 2, 3);
  EXPECT_EQ(writer->wal().max_frame_in_wal(), 1u);
}

// A snapshot that began once a checkpoint had copied the whole log reads the database file alone: the next
// writer starts the log again under it, and it goes on reading its own commit, never the new log's frames
// that take the old ones' numbers, nor the file a checkpoint would change under it. One that began before
// the copy reads frames of the log and keeps the log from starting again.
TEST(PagerLogRestart, ASnapshotOfACopiedLogLetsTheLogStartAgainAndKeepsItsCommit) {
  auto db = *StorageDatabase::create_memory(512);
  auto writer = db->connect();
  auto file_reader = db->connect();
  auto log_reader = db->connect();
  commit_byte(*writer, 2, 1);
  commit_byte(*writer, 3, 1);
  ASSERT_TRUE(writer->wal_checkpoint(CheckpointMode::Passive).ok());
  ASSERT_EQ(*file_reader->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(byte_of(*file_reader->read_page(2)), 1);
  commit_byte(*writer, 2, 2);
  EXPECT_EQ(writer->wal().max_frame_in_wal(), 1u);  // started again: page 2's new frame is frame 1
  commit_byte(*writer, 3, 2);
  ASSERT_TRUE(writer->wal_checkpoint(CheckpointMode::Passive).ok());  // copies nothing under the snapshot
  // The snapshot reads its commit, page by page, from the file alone, not frame 1 (page 2 now) or the
  // file as a checkpoint would have left it.
  ASSERT_TRUE(file_reader->clear_page_cache().ok());
  EXPECT_EQ(byte_of(*file_reader->read_page(2)), 1);
  EXPECT_EQ(byte_of(*file_reader->read_page(3)), 1);
  // Its writer would lose the two commits since: it is refused.
  EXPECT_EQ(*file_reader->begin_write_tx(), LockOutcome::Busy);
  file_reader->wal().end_read_tx();
  // A snapshot of frames not yet copied holds the log as it is.
  ASSERT_EQ(*log_reader->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(byte_of(*log_reader->read_page(3)), 2);
  ASSERT_TRUE(writer->wal_checkpoint(CheckpointMode::Passive).ok());
  commit_byte(*writer, 3, 3);
  EXPECT_EQ(writer->wal().max_frame_in_wal(), 3u);
  EXPECT_EQ(byte_of(*log_reader->read_page(3)), 2);
  log_reader->wal().end_read_tx();
  ASSERT_EQ(*file_reader->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(byte_of(*file_reader->read_page(2)), 2);
  EXPECT_EQ(byte_of(*file_reader->read_page(3)), 3);
}

// A snapshot that reads the file alone holds every copy back (the file must stay as it began on), but not a
// restart: where an earlier copy put every frame in the file, a restarting checkpoint starts the log again
// under it, though its own copy may take nothing.
TEST(PagerLogRestart, ARestartIsNotHeldBackByASnapshotThatReadsTheFileAlone) {
  auto db = *StorageDatabase::create_memory(512);
  auto writer = db->connect();
  auto file_reader = db->connect();
  commit_byte(*writer, 2, 1);
  commit_byte(*writer, 3, 1);
  ASSERT_TRUE(writer->wal_checkpoint(CheckpointMode::Passive).ok());
  ASSERT_EQ(*file_reader->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(byte_of(*file_reader->read_page(2)), 1);
  auto restarted = writer->wal_checkpoint(CheckpointMode::Restart);
  ASSERT_TRUE(restarted.ok());
  EXPECT_TRUE(restarted->restart.has_value()) << "the snapshot that reads the file alone kept the log as it was";
  EXPECT_EQ(writer->wal().max_frame_in_wal(), 0u);
  commit_byte(*writer, 2, 2);
  EXPECT_EQ(writer->wal().max_frame_in_wal(), 1u);
  ASSERT_TRUE(file_reader->clear_page_cache().ok());
  EXPECT_EQ(byte_of(*file_reader->read_page(2)), 1);
  EXPECT_EQ(byte_of(*file_reader->read_page(3)), 1);
  file_reader->wal().end_read_tx();
  ASSERT_EQ(*file_reader->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(byte_of(*file_reader->read_page(2)), 2);
}

TEST(PagerLogRestart, ACheckpointThatFailsAfterTheCommitLeavesTheCommitInPlace) {
  auto io = std::make_shared<NamedMemoryIo>();
  auto db = *StorageDatabase::open_file(io, "restart.db", kOpenCreate);
  auto pager = db->connect();
  ASSERT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
  for (std::size_t i = 0; i < WalFile::kCheckpointThreshold; ++i) ASSERT_TRUE(pager->allocate_page().ok());
  const std::uint32_t size = pager->database_size();
  io->fail_writes("restart.db", true);
  auto committed = pager->commit_tx();
  ASSERT_FALSE(committed.ok());
  EXPECT_EQ(committed.error().kind(), EngineError::Kind::IOError);
  pager->rollback_tx();  // what a failed statement does next
  // The commit frame is in the log: this process sees the commit as a reopened database does.
  EXPECT_EQ(pager->database_size(), size);
  auto other = db->connect();
  ASSERT_EQ(*other->begin_read_tx(), LockOutcome::Ok);
  EXPECT_TRUE(other->read_page(size).ok());
  ASSERT_EQ(*other->begin_write_tx(), LockOutcome::Ok);  // the failed commit gave the write lock back
  other->rollback_tx();
  io->fail_writes("restart.db", false);
  other.reset();
  pager.reset();
  db.reset();
  db = *StorageDatabase::open_file(io, "restart.db", kOpenCreate);
  auto reopened = db->connect();
  ASSERT_EQ(*reopened->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(reopened->database_size(), size);
}

}  // namespace
}  // namespace quorl::core
