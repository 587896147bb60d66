// Transactions that change more pages than the page cache holds: the pager spills dirty pages to the
// log as frames without a commit and reads them back from there; commit, rollback and savepoint
// rollback treat those frames like any frame of the open transaction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../io/named_memory_io.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/storage/btree/integrity.hpp"
#include "sql/core/storage/database.hpp"

namespace quorl::core {
namespace {

constexpr std::size_t kSmallCache = 16;
constexpr char kPath[] = "spill.db";
constexpr char kLogPath[] = "spill.db-wal";

std::vector<std::uint8_t> payload_for(std::int64_t rowid) {
  std::vector<std::uint8_t> p(200);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(rowid * 31 + i);
  return p;
}

// Rows with ids in [from, to), in order, each with payload_for(id).
std::vector<std::int64_t> ids(std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> out;
  for (std::int64_t i = from; i < to; ++i) out.push_back(i);
  return out;
}

struct SpillDb {
  std::shared_ptr<NamedMemoryIo> io = std::make_shared<NamedMemoryIo>();
  std::shared_ptr<StorageDatabase> db;

  SpillDb() { reopen(); }
  // Opens the database again from its file and log, as a new process would.
  void reopen() {
    db.reset();
    auto opened = StorageDatabase::open_file(io, kPath, kOpenCreate);
    ASSERT_TRUE(opened.ok()) << opened.error().to_string();
    db = *opened;
  }
  std::shared_ptr<Pager> writer(std::size_t cache = kSmallCache) {
    auto pager = db->connect(cache);
    EXPECT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
    EXPECT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
    return pager;
  }
};

void insert_rows(const std::shared_ptr<Pager>& pager, std::uint32_t root, const std::vector<std::int64_t>& rows) {
  BTreeCursor c(pager, root);
  for (std::int64_t id : rows) {
    auto p = payload_for(id);
    ASSERT_TRUE(c.insert(TableRowId{id, p}).ok()) << id;
  }
}

// The table's rowids after checking every payload and the tree's integrity.
std::vector<std::int64_t> read_rows(const std::shared_ptr<Pager>& pager, std::uint32_t root) {
  BTreeCursor c(pager, root);
  std::vector<std::int64_t> seen;
  for (auto on = c.rewind(); on.ok() && *on; on = c.next()) {
    const std::int64_t id = **c.rowid();
    const auto bytes = *c.payload();
    const auto expected = payload_for(id);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin(), expected.end())) << "row " << id;
    seen.push_back(id);
  }
  std::vector<IntegrityCheckError> findings;
  EXPECT_TRUE(integrity_check_tree(root, findings, *pager).ok());
  for (const auto& f : findings) ADD_FAILURE() << f.to_string();
  return seen;
}

// A committed table root holding `rows`, written through a pager with a cache large enough.
std::uint32_t committed_table(SpillDb& d, const std::vector<std::int64_t>& rows) {
  auto pager = d.writer(1000);
  const std::uint32_t root = *pager->create_btree(kCreateBTreeTable);
  insert_rows(pager, root, rows);
  EXPECT_TRUE(pager->commit_tx().ok());
  EXPECT_EQ(pager->spilled_pages(), 0u);
  return root;
}

