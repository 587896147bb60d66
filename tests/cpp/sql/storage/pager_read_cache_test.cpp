// A connection's page cache across transactions: a read transaction keeps it while nothing was
// committed since the connection last read or committed, and drops it after any other commit,
// whether or not that commit wrote page 1. Starting one never disturbs another connection's write.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "page_byte.hpp"
#include "sql/core/storage/database.hpp"

namespace quorl::core {
namespace {

// Page `n` as a new read transaction of `pager` sees it.
PageRef look(Pager& pager, std::uint64_t n) {
  EXPECT_EQ(*pager.begin_read_tx(), LockOutcome::Ok);
  PageRef page = *pager.read_page(n);
  pager.wal().end_read_tx();
  return page;
}

TEST(PagerReadCache, KeptUntilAnotherConnectionCommits) {
  struct Case {
    const char* what;
    std::function<void(Pager&)> other;  // what the second connection does between two reads
    bool kept;
    std::uint8_t seen;
  };
  const Case cases[] = {
      {"reads", [](Pager& b) { (void)look(b, 2); }, true, 1},
      {"writes and rolls back",
       [](Pager& b) {
         change_byte(b, 2, 9);
         b.rollback_tx();
       },
       true, 1},
      {"writes more than its cache holds and has not committed",
       [](Pager& b) {
         change_byte(b, 2, 9);
         for (int i = 0; i < 12; ++i) ASSERT_TRUE(b.allocate_page().ok());
         ASSERT_GT(b.spilled_pages(), 0u);
       },
       true, 1},
      {"commits page 2 alone", [](Pager& b) { commit_byte(b, 2, 9, false); }, false, 9},
      {"commits page 2 and the header", [](Pager& b) { commit_byte(b, 2, 9, true); }, false, 9},
  };
  for (bool checkpointed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (checkpointed ? ", log checkpointed before" : ", log holds page 1"));
      auto db = *StorageDatabase::create_memory(512);
      auto a = db->connect();
      auto b = db->connect(4);
      ASSERT_EQ(*a->begin_read_tx(), LockOutcome::Ok);
      ASSERT_EQ(*a->begin_write_tx(), LockOutcome::Ok);
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(a->allocate_page().ok());
      ASSERT_TRUE(a->commit_tx().ok());
      commit_byte(*a, 2, 1, false);
      // A checkpoint that empties the log leaves no page 1 in it for the next commit to be seen by.
      if (checkpointed) {
        ASSERT_TRUE(a->wal_checkpoint(CheckpointMode::Truncate).ok());
        ASSERT_EQ(a->wal().max_frame_in_wal(), 0u);
      }
      PageRef first = look(*a, 2);
      ASSERT_EQ(byte_of(first), 1);
      EXPECT_EQ(look(*a, 2).get(), first.get());  // nothing happened in between: the same cached page
      c.other(*b);
      PageRef again = look(*a, 2);
      EXPECT_EQ(again == first, c.kept);
      EXPECT_EQ(byte_of(again), c.seen);
    }
  }
}

TEST(PagerReadCache, OwnCommitKeepsTheCachedPages) {
  auto db = *StorageDatabase::create_memory(512);
  auto a = db->connect();
  ASSERT_EQ(*a->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*a->begin_write_tx(), LockOutcome::Ok);
  PageRef written = *a->allocate_page();
  written->contents->as_span()[kTestByte] = 7;
  ASSERT_TRUE(a->commit_tx().ok());
  EXPECT_FALSE(written->is_dirty());
  EXPECT_EQ(look(*a, 2).get(), written.get());
  // Another connection reads what was committed, from the log.
  auto b = db->connect();
  PageRef seen = look(*b, 2);
  EXPECT_NE(seen, written);
  EXPECT_EQ(byte_of(seen), 7);
}

TEST(PagerReadCache, AReaderStartingDuringAWriteLeavesTheWritersHeaderAlone) {
  auto db = *StorageDatabase::create_memory(512);
  auto a = db->connect();
  ASSERT_EQ(*a->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*a->begin_write_tx(), LockOutcome::Ok);
  ASSERT_TRUE(a->allocate_page().ok());
  ASSERT_TRUE(a->commit_tx().ok());  // the log now holds page 1 with a database of 2 pages
  ASSERT_EQ(*a->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*a->begin_write_tx(), LockOutcome::Ok);
  EXPECT_EQ((*a->allocate_page())->id, 3u);
  auto c = db->connect();
  ASSERT_EQ(*c->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ((*a->allocate_page())->id, 4u);  // not page 3 a second time
  ASSERT_TRUE(a->commit_tx().ok());
  c->wal().end_read_tx();
  auto d = db->connect();
  ASSERT_EQ(*d->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(d->database_size(), 4u);
}

}  // namespace
}  // namespace quorl::core
