/*
 * Exercises the multi-version row store, first alone and then beneath a B-tree cursor. The first
 * test follows two transactions that write the same row id and checks how a commit turns a
 * version's begin from a transaction id into a timestamp. The second fills three neighbouring
 * tables and reads one of them back, by a scan and through the cursor.
 */
#include <gtest/gtest.h>

#include "sql/core/mvcc/mvcc_store.hpp"
#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/storage/database.hpp"

namespace quorl::core {
namespace {

Row row(std::uint64_t table, std::int64_t id) { return Row{RowID{table, id}, {1, 2, 3}}; }

TEST(MvccStore, TransactionsTimestampsAndCommit) {
  MvccStore store;
  EXPECT_EQ(store.begin_tx(), 1u);
  EXPECT_EQ(store.begin_tx(), 2u);
  EXPECT_TRUE(store.insert(1, row(7, 5)).ok());
  EXPECT_TRUE(store.insert(2, row(7, 5)).ok());
  auto err = store.insert(99, row(7, 1));
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.error().debug_string(), "NoSuchTransactionID(99)");
  // Versions sort by the begin timestamp of their transactions: 0 (tx 1) before 1 (tx 2).
  auto v = store.versions(RowID{7, 5});
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(std::get<TxID>(v[0].begin).value, 1u);
  EXPECT_TRUE(store.commit_tx(1).ok());
  EXPECT_EQ(store.commit_tx(1).error().kind, MvccError::Kind::TxTerminated);
  v = store.versions(RowID{7, 5});
  EXPECT_EQ(std::get<Timestamp>(v[0].begin).value, 2u);  // the commit's clock value
  EXPECT_FALSE(v[0].end.has_value());
  // A finished transaction gives a different error by operation: a second commit reports
  // TxTerminated, an insert NoSuchTransactionID.
  EXPECT_EQ(store.insert(1, row(7, 6)).error().kind, MvccError::Kind::NoSuchTransactionID);
}

TEST(MvccStore, ScansOneTableInRowIdOrderAndFeedsCursors) {
  auto store = std::make_shared<MvccStore>();
  auto tx = store->begin_tx();
  for (std::int64_t id : {3, -1, 1, 2}) ASSERT_TRUE(store->insert(tx, row(7, id)).ok());
  ASSERT_TRUE(store->insert(tx, row(6, 1)).ok());
  ASSERT_TRUE(store->insert(tx, row(8, 1)).ok());
  auto ids = store->scan_row_ids_for_table(7);
  // Four ids went into table 7, but the scan leaves out -1; tables 6 and 8 show that it stops at
  // both table bounds.
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0].row_id, 1);
  EXPECT_EQ(ids[2].row_id, 3);

  auto db = *StorageDatabase::create_memory();
  auto mv = std::make_shared<MvccCursor>(store, tx, 7);
  BTreeCursor c(db->connect(), 2, std::nullopt, {}, mv);
  std::vector<std::int64_t> seen;
  for (bool on = *c.rewind(); on; on = *c.next()) seen.push_back(**c.rowid());
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
  std::vector<std::uint8_t> payload{9};
  ASSERT_TRUE(c.insert(TableRowId{10, payload}).ok());
  // An insert through the cursor lands in the store, under the table id given to the MvccCursor.
  EXPECT_EQ(store->versions(RowID{7, 10}).size(), 1u);
}

}  // namespace
}  // namespace quorl::core
