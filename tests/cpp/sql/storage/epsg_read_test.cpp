/*
 * Runs the storage read path over the EPSG image: open it, connect a pager, begin a read
 * transaction, then walk trees or move cursors. The tests compare independent views of the same
 * data, such as entry counts against counted totals, index entries against table rows, and a
 * copied table against its source. Cursors take their root pages from the schema rows, so the
 * schema is read before any of them is opened.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "epsg_fixture.hpp"
#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/storage/btree/integrity.hpp"
#include "sql/core/storage/database.hpp"
#include "walk_database.hpp"

namespace quorl::core {
namespace {

// The assertion returns from the enclosing function when it fails, so this must stand directly in
// a test body, ahead of any use of the image.
#define REQUIRE_EPSG() ASSERT_FALSE(testing::epsg_image().empty()) << "data/epsg/epsg.sqlite is missing"

TEST(EpsgFixture, EveryTreeWalksDecodesCountsAndChecksClean) {
  REQUIRE_EPSG();
  auto db = StorageDatabase::open_from_image(testing::epsg_image());
  ASSERT_TRUE(db.ok()) << db.error().to_string();
  auto pager = (*db)->connect();
  ASSERT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  auto walk = testing::walk_database(pager);
  ASSERT_TRUE(walk.ok()) << walk.error().to_string();
  // The walk can succeed and still report findings, so both are checked.
  EXPECT_EQ(walk->findings, std::vector<std::string>{});
  std::map<std::string, std::uint64_t> table_rows;
  std::size_t tables = 0, indexes = 0;
  for (const auto& t : walk->trees) {
    EXPECT_EQ(t.entries, t.counted) << t.entry.name;
    if (t.entry.type == "table") {
      ++tables;
      // Row counts are gathered for all tables first, because the index check below needs them
      // whatever order the schema lists its entries in.
      table_rows[t.entry.name] = t.entries;
    }
    if (t.entry.type == "index") ++indexes;
  }
  EXPECT_GT(tables, 10u);
  EXPECT_GT(indexes, 0u);
  // A full (not partial) index holds one entry per row of its table.
  for (const auto& t : walk->trees) {
    // Partial indexes are recognised by the literal text " WHERE " in their SQL. An index whose
    // table was not counted is compared with 0, since the map lookup creates a zero entry.
    if (t.entry.type != "index" || t.entry.sql.find(" WHERE ") != std::string::npos) continue;
    EXPECT_EQ(t.entries, table_rows[t.entry.tbl_name]) << t.entry.name;
  }
}

TEST(EpsgFixture, IndexEntriesPointAtTableRowsAndSeekFindsThem) {
  REQUIRE_EPSG();
  auto db = *StorageDatabase::open_from_image(testing::epsg_image());
  auto pager = db->connect();
  ASSERT_EQ(*pager->begin_read_tx(), LockOutcome::Ok);
  auto schema = *testing::read_schema(pager);
  std::map<std::string, std::int64_t> roots;
  for (auto& e : schema) {
    if (e.type == "table") roots[e.name] = e.rootpage;
  }
  std::size_t checked = 0;
  for (auto& e : schema) {
    // Entries with no usable root page, or whose table has no recorded root, are skipped before
    // the cast to an unsigned page number.
    if (e.type != "index" || e.rootpage <= 0 || !roots.count(e.tbl_name)) continue;
    BTreeCursor idx(pager, static_cast<std::uint32_t>(e.rootpage), IndexKeyInfo{{}, 0, true});
    BTreeCursor table(pager, static_cast<std::uint32_t>(roots[e.tbl_name]));
    int n = 0;
    // At most 25 entries are taken from the front of an index, which keeps the test short on large
    // ones.
    for (bool on = *idx.rewind(); on && n < 25; on = *idx.next(), ++n) {
      auto rowid = **idx.rowid();
      // The seek asks for GE but must report a hit, so a row merely after the wanted rowid does
      // not pass.
      ASSERT_TRUE(*table.seek(rowid, SeekOperator::GE, true)) << e.name << " " << rowid;
      // Seeking the index by its own full key lands on the same entry.
      ImmutableRecord copy = **idx.record();
      BTreeCursor again(pager, static_cast<std::uint32_t>(e.rootpage), IndexKeyInfo{{}, 0, true});
      ASSERT_TRUE(*again.seek(copy.values(), SeekOperator::GE, true)) << e.name;
      EXPECT_EQ(**again.rowid(), rowid);
      ++checked;
    }
  }
  // With 25 entries at most per index, passing 100 takes at least five indexes, so a loop that
  // skipped nearly everything fails.
  EXPECT_GT(checked, 100u);
}

TEST(EpsgFixture, CopyOfTheLargestTableReadsBackIdentically) {
  REQUIRE_EPSG();
  auto src_db = *StorageDatabase::open_from_image(testing::epsg_image());
  auto src = src_db->connect();
  ASSERT_EQ(*src->begin_read_tx(), LockOutcome::Ok);
  auto walk = *testing::walk_database(src);
  // Trees other than tables count as 0 here, so a big index cannot be chosen over a table that has
  // rows.
  auto largest = *std::max_element(walk.trees.begin(), walk.trees.end(), [](auto& a, auto& b) {
    return (a.entry.type == "table" ? a.entries : 0) < (b.entry.type == "table" ? b.entries : 0);
  });
  auto dst_db = *StorageDatabase::create_memory();
  auto dst = dst_db->connect(50000);
  ASSERT_EQ(*dst->begin_read_tx(), LockOutcome::Ok);
  ASSERT_EQ(*dst->begin_write_tx(), LockOutcome::Ok);
  const std::uint32_t root = *dst->create_btree(kCreateBTreeTable);
  BTreeCursor from(src, static_cast<std::uint32_t>(largest.entry.rootpage));
  BTreeCursor to(dst, root);
  for (bool on = *from.rewind(); on; on = *from.next()) {
    auto bytes = *from.payload();
    // The payload goes into a vector of its own before the insert into the other database.
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    ASSERT_TRUE(to.insert(TableRowId{**from.rowid(), copy}).ok());
  }
  ASSERT_TRUE(dst->commit_tx().ok());
  ASSERT_EQ(*dst->begin_read_tx(), LockOutcome::Ok);
  std::vector<IntegrityCheckError> findings;
  ASSERT_TRUE(integrity_check_tree(root, findings, *dst).ok());
  EXPECT_TRUE(findings.empty());
  BTreeCursor a(src, static_cast<std::uint32_t>(largest.entry.rootpage));
  BTreeCursor b(dst, root);
  std::uint64_t rows = 0;
  bool on_a = *a.rewind(), on_b = *b.rewind();
  // The loop ends when either side runs out. The check after it that both flags agree then catches
  // a copy that is shorter or longer than its source.
  for (; on_a && on_b; on_a = *a.next(), on_b = *b.next(), ++rows) {
    ASSERT_EQ(**a.rowid(), **b.rowid());
    auto x = *a.payload();
    std::vector<std::uint8_t> xs(x.begin(), x.end());
    auto y = *b.payload();
    // The four-iterator form compares lengths as well, so a truncated payload fails.
    ASSERT_TRUE(std::equal(xs.begin(), xs.end(), y.begin(), y.end()));
  }
  EXPECT_EQ(on_a, on_b);
  EXPECT_EQ(rows, largest.entries);
}

}  // namespace
}  // namespace quorl::core
