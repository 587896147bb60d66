// The stamps of database files: the counters that other programs leave, and those set by hand, are never
// taken for stamps this build gives, and the stamps a checkpoint gives name each copy apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "sql/core/storage/wal/log_stamp.hpp"

namespace quorl::core {
namespace {

TEST(LogStamp, CountersOfOtherProgramsAreNotThisBuildsStamps) {
  // Counted up from 0 or 1 by a program that writes in rollback-journal mode; set by hand.
  for (std::uint32_t counter = 0; counter < 65536; ++counter) {
    ASSERT_FALSE(stamped_by_this_build(counter)) << counter;
  }
  for (const std::uint32_t by_hand : {0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0xFFFFFFFEu, 0x80000001u}) {
    EXPECT_FALSE(stamped_by_this_build(by_hand)) << by_hand;
  }
}

TEST(LogStamp, EveryCopyOfEveryGenerationHasAStampOfItsOwn) {
  std::set<std::uint32_t> seen;
  int stamps = 0;
  for (std::uint64_t salts : {0x1234567800000001ULL, 0x1234567800000002ULL, 0xFEDCBA9876543210ULL}) {
    for (std::uint64_t frame = 1; frame <= 100; ++frame) {
      for (const std::uint32_t stamp : {copying_stamp(salts, frame), copied_stamp(salts, frame)}) {
        EXPECT_TRUE(stamped_by_this_build(stamp));
        seen.insert(stamp);
        ++stamps;
      }
    }
  }
  for (std::uint64_t r = 0; r < 300; ++r) EXPECT_TRUE(stamped_by_this_build(new_file_stamp(r * 0x9E3779B97F4A7C15ULL)));
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(stamps));
}

}  // namespace
}  // namespace quorl::core
