/*
 * Exercises in-memory files at the level of 4096-byte blocks, then the page reader and the back
 * end built on them. A file starts empty, is cut from an image, or is laid over one whose bytes
 * show through until a block is written. Steps within a test build on the same file, so the order
 * of writes, truncations and reads matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "sql/core/io/memory.hpp"
#include "sql/core/storage/database_storage.hpp"

namespace quorl::core {
namespace {

// Byte i holds (i + 1) mod 256, wrapping after 255, so index 99 holds 100 and index 255 holds 0.
std::vector<std::uint8_t> iota_bytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::iota(v.begin(), v.end(), std::uint8_t{1});
  return v;
}

TEST(MemoryFile, ReadsShortAndPastTheEndLeaveTheRestOfTheBuffer) {
  auto f = MemoryFile::from_image(iota_bytes(100));
  // The filler value reveals bytes the read should not have touched.
  std::vector<std::uint8_t> buf(4096, 0xAA);
  EXPECT_EQ(*f->pread(0, buf), 100u);
  EXPECT_EQ(buf[99], 100);
  EXPECT_EQ(buf[100], 0xAA);
  std::vector<std::uint8_t> past(16, 0xBB);
  EXPECT_EQ(*f->pread(100, past), 0u);
  EXPECT_EQ(past[0], 0xBB);
}

TEST(MemoryFile, OverAnImageCopiesABlockOnlyWhenItIsWritten) {
  const std::vector<std::uint8_t> image = iota_bytes(3 * 4096 + 100);
  auto f = MemoryFile::over_image(image);
  EXPECT_EQ(*f->size(), image.size());
  EXPECT_EQ(f->block_count(), 0u);
  // The 50 spare bytes let the count show that the read stops at the file's end, not the buffer's.
  std::vector<std::uint8_t> all(image.size() + 50, 0xAA);
  EXPECT_EQ(*f->pread(0, all), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), all.begin()));
  // A write across two blocks copies just those two; the image itself is never touched.
  const std::vector<std::uint8_t> two(2, 0xEE);
  // Offset 4095 is the last byte of block 0, so the second byte lands at the start of block 1.
  ASSERT_TRUE(f->pwrite(4095, two).ok());
  EXPECT_TRUE(f->has_block(0) && f->has_block(1) && !f->has_block(2));
  EXPECT_EQ(image[4095], iota_bytes(4096)[4095]);
  EXPECT_EQ(*f->pread(0, all), image.size());
  EXPECT_EQ(all[4094], image[4094]);
  EXPECT_EQ(all[4095], 0xEE);
  EXPECT_EQ(all[4096], 0xEE);
  EXPECT_EQ(all[4097], image[4097]);
  EXPECT_EQ(all[3 * 4096 + 99], image[3 * 4096 + 99]);
  // Growing past the image reads zeros between its end and the new bytes.
  ASSERT_TRUE(f->pwrite(5 * 4096, two).ok());
  // The file now ends at 20482, so these eight bytes from 12388 lie inside it, though neither the
  // image nor a write supplies them.
  std::vector<std::uint8_t> gap(8, 0xAA);
  EXPECT_EQ(*f->pread(3 * 4096 + 100, gap), 8u);
  EXPECT_EQ(gap, std::vector<std::uint8_t>(8, 0));
  // Truncating inside the image drops the image past the kept block; the kept block keeps its bytes.
  ASSERT_TRUE(f->truncate(2 * 4096 + 10).ok());
  // The cut at 8202 falls in block 2, which was never copied. Writing at 12288 makes the file
  // longer again, so bytes of block 2 past the cut become readable and still show the image, not
  // zeros.
  ASSERT_TRUE(f->pwrite(3 * 4096, two).ok());
  std::vector<std::uint8_t> tail(4096 + 2, 0xAA);
  EXPECT_EQ(*f->pread(2 * 4096, tail), 4096u + 2);
  EXPECT_EQ(tail[9], image[2 * 4096 + 9]);
  EXPECT_EQ(tail[10], image[2 * 4096 + 10]);  // past the length, inside the kept block
  EXPECT_EQ(tail[4096], 0xEE);
  EXPECT_EQ(tail[4095], image[3 * 4096 - 1]);
}

TEST(MemoryFile, WritesCreateOnlyTouchedBlocksAndTruncateKeepsTheTail) {
  MemoryFile f;
  std::vector<std::uint8_t> ten(10, 7);
  // Bytes 8190 to 8199 put two in block 1 and eight in block 2; block 0 stays absent and reads as
  // zeros.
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

  // Offset 5000 lies in block 1, so that block is kept whole and block 2 is dropped.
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
  // Pages count from 1 and the buffer's length is the page size, so page 3 starts at 2 * 4096 =
  // 8192 and only 808 bytes of it exist.
  ASSERT_TRUE(db.read_page(3, page).ok());
  EXPECT_EQ(page[0], img[8192]);
  // The file ends inside page 3: the rest of the buffer is zero, not stale.
  EXPECT_EQ(page[9000 - 8192], 0);
  EXPECT_EQ(page[4095], 0);
  std::vector<std::uint8_t> odd(3000);
  EXPECT_EQ(db.read_page(1, odd).error().kind(), EngineError::Kind::NotADB);
  // Page 0 has no offset, since numbering starts at 1, and is refused before any read.
  EXPECT_EQ(db.read_page(0, page).error().kind(), EngineError::Kind::Corrupt);
}

TEST(MemoryIo, OpensIndependentFilesAndGivesRandomNumbers) {
  MemoryIo io;
  auto a = *io.open_file("x", 0, false);
  auto b = *io.open_file("x", 0, false);
  std::vector<std::uint8_t> one{1};
  ASSERT_TRUE(a->pwrite(0, one).ok());
  // The shared name does not link the two files: a write through one leaves the other empty.
  EXPECT_EQ(*b->size(), 0u);
  EXPECT_TRUE(io.generate_random_number().ok());
  EXPECT_GT(io.current_time().seconds, 1600000000);
}

}  // namespace
}  // namespace quorl::core
