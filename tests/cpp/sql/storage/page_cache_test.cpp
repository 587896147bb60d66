#include <gtest/gtest.h>

#include "sql/core/storage/page_cache.hpp"

namespace quorl::core {
namespace {

using Kind = PageCacheError::Kind;

PageRef loaded_page(std::uint64_t id, BufferPool& pool) { return allocate_page_buffer(id, pool, 0); }

TEST(PageCache, DuplicateKeysAreRefusedAndMoveToTheHead) {
  auto pool = BufferPool::create(512);
  PageCache cache(4);
  auto p1 = loaded_page(1, *pool);
  ASSERT_TRUE(cache.insert({1}, p1).ok());
  ASSERT_TRUE(cache.insert({2}, loaded_page(2, *pool)).ok());
  EXPECT_EQ(cache.insert({1}, p1).error().kind, Kind::KeyExists);
  EXPECT_EQ(cache.insert({1}, loaded_page(1, *pool)).error().kind, Kind::KeyExistsContentMismatch);
  EXPECT_EQ(cache.keys_in_recency_order(), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(cache.len(), 2u);
}

TEST(PageCache, EvictionSkipsDirtyLockedAndHeldPages) {
  auto pool = BufferPool::create(512);
  PageCache cache(3);
  auto dirty = loaded_page(1, *pool);
  dirty->set_dirty();
  auto locked = loaded_page(2, *pool);
  locked->set_locked();
  auto clean = loaded_page(3, *pool);
  for (auto& p : {dirty, locked, clean}) ASSERT_TRUE(cache.insert({p->id}, p).ok());
  // A clean page someone holds stays, bytes and all: its holder may be reading them.
  EXPECT_EQ(cache.insert({4}, loaded_page(4, *pool)).error().kind, Kind::Full);
  EXPECT_TRUE(clean->is_loaded());
  EXPECT_TRUE(clean->contents.has_value());
  // ... and grows the cache for a page that must come in.
  cache.insert_over_capacity({4}, loaded_page(4, *pool));
  EXPECT_EQ(cache.len(), 4u);
  EXPECT_TRUE(cache.contains(3));
  // Let go, it goes with the page over the size, and the cache is back at its size.
  clean.reset();
  ASSERT_TRUE(cache.insert({5}, loaded_page(5, *pool)).ok());
  EXPECT_FALSE(cache.contains(3));
  EXPECT_FALSE(cache.contains(4));
  EXPECT_EQ(cache.len(), 3u);
  EXPECT_TRUE(cache.contains(1));
  EXPECT_TRUE(cache.contains(2));
}

TEST(PageCache, FullOfDirtyPagesRefusesInsertAndClear) {
  auto pool = BufferPool::create(512);
  PageCache cache(2);
  for (std::uint64_t i = 1; i <= 2; ++i) {
    auto p = loaded_page(i, *pool);
    p->set_dirty();
    ASSERT_TRUE(cache.insert({i}, p).ok());
  }
  EXPECT_EQ(cache.insert({3}, loaded_page(3, *pool)).error().kind, Kind::Full);
  EXPECT_EQ(cache.len(), 2u);
  EXPECT_EQ(cache.clear().error().kind, Kind::Dirty);
  EXPECT_EQ(cache.remove({1}).error().kind, Kind::Dirty);
  cache.unset_dirty_all_pages();
  EXPECT_TRUE(cache.clear().ok());
  EXPECT_EQ(cache.len(), 0u);
}

TEST(PageCache, ResizeEvictsFromTheTail) {
  auto pool = BufferPool::create(512);
  PageCache cache(5);
  for (std::uint64_t i = 1; i <= 5; ++i) ASSERT_TRUE(cache.insert({i}, loaded_page(i, *pool)).ok());
  EXPECT_FALSE(cache.resize(2));
  EXPECT_EQ(cache.keys_in_recency_order(), (std::vector<std::uint64_t>{5, 4}));
  auto d = *cache.get({4});
  d->set_dirty();
  auto e = *cache.get({5});
  e->set_dirty();
  EXPECT_TRUE(cache.resize(1));  // dirty pages keep the cache above its capacity
  EXPECT_EQ(cache.len(), 2u);
}

TEST(BufferPool, RecyclesReturnedBytes) {
  auto pool = BufferPool::create(512);
  {
    auto b = pool->get();
    b->data()[0] = 9;
  }
  EXPECT_EQ(pool->free_count(), 1u);
  EXPECT_EQ(pool->get()->data()[0], 9);  // a recycled buffer is not cleared
}

}  // namespace
}  // namespace quorl::core
