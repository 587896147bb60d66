/*
 * Exercises an in-memory file at block level, then the page reader built over it, then the back
 * end that hands such files out. Images with a known byte at every offset, and buffers prefilled
 * with a marker, show which bytes a read touched. The raw file reports a short count, while the
 * page reader zero-fills.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "sql/core/io/memory.hpp"
#include "sql/core/storage/database_storage.hpp"

namespace quorl::core {
namespace {

// Byte i holds (i + 1) mod 256, so byte 99 is 100 and a read from a wrong offset usually shows.
std::vector<std::uint8_t> iota_bytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::iota(v.begin(), v.end(), std::uint8_t{1});
  return v;
}

TEST(MemoryFile, ReadsShortAndPastTheEndLeaveTheRestOfTheBuffer) {
  auto f = MemoryFile::from_image(iota_bytes(100));
  std::vector<std::uint8_t> buf(4096, 0xAA);
  EXPECT_EQ(*f->pread(0, buf), 100u);
  EXPECT_EQ(buf[99], 100);
  EXPECT_EQ(buf[100], 0xAA);
  std::vector<std::uint8_t> past(16, 0xBB);
  EXPECT_EQ(*f->pread(100, past), 0u);
  EXPECT_EQ(past[0], 0xBB);
}

TEST(MemoryFile, WritesCreateOnlyTouchedBlocksAndTruncateKeepsTheTail) {
  MemoryFile f;
  std::vector<std::uint8_t> ten(10, 7);
  // The write covers 8190 to 8199 and so straddles 8192, the start of block 2; block 0 stays
  // absent and reads as zeros.
  ASSERT_TRUE(f.pwrite(8190, ten).ok());
  EXPECT_EQ(*f.size(), 8200u);
  EXPECT_FALSE(f.has_block(0));
  EXPECT_TRUE(f.has_block(1));
  EXPECT_TRUE(f.has_block(2));
  std::vector<std::uint8_t> all(8200, 0xCC);
  EXPECT_EQ(*f.pread(0, all), 8200u);
  EXPECT_EQ(all[8189], 0);
  EXPECT_EQ(all[8190], 7);
  EXPECT_EQ(all[8199], 7);

  ASSERT_TRUE(f.truncate(5000).ok());
  EXPECT_EQ(*f.size(), 5000u);
  EXPECT_TRUE(f.has_block(1));
  EXPECT_FALSE(f.has_block(2));
}

TEST(MemoryFile, FromImageCutsIntoBlocks) {
  auto f = MemoryFile::from_image(iota_bytes(10000));
  EXPECT_EQ(*f->size(), 10000u);
  EXPECT_EQ(f->block_count(), 3u);
  EXPECT_EQ(MemoryFile::from_image({})->block_count(), 0u);
}

TEST(DatabaseFile, PageOffsetsSizesAndZeroFill) {
  auto img = iota_bytes(9000);
  DatabaseFile db(MemoryFile::from_image(img));
  std::vector<std::uint8_t> page(4096, 0xEE);
  // Pages count from 1: page 3 starts at (3 - 1) * 4096 = 8192, leaving 808 bytes of the 9000-byte
  // image.
  ASSERT_TRUE(db.read_page(3, page).ok());
  EXPECT_EQ(page[0], img[8192]);
  // The file ends inside page 3: the rest of the buffer is zero, not stale.
  EXPECT_EQ(page[9000 - 8192], 0);
  EXPECT_EQ(page[4095], 0);
  std::vector<std::uint8_t> odd(3000);
  EXPECT_EQ(db.read_page(1, odd).error().kind(), EngineError::Kind::NotADB);
  EXPECT_EQ(db.read_page(0, page).error().kind(), EngineError::Kind::Corrupt);
}

TEST(MemoryIo, OpensIndependentFilesAndGivesRandomNumbers) {
  MemoryIo io;
  auto a = *io.open_file("x", 0, false);
  auto b = *io.open_file("x", 0, false);
  std::vector<std::uint8_t> one{1};
  ASSERT_TRUE(a->pwrite(0, one).ok());
  // Both opens used the name "x", yet the write to one file leaves the other empty.
  EXPECT_EQ(*b->size(), 0u);
  EXPECT_TRUE(io.generate_random_number().ok());
  EXPECT_GT(io.current_time().seconds, 1600000000);
}

}  // namespace
}  // namespace quorl::core
