// A pager reads pages and header fields only inside a read snapshot: outside one, the log's newest frame,
// the file and the cache kept from an earlier snapshot may each hold another commit's version, and a read
// there fails with an internal error rather than answer. A commit or a rollback can leave the connection a
// snapshot for the statements that still read: of that very commit, or the one the rollback went back to.
#include <gtest/gtest.h>

#include "page_byte.hpp"
#include "sql/core/storage/database.hpp"

namespace quorl::core {
namespace {

void expect_internal(const EngineError& e) { EXPECT_EQ(e.kind(), EngineError::Kind::InternalError) << e.to_string(); }

TEST(PagerSnapshotReads, OutsideASnapshotPagesAndTheHeaderAreRefused) {
  auto db = *StorageDatabase::create_memory(512);
  auto a = db->connect();
  commit_byte(*a, 2, 1);
  // The commit ended the snapshot: a page, cached or not, and the header are refused.
  for (std::uint64_t n : {1, 2}) {
    auto page = a->read_page(n);
    ASSERT_FALSE(page.ok()) << n;
    expect_internal(page.error());
  }
  ASSERT_FALSE(a->require_read_tx().ok());
  expect_internal(a->require_read_tx().error());
  ASSERT_EQ(*a->begin_read_tx(), LockOutcome::Ok);
  ASSERT_TRUE(a->require_read_tx().ok());
  PageRef kept = *a->read_page(2);
  EXPECT_EQ(byte_of(kept), 1);
  EXPECT_TRUE(a->still_current(kept, 2));
  a->wal().end_read_tx();
  // A page kept from the snapshot is not current outside one: the cursor that holds it reads again.
  EXPECT_FALSE(a->still_current(kept, 2));
  EXPECT_FALSE(a->read_page(2).ok());
}

TEST(PagerSnapshotReads, ACommitOrRollbackCanLeaveTheSnapshotForReadersStill) {
  auto db = *StorageDatabase::create_memory(512);
  auto a = db->connect();
  auto b = db->connect();
  commit_byte(*a, 2, 1);
  // A commit that keeps reading holds a snapshot of itself: another connection's commit after it is not seen.
  change_byte(*a, 2, 2);
  ASSERT_TRUE(a->commit_tx(true).ok());
  ASSERT_TRUE(a->wal().holds_read_tx());
  commit_byte(*b, 2, 3);
  EXPECT_EQ(byte_of(*a->read_page(2)), 2);
  a->wal().end_read_tx();
  // A rollback that keeps reading goes back to the snapshot its transaction began in.
  change_byte(*a, 2, 4);
  a->rollback_tx(true);
  ASSERT_TRUE(a->wal().holds_read_tx());
  commit_byte(*b, 2, 5);
  EXPECT_EQ(byte_of(*a->read_page(2)), 3);
  a->wal().end_read_tx();
  // Without, the transaction ends with its snapshot.
  change_byte(*a, 2, 6);
  a->rollback_tx();
  EXPECT_FALSE(a->wal().holds_read_tx());
  ASSERT_EQ(*a->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(byte_of(*a->read_page(2)), 5);
  a->wal().end_read_tx();
}

}  // namespace
}  // namespace quorl::core
