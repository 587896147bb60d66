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

// The map's geometry by the file format's rule: J = U / 5 entries a map page, map pages at 2, J + 3,
// 2J + 4 ..., the one falling on the lock-byte page (file offset 2^30) moved to the page after it.
TEST(Pager, PointerMapGeometryFollowsTheUsableSizeAndTheLockBytePage) {
  EXPECT_TRUE(is_ptrmap_page(2, 4096, 4096));
  EXPECT_TRUE(is_ptrmap_page(822, 4096, 4096));  // J = 819
  EXPECT_FALSE(is_ptrmap_page(821, 4096, 4096));
  EXPECT_EQ(ptrmap_page_of(821, 4096, 4096), 2u);
  EXPECT_TRUE(is_ptrmap_page(803, 4096, 4000));  // 96 reserved bytes: J = 800
  EXPECT_FALSE(is_ptrmap_page(822, 4096, 4000));
  EXPECT_EQ(lock_byte_page(4096), 262145u);
  EXPECT_EQ(lock_byte_page(65536), 16385u);
  // 1024-byte pages with 250 reserved bytes: J = 154, and the lock-byte page 1048577 = 2 + 6765 * 155
  // is where a map page would fall.
  const std::uint64_t lock = 1048577;
  EXPECT_EQ(lock_byte_page(1024), lock);
  EXPECT_FALSE(is_ptrmap_page(lock, 1024, 774));
  EXPECT_TRUE(is_ptrmap_page(lock + 1, 1024, 774));
  EXPECT_EQ(ptrmap_page_of(lock + 2, 1024, 774), lock + 1);
  EXPECT_EQ(ptrmap_page_of(lock - 1, 1024, 774), lock - 155);
  EXPECT_FALSE(has_ptrmap_entry(lock, 1024, 774));
  EXPECT_TRUE(has_ptrmap_entry(lock + 2, 1024, 774));
}

TEST(Pager, AllocationStepsOverTheLockBytePageAndPlacesMapPages) {
  const std::uint64_t lock = 1048577;
  for (bool auto_vacuum : {false, true}) {
    auto pager = fresh_pager(1024);
    pager->header().reserved_space = 250;
    pager->header().vacuum_mode_largest_root_page = auto_vacuum ? 1 : 0;
    pager->header().database_size = static_cast<std::uint32_t>(lock - 1);
    auto page = pager->allocate_page();
    ASSERT_TRUE(page.ok()) << page.error().to_string();
    // Without a map the page after the lock-byte page; with one, the map page moved there comes first.
    EXPECT_EQ((*page)->id, auto_vacuum ? lock + 2 : lock + 1);
    EXPECT_EQ(pager->database_size(), auto_vacuum ? lock + 2 : lock + 1);
  }
  auto pager = fresh_pager();
  pager->header().vacuum_mode_largest_root_page = 1;
  EXPECT_EQ(pager->auto_vacuum_mode(), AutoVacuumMode::Full);
  EXPECT_EQ((*pager->allocate_page())->id, 3u);  // page 2 becomes the pointer-map page
  ASSERT_TRUE(pager->ptrmap_put(3, PtrmapType::Overflow2, 77).ok());
  auto map = *pager->read_page(2);
  const std::vector<std::uint8_t> entry(map->contents->as_span().begin(), map->contents->as_span().begin() + 5);
  EXPECT_EQ(entry, (std::vector<std::uint8_t>{4, 0, 0, 0, 77}));
  EXPECT_EQ(*pager->ptrmap_get(3), (PtrmapEntry{PtrmapType::Overflow2, 77}));
  EXPECT_EQ(pager->ptrmap_put(2, PtrmapType::RootPage, 0).error().message(),
            "Cannot set ptrmap entry for page 2: it's a header/ptrmap page or invalid.");
  EXPECT_EQ(pager->ptrmap_get(4).error().kind(), EngineError::Kind::Corrupt);  // beyond the database
  auto incremental = fresh_pager();
  incremental->header().vacuum_mode_largest_root_page = 1;
  incremental->header().incremental_vacuum_enabled = 1;
  EXPECT_EQ(incremental->auto_vacuum_mode(), AutoVacuumMode::Incremental);
  EXPECT_EQ(*incremental->create_btree(kCreateBTreeTable), 3u);  // the first page after the map page
  EXPECT_EQ(*incremental->create_btree(kCreateBTreeIndex), 4u);
  EXPECT_EQ(incremental->header().vacuum_mode_largest_root_page, 4u);
  EXPECT_EQ(*incremental->ptrmap_get(4), (PtrmapEntry{PtrmapType::RootPage, 0}));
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

// Allocation takes the free list's pages before it grows the database: the last leaf of the first trunk
// first, the trunk itself once its leaves are gone (the next trunk coming first then), and a page at the
// end only once the list is empty. The header's first trunk and count follow every step, in page 1 too.
TEST(Pager, AllocationTakesFreePagesBeforeGrowingTheDatabase) {
  auto pager = fresh_pager(512);
  for (int i = 0; i < 130; ++i) ASSERT_TRUE(pager->allocate_page().ok());  // pages 2 to 131
  // Trunk 2 takes leaves 3 to 128 (126 of them, (512 / 4) - 2); page 129 becomes the first trunk.
  for (std::uint64_t n = 2; n <= 129; ++n) ASSERT_TRUE(pager->free_page(nullptr, n).ok());
  ASSERT_EQ(pager->header().freelist_trunk_page, 129u);
  std::vector<std::uint64_t> order{129};
  for (std::uint64_t n = 128; n >= 3; --n) order.push_back(n);
  order.push_back(2);
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto page = pager->allocate_page();
    ASSERT_TRUE(page.ok()) << page.error().to_string();
    EXPECT_EQ((*page)->id, order[i]);
    EXPECT_TRUE((*page)->is_dirty());
    EXPECT_TRUE(pager->dirty_pages().count(order[i]));
    EXPECT_EQ(pager->header().freelist_pages, 128 - i - 1);
    EXPECT_EQ(pager->header().freelist_trunk_page, i + 1 < order.size() ? 2u : 0u) << i;
    EXPECT_EQ(pager->database_size(), 131u);
    auto p1 = *pager->read_page(1);
    EXPECT_EQ(get_u32(p1->contents->buffer->data() + 32), pager->header().freelist_trunk_page);
    EXPECT_EQ(get_u32(p1->contents->buffer->data() + 36), pager->header().freelist_pages);
    if (i == 1) EXPECT_EQ((*pager->read_page(2))->contents->read_u32(4), 125u);  // leaf 128 left trunk 2
  }
  EXPECT_EQ((*pager->allocate_page())->id, 132u);
  EXPECT_EQ(pager->database_size(), 132u);
}

