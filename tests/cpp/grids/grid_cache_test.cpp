// The process's grid cache: a file read once serves the builds after it; a file replaced on disk, in place
// or by another file under its name, is read again; a file too fresh to trust its stamp is not kept; and
// what the cache keeps stays within its bounds however many files pass through it.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid_file_builders.hpp"
#include "grid_file_dir.hpp"
#include "grids/grid_cache.hpp"

namespace meridra::grids {
namespace {

using test::Bytes;

Bytes constant_gtx(float value, int rows = 3, int cols = 3) {
  return test::gtx_file(0, 0, 1, 1, rows, cols, std::vector<float>(static_cast<std::size_t>(rows * cols), value));
}

std::shared_ptr<const CachedGrid> read(const std::string& path, const std::string& name = "g.gtx") {
  auto file = FileSource::open(path, std::uint64_t{1} << 31);
  EXPECT_NE(file, nullptr);
  return read_grid_file(file, name, GridReading::Heights);
}

double value_at_centre(const CachedGrid& g) {
  EXPECT_TRUE(g.sets.ok());
  auto v = g.sets->front().sample(1, 1);
  EXPECT_TRUE(v.has_value());
  return v ? v->front() : -1;
}

TEST(GridCache, AFileReadOnceServesTheReadsAfterIt) {
  test::GridFileDir dir;
  const std::string path = dir.write("g.gtx", constant_gtx(30));
  const std::uint64_t reads = grid_cache_stats().reads;
  auto first = read(path);
  auto second = read(path);
  EXPECT_EQ(grid_cache_stats().reads, reads + 1);
  EXPECT_EQ(first, second);
  EXPECT_EQ(value_at_centre(*second), 30);
  // Another name for the file is another entry: its messages name the file as it was asked for.
  read(path, dir.path("g.gtx"));
  EXPECT_EQ(grid_cache_stats().reads, reads + 2);
}

TEST(GridCache, AFileReplacedOnDiskIsReadAgain) {
  test::GridFileDir dir;
  const std::string path = dir.write("g.gtx", constant_gtx(30), 7200);
  EXPECT_EQ(value_at_centre(*read(path)), 30);
  // The same path and size, new values, written in place (the same inode) an hour later.
  dir.write("g.gtx", constant_gtx(31), 3600);
  EXPECT_EQ(value_at_centre(*read(path)), 31);
  // Another file renamed over it, with the same size and modification time as the one it replaces.
  const std::string other = dir.write("h.gtx", constant_gtx(32), 3600);
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  EXPECT_EQ(value_at_centre(*read(path)), 32);
  // A larger grid in place, with the old modification time.
  dir.write("g.gtx", constant_gtx(33, 4, 4), 3600);
  EXPECT_EQ(value_at_centre(*read(path)), 33);
}

// A file written a moment ago may be written again within the same tick of its modification time, so it
// is read each time until it has settled.
// A copy that keeps times (cp -p, tar, rsync --inplace) writes new values over the same inode, with the
// same size and the very modification time the old content had: only the status change time, which the
// system sets at the write, tells the two apart.
TEST(GridCache, AFileRewrittenInPlaceWithItsOldTimesIsReadAgain) {
  test::GridFileDir dir;
  const std::string path = dir.write("g.gtx", constant_gtx(30), 0);
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - 7200;
  times[0].tv_nsec = times[1].tv_nsec = 123456789;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(value_at_centre(*read(path)), 30);
  struct timespec pause = {0, 20000000};  // the status change times of the two writes apart
  ::nanosleep(&pause, nullptr);
  dir.write("g.gtx", constant_gtx(31), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(value_at_centre(*read(path)), 31);
}

TEST(GridCache, AFreshFileIsNotKept) {
  test::GridFileDir dir;
  const std::string path = dir.write("g.gtx", constant_gtx(30), 0);
  const std::uint64_t reads = grid_cache_stats().reads;
  read(path);
  read(path);
  EXPECT_EQ(grid_cache_stats().reads, reads + 2);
}

TEST(GridCache, WhatIsKeptStaysBoundedOverManyBuilds) {
  test::GridFileDir dir;
  // Many files, each read and sampled, and one file replaced many times.
  for (int i = 0; i < 3 * static_cast<int>(kMaxCachedFiles); ++i) {
    const std::string name = "g" + std::to_string(i) + ".gtx";
    EXPECT_EQ(value_at_centre(*read(dir.write(name, constant_gtx(static_cast<float>(i))), name)), i);
    const GridCacheStats s = grid_cache_stats();
    EXPECT_LE(s.files, kMaxCachedFiles);
    EXPECT_LE(s.bytes, kMaxCachedBytes);
  }
  for (int i = 0; i < 50; ++i) {
    // Ages ten seconds apart: the clock may tick between two writes, and one second apart two
    // replacements could then carry the same modification time (the same size and inode too).
    const std::string path = dir.write("r.gtx", constant_gtx(static_cast<float>(i)), 3600 + 10 * i);
    EXPECT_EQ(value_at_centre(*read(path, "r.gtx")), i);
  }
  const GridCacheStats s = grid_cache_stats();
  EXPECT_LE(s.files, kMaxCachedFiles);
  // The values held are those of the sampled blocks of the files kept: 9 nodes of 4 bytes each.
  EXPECT_GT(s.bytes, 0u);
  EXPECT_LE(s.bytes, kMaxCachedFiles * 9 * 4);
}

}  // namespace
}  // namespace meridra::grids
