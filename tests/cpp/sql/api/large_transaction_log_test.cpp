// A transaction that changes more pages than the page cache holds writes each page it changes into the
// log once, however often the page leaves the cache and comes back: a page this transaction already
// wrote is written over in place, and the checksums chain again before the commit frame. Rolling back to
// a savepoint still finds the pages as they were at the savepoint, and a crash copy of the files (what a
// reopen after a power cut reads) holds the commit whole.
#include <gtest/gtest.h>

#include <string>

#include "../io/named_memory_io.hpp"
#include "api_fixture.hpp"

namespace quorl {
namespace {

using testing::query_text;

// 4096 source rows, 1..4096, made by doubling.
void fill_source(Connection& c) {
  ASSERT_EQ(query_text(c, "CREATE TABLE src(a INTEGER PRIMARY KEY, b TEXT)"), "");
  ASSERT_EQ(query_text(c, "INSERT INTO src VALUES (1, 'row')"), "");
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(query_text(c, "INSERT INTO src SELECT a + (SELECT count(*) FROM src), b FROM src"), "");
  }
}

std::int64_t number(Connection& c, const std::string& sql) { return std::stoll(query_text(c, sql)); }

TEST(LargeTransactionLog, EachChangedPageIsWrittenOnce) {
  auto io = std::make_shared<core::NamedMemoryIo>();
  auto c = testing::connect(Database::open_file(io, "big.db"));
  fill_source(*c);
  ASSERT_EQ(query_text(*c, "CREATE TABLE dst(a INTEGER, k INTEGER, pad TEXT)"), "");
  ASSERT_EQ(query_text(*c, "CREATE INDEX dst_k ON dst(k)"), "");
  ASSERT_EQ(query_text(*c, "PRAGMA wal_checkpoint").substr(0, 2), "0|");
  ASSERT_EQ(query_text(*c, "PRAGMA cache_size = 20"), "");
  // The index takes the rows in random order: its pages leave the cache and come back again and again.
  ASSERT_EQ(query_text(*c, "INSERT INTO dst SELECT a, random(), hex(randomblob(40)) FROM src"), "");
  const std::int64_t pages = number(*c, "PRAGMA page_count");
  const auto frames = static_cast<std::int64_t>(c->pager()->wal().max_frame_in_wal());
  // The log started again with this transaction: at most one frame per page, and one more for the page
  // that carries the commit frame when it was written before.
  EXPECT_LE(frames, pages + 1);
  EXPECT_GT(c->pager()->spilled_pages(), static_cast<std::uint64_t>(pages));  // it did spill, often
  EXPECT_EQ(query_text(*c, "SELECT count(*), sum(a) FROM dst"), "4096|8390656");
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
  auto after_crash = testing::connect(Database::open_file(io->crash_copy(), "big.db"));
  EXPECT_EQ(query_text(*after_crash, "SELECT count(*), sum(a) FROM dst"), "4096|8390656");
  EXPECT_EQ(query_text(*after_crash, "PRAGMA integrity_check"), "ok");
}

TEST(LargeTransactionLog, RollingBackToASavepointFindsThePagesOfTheSavepoint) {
  auto io = std::make_shared<core::NamedMemoryIo>();
  auto c = testing::connect(Database::open_file(io, "sp.db"));
  fill_source(*c);
  ASSERT_EQ(query_text(*c, "CREATE TABLE dst(a INTEGER, k INTEGER, pad TEXT)"), "");
  ASSERT_EQ(query_text(*c, "CREATE INDEX dst_k ON dst(k)"), "");
  ASSERT_EQ(query_text(*c, "PRAGMA cache_size = 20"), "");
  const char* insert = "INSERT INTO dst SELECT a, random(), hex(randomblob(40)) FROM src WHERE a % 3 = ";
  ASSERT_EQ(query_text(*c, "BEGIN"), "");
  ASSERT_EQ(query_text(*c, std::string(insert) + "0"), "");
  ASSERT_EQ(query_text(*c, "SAVEPOINT s"), "");
  ASSERT_EQ(query_text(*c, std::string(insert) + "1"), "");
  ASSERT_EQ(query_text(*c, std::string(insert) + "1"), "");
  ASSERT_EQ(query_text(*c, "ROLLBACK TO s"), "");
  ASSERT_EQ(query_text(*c, std::string(insert) + "2"), "");
  ASSERT_EQ(query_text(*c, "COMMIT"), "");
  // Rows a % 3 = 0 (1365 of them) and a % 3 = 2 (1365), none of a % 3 = 1.
  const std::string want = "2730|0|" + std::to_string(number(*c, "SELECT sum(a) FROM src WHERE a % 3 != 1"));
  const char* check = "SELECT count(*), sum(a % 3 = 1), sum(a) FROM dst";
  EXPECT_EQ(query_text(*c, check), want);
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
  auto after_crash = testing::connect(Database::open_file(io->crash_copy(), "sp.db"));
  EXPECT_EQ(query_text(*after_crash, check), want);
  EXPECT_EQ(query_text(*after_crash, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace quorl
