// The header a read transaction works with is the one of the commit its snapshot ends at, also when
// every reader slot is held at an older commit and the snapshot cannot reach the last one.
#include <gtest/gtest.h>

#include "../io/named_memory_io.hpp"
#include "page_byte.hpp"
#include "sql/core/io/file_io.hpp"
#include "sql/core/storage/database.hpp"

namespace quorl::core {
namespace {

TEST(PagerSnapshotHeader, EachReaderSeesThePageCountOfItsOwnSnapshot) {
  auto io = std::make_shared<NamedMemoryIo>();
  auto db = *StorageDatabase::open_file(io, "slots.db", kOpenCreate);
  auto writer = db->connect();
  // Every commit adds a page (and so changes page 1); a reader starts after each and keeps its snapshot.
  // The log has five reader slots: the sixth reader finds them all held at older commits.
  std::vector<std::shared_ptr<Pager>> readers;
  std::vector<std::uint32_t> sizes;
  for (int i = 0; i < 6; ++i) {
    commit_byte(*writer, writer->database_size() + 1, static_cast<std::uint8_t>(10 + i));
    sizes.push_back(writer->database_size());
    readers.push_back(db->connect());
    ASSERT_EQ(*readers.back()->begin_read_tx(), LockOutcome::Ok);
  }
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(readers[i]->database_size(), sizes[i]);
    EXPECT_EQ(byte_of(*readers[i]->read_page(sizes[i])), 10 + i);
  }
  Pager& late = *readers[5];
  ASSERT_LT(late.wal().get_max_frame(), late.wal().last_commit().first);  // held at the fifth commit
  EXPECT_EQ(late.database_size(), sizes[4]);
  EXPECT_EQ(byte_of(*late.read_page(sizes[4])), 14);
  EXPECT_FALSE(late.read_page(sizes[5]).ok());
  // Once the slots are free again, a new snapshot reaches the last commit.
  for (auto& r : readers) r->wal().end_read_tx();
  ASSERT_EQ(*late.begin_read_tx(), LockOutcome::Ok);
  EXPECT_EQ(late.database_size(), sizes[5]);
  EXPECT_EQ(byte_of(*late.read_page(sizes[5])), 15);
}

}  // namespace
}  // namespace quorl::core