std::vector<std::int64_t> concat(std::vector<std::int64_t> a, const std::vector<std::int64_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PagerSpill, ATransactionLargerThanTheCacheCommitsAndReadsBackAfterReopen) {
  SpillDb d;
  auto pager = d.writer();
  const std::uint32_t root = *pager->create_btree(kCreateBTreeTable);
  const auto rows = ids(1, 3001);  // about 170 pages of 4096 bytes through a cache of 16
  insert_rows(pager, root, rows);
  EXPECT_GT(pager->spilled_pages(), 100u);
  EXPECT_LE(pager->page_cache().len(), kSmallCache);
  // Within the transaction the spilled pages come back from the log.
  EXPECT_EQ(read_rows(pager, root), rows);
  // Readers never see frames without a commit.
  auto reader = d.db->connect();
  ASSERT_EQ(*reader->begin_read_tx(), LockOutcome::Ok);
  EXPECT_FALSE(reader->wal().find_frame(root)->has_value());
  reader->wal().end_read_tx();
  ASSERT_TRUE(pager->commit_tx().ok());
  pager.reset();
  reader.reset();

  d.reopen();
  auto fresh = d.db->connect(kSmallCache);
  ASSERT_EQ(*fresh->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(read_rows(fresh, root), rows);
}

TEST(PagerSpill, RollbackLeavesTheDatabaseFileAndTheLogAsBefore) {
  SpillDb d;
  const auto base = ids(1, 50);
  const std::uint32_t root = committed_table(d, base);
  const auto file_before = d.io->bytes(kPath);
  const auto log_before = d.io->bytes(kLogPath);

  auto pager = d.writer();
  const auto commit_before = pager->wal().last_commit();
  const auto end_before = pager->wal().max_frame();
  const std::uint32_t size_before = pager->database_size();
  insert_rows(pager, root, ids(1000, 4000));
  ASSERT_GT(pager->spilled_pages(), 100u);
  pager->rollback_tx();

  EXPECT_EQ(d.io->bytes(kPath), file_before);
  const auto log_after = d.io->bytes(kLogPath);
  ASSERT_GE(log_after.size(), log_before.size());
  EXPECT_TRUE(std::equal(log_before.begin(), log_before.end(), log_after.begin()));
  EXPECT_EQ(pager->wal().last_commit(), commit_before);
  EXPECT_EQ(pager->wal().max_frame(), end_before);
  EXPECT_EQ(pager->database_size(), size_before);
  ASSERT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(read_rows(pager, root), base);

  // The abandoned frames still lie in the log file beyond its end; a later, shorter transaction
  // overwrites their start, and the replay must stop where its own frames end.
  ASSERT_EQ(*pager->begin_write_tx(), LockOutcome::Ok);
  insert_rows(pager, root, ids(100, 103));
  ASSERT_TRUE(pager->commit_tx().ok());
  pager.reset();
  d.reopen();
  auto fresh = d.db->connect();
  ASSERT_EQ(*fresh->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(read_rows(fresh, root), concat(base, ids(100, 103)));
}

TEST(PagerSpill, SavepointRollbackDropsFramesSpilledAfterIt) {
  SpillDb d;
  const std::uint32_t root = committed_table(d, ids(1, 20));
  auto pager = d.writer();
  insert_rows(pager, root, ids(20, 200));
  const std::uint64_t spilled_before = pager->spilled_pages();
  ASSERT_TRUE(pager->begin_savepoint("s", false).ok());
  insert_rows(pager, root, ids(1000, 4000));
  ASSERT_GT(pager->spilled_pages(), spilled_before + 100);
  ASSERT_TRUE(pager->rollback_to_savepoint("s").ok());
  EXPECT_EQ(read_rows(pager, root), ids(1, 200));
  insert_rows(pager, root, ids(5000, 5040));
  ASSERT_TRUE(pager->commit_tx().ok());
  pager.reset();

  d.reopen();
  auto fresh = d.db->connect();
  ASSERT_EQ(*fresh->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(read_rows(fresh, root), concat(ids(1, 200), ids(5000, 5040)));
}

TEST(PagerSpill, PagesHeldOutsideTheCacheAreNeverEvicted) {
  SpillDb d;
  const std::uint32_t root = committed_table(d, ids(1, 10));
  auto pager = d.writer(10);
  // A clean page, as a cursor holds the pages of its path, and new pages a balance holds while it
  // fills them: together more than the cache holds.
  PageRef clean = *pager->read_page(root);
  std::vector<PageRef> held;
  for (int i = 0; i < 30; ++i) {
    auto page = pager->allocate_page();
    ASSERT_TRUE(page.ok()) << i << ": " << page.error().to_string();
    std::memset((*page)->contents->buffer->data(), i + 1, (*page)->contents->size());
    held.push_back(*page);
  }
  // The holders still read their bytes, and the cache still serves the same pages under their numbers:
  // a copy read again would miss the holders' changes.
  ASSERT_TRUE(clean->is_loaded() && clean->contents);
  EXPECT_EQ(*pager->read_page(root), clean);
  for (const PageRef& page : held) {
    ASSERT_TRUE(page->is_loaded() && page->contents) << page->id;
    EXPECT_EQ(*pager->read_page(page->id), page);
  }
  EXPECT_GT(pager->page_cache().len(), 10u);
  const std::uint32_t first_new = static_cast<std::uint32_t>(held.front()->id);
  // Let go, they can be written to the log and evicted: the cache shrinks back to its size.
  held.clear();
  clean.reset();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(pager->allocate_page().ok()) << i;
  EXPECT_LE(pager->page_cache().len(), 10u);
  ASSERT_TRUE(pager->commit_tx().ok());
  pager.reset();

  d.reopen();
  auto fresh = d.db->connect(10);
  ASSERT_EQ(*fresh->begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(read_rows(fresh, root), ids(1, 10));
  for (std::uint32_t i = 0; i < 30; ++i) {
    auto page = fresh->read_page(first_new + i);
    ASSERT_TRUE(page.ok()) << page.error().to_string();
    EXPECT_EQ((*page)->contents->buffer->data()[7], static_cast<std::uint8_t>(i + 1)) << first_new + i;
  }
}

TEST(PagerSpill, AValueLongerThanTheCacheKeepsTheCacheToItsSizeWrittenAndDeleted) {
  SpillDb d;
  const std::uint32_t root = committed_table(d, ids(1, 5));
  auto pager = d.writer();
  // 400 pages of 4096 bytes, each carrying 4092 bytes of the value after its link, through a cache
  // of 16: all but the page still being linked can be written to the log and evicted as the chain
  // grows, so the cache keeps its size.
  std::vector<std::uint8_t> value(400 * 4092);
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<std::uint8_t>(i * 7 + i / 4092);
  {
    BTreeCursor c(pager, root);
    ASSERT_TRUE(c.insert(TableRowId{100, value}).ok());
  }
  EXPECT_GE(pager->spilled_pages(), 400u - kSmallCache);
  EXPECT_LE(pager->page_cache().len(), kSmallCache);
  auto value_of_row_100 = [&](const std::shared_ptr<Pager>& p) {
    BTreeCursor c(p, root);
    for (auto on = c.rewind(); on.ok() && *on; on = c.next()) {
      if (**c.rowid() != 100) continue;
      auto bytes = *c.payload();
      return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    ADD_FAILURE() << "row 100 is missing";
    return std::vector<std::uint8_t>{};
  };
  EXPECT_TRUE(value_of_row_100(pager) == value);
  ASSERT_TRUE(pager->commit_tx().ok());
  pager.reset();

  d.reopen();
  auto fresh = d.writer();
  EXPECT_TRUE(value_of_row_100(fresh) == value);
  // Deleting the row frees the 400 pages of its chain the same way, reading each through the cache.
  const std::uint32_t free_before = fresh->header().freelist_pages;
  {
    BTreeCursor c(fresh, root);
    ASSERT_TRUE(*c.seek(std::int64_t{100}, SeekOperator::GE, true));
    ASSERT_TRUE(c.delete_current().ok());
  }
  EXPECT_EQ(fresh->header().freelist_pages, free_before + 400);
  EXPECT_LE(fresh->page_cache().len(), kSmallCache);
  EXPECT_EQ(read_rows(fresh, root), ids(1, 5));
  ASSERT_TRUE(fresh->commit_tx().ok());
}

}  // namespace
}  // namespace quorl::core
