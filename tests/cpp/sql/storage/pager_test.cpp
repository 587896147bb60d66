#include <gtest/gtest.h>

#include "sql/core/storage/database.hpp"

namespace quorl::core {
namespace {

std::shared_ptr<Pager> fresh_pager(std::uint32_t page_size = 4096) {
  auto db = StorageDatabase::create_memory(page_size);
  EXPECT_TRUE(db.ok());
  auto pager = (*db)->connect();
  EXPECT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
  return pager;
}

TEST(Pager, ReadsPageOneWithItsHeaderOffsetAndRejectsBadPageNumbers) {
  auto pager = fresh_pager();
  auto p1 = *pager->read_page(1);
  EXPECT_EQ(p1->contents->offset, 100u);
  EXPECT_EQ(*pager->read_page(1), p1);  // a cache hit gives the same page
  for (std::uint64_t bad : {0ull, 2ull, 99ull}) {
    auto r = pager->read_page(bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), EngineError::Kind::Corrupt) << bad;
  }
}

TEST(Pager, AllocationGrowsTheDatabaseAndWritesTheHeader) {
  auto pager = fresh_pager();
  auto p = *pager->allocate_page();
  EXPECT_EQ(p->id, 2u);
  EXPECT_TRUE(p->is_dirty());
  EXPECT_EQ(pager->database_size(), 2u);
  auto p1 = *pager->read_page(1);
  EXPECT_EQ(get_u32(p1->contents->buffer->data() + 28), 2u);
}

TEST(Pager, PointerMapGeometryInFullAutoVacuum) {
  EXPECT_TRUE(is_ptrmap_page(2, 4096));
  EXPECT_TRUE(is_ptrmap_page(822, 4096));
  EXPECT_FALSE(is_ptrmap_page(821, 4096));
  EXPECT_EQ(ptrmap_page_of(821, 4096), 2u);
  auto pager = fresh_pager();
  pager->set_auto_vacuum_mode(AutoVacuumMode::Full);
  EXPECT_EQ((*pager->allocate_page())->id, 3u);  // page 2 becomes the pointer-map page
  ASSERT_TRUE(pager->ptrmap_put(3, PtrmapType::RootPage, 0).ok());
  auto map = *pager->read_page(2);
  EXPECT_EQ(map->contents->as_span()[0], 1);
  EXPECT_EQ(pager->ptrmap_put(2, PtrmapType::RootPage, 0).error().message(),
            "Cannot set ptrmap entry for page 2: it's a header/ptrmap page or invalid.");
  pager->set_auto_vacuum_mode(AutoVacuumMode::Incremental);
  EXPECT_EQ(pager->create_btree(kCreateBTreeTable).error().kind(), EngineError::Kind::InvalidArgument);
}

TEST(Pager, FreeListTrunksFillThenChainAndReachPageOne) {
  auto pager = fresh_pager(512);
  for (int i = 0; i < 130; ++i) ASSERT_TRUE(pager->allocate_page().ok());
  EXPECT_EQ(pager->free_page(nullptr, 1).error().message(), "Invalid page number 1 for free operation");
  EXPECT_EQ(pager->free_page(nullptr, 132).error().message(), "Invalid page number 132 for free operation");
  ASSERT_TRUE(pager->free_page(nullptr, 2).ok());
  EXPECT_EQ(pager->header().freelist_trunk_page, 2u);
  for (std::uint64_t n = 3; n <= 128; ++n) ASSERT_TRUE(pager->free_page(nullptr, n).ok());
  auto trunk = *pager->read_page(2);
  EXPECT_EQ(trunk->contents->read_u32(4), 126u);  // (512 / 4) - 2 leaves
  ASSERT_TRUE(pager->free_page(nullptr, 129).ok());
  EXPECT_EQ(pager->header().freelist_trunk_page, 129u);
  EXPECT_EQ((*pager->read_page(129))->contents->read_u32(0), 2u);
  // The free-list fields are in page 1, not only in memory.
  auto p1 = *pager->read_page(1);
  EXPECT_EQ(get_u32(p1->contents->buffer->data() + 32), 129u);
  EXPECT_EQ(get_u32(p1->contents->buffer->data() + 36), 128u);
}

TEST(Pager, CommitPersistsAndRollbackRestoresTheHeader) {
  auto db = *StorageDatabase::create_memory();
  auto pager = db->connect();
  ASSERT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
  auto p = *pager->allocate_page();
  p->contents->as_span()[10] = 0x42;
  ASSERT_TRUE(pager->commit_tx().ok());

  ASSERT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
  ASSERT_TRUE(pager->allocate_page().ok());
  ASSERT_TRUE(pager->free_page(nullptr, 2).ok());
  EXPECT_EQ(pager->database_size(), 3u);
  pager->rollback_tx();
  EXPECT_EQ(pager->database_size(), 2u);
  EXPECT_EQ(pager->header().freelist_trunk_page, 0u);
  EXPECT_EQ(pager->header().freelist_pages, 0u);

  // Another connection sees the committed page.
  auto other = db->connect();
  ASSERT_EQ(*other->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ((*other->read_page(2))->contents->as_span()[10], 0x42);
  EXPECT_EQ(*other->begin_write_tx(), LockOutcome::Ok);
  EXPECT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(*pager->begin_write_tx(), LockOutcome::Busy);  // one writer at a time
}

TEST(Pager, SavepointsRollBackOnlyLaterChanges) {
  auto db = *StorageDatabase::create_memory();
  auto pager = db->connect();
  ASSERT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
  auto p = *pager->allocate_page();
  p->contents->as_span()[0] = 1;
  ASSERT_TRUE(pager->begin_savepoint("a", true).ok());
  EXPECT_TRUE(pager->dirty_pages().empty());
  auto q = *pager->read_page(2);
  q->contents->as_span()[0] = 2;
  q->set_dirty();
  pager->add_dirty(2);
  ASSERT_TRUE(pager->allocate_page().ok());
  ASSERT_TRUE(pager->rollback_to_savepoint("A").ok());
  EXPECT_EQ((*pager->read_page(2))->contents->as_span()[0], 1);
  EXPECT_EQ(pager->database_size(), 2u);
  ASSERT_TRUE(pager->rollback_to_savepoint("a").ok());  // the savepoint survives its rollback
  EXPECT_EQ(pager->release_savepoint("b").error().to_string(), "Parse error: no such savepoint: b");
  EXPECT_TRUE(*pager->release_savepoint("a"));
  // Only frames written by the savepoint remain: the commit still marks them committed.
  EXPECT_TRUE(pager->commit_tx().ok());
  auto other = db->connect();
  ASSERT_EQ(*other->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(other->database_size(), 2u);
  EXPECT_EQ((*other->read_page(2))->contents->as_span()[0], 1);
}

}  // namespace
}  // namespace quorl::core