// A free list that names a page no free page can be is damage: allocation reports it and hands nothing
// out, rather than overwrite page 1, a page beyond the file, the lock-byte page, a pointer-map page or
// an auto-vacuum file's root.
TEST(Pager, AllocationRefusesAFreeListNamingAPageThatCannotBeFree) {
  struct Case {
    const char* name;
    bool auto_vacuum;
    std::uint32_t leaf;  // the leaf written into trunk page 10 (0: none)
    std::uint32_t count;  // the header's free-page count
    const char* message;
  };
  const std::uint32_t lock = static_cast<std::uint32_t>(lock_byte_page(4096));
  const Case cases[] = {
      {"page 1", false, 1, 2, "free-list leaf page 1 is not a page of the database (12 pages)"},
      {"beyond the file", false, 13, 2, "free-list leaf page 13 is not a page of the database (12 pages)"},
      {"the lock-byte page", false, lock, 2, "free-list leaf page 262145 is the lock-byte page"},
      {"the trunk itself", false, 10, 2, "free-list trunk page 10 lists itself as a leaf"},
      {"a map page", true, 2, 2, "free-list leaf page 2 is a pointer-map page"},
      {"a root", true, 4, 2, "free-list leaf page 4 is among the root pages (the largest is 4)"},
      {"no count", false, 0, 0, "the free list begins at trunk page 10 but the header counts no free pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pager = fresh_pager();
    if (c.auto_vacuum) {
      pager->header().vacuum_mode_largest_root_page = 1;
      ASSERT_EQ(*pager->create_btree(kCreateBTreeTable), 3u);
      ASSERT_EQ(*pager->create_btree(kCreateBTreeTable), 4u);
    }
    while (pager->database_size() < 12) ASSERT_TRUE(pager->allocate_page().ok());
    ASSERT_TRUE(pager->free_page(nullptr, 10).ok());
    auto trunk = *pager->read_page(10);
    if (c.leaf != 0) {
      trunk->contents->write_u32(4, 1);
      trunk->contents->write_u32(8, c.leaf);
    }
    if (c.leaf == lock) pager->header().database_size = lock + 10;
    pager->header().freelist_pages = c.count;
    const std::uint32_t size = pager->database_size();
    auto page = pager->allocate_page();
    ASSERT_FALSE(page.ok()) << "handed out page " << (*page)->id;
    EXPECT_EQ(page.error().kind(), EngineError::Kind::Corrupt);
    EXPECT_EQ(page.error().message(), c.message);
    EXPECT_EQ(pager->database_size(), size);
  }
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
