// The checksum of a page as a log generation found it is kept in the index beside the log, which outlives
// the processes (and the build) that wrote it: a build reads the records an earlier one left, so the
// checksum of given bytes never changes. Page 1's stamp and version-valid-for number, which checkpoints set,
// are left out of it; every other byte counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sql/core/storage/wal/pages_found.hpp"

namespace quorl::core {
namespace {

std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return b;
}

std::vector<std::uint8_t> with(std::vector<std::uint8_t> b, std::size_t from, std::size_t to, std::uint8_t v) {
  for (std::size_t i = from; i < to; ++i) b[i] = v;
  return b;
}

std::vector<std::uint8_t> flipped(std::vector<std::uint8_t> b, std::size_t at) {
  b[at] ^= 1;
  return b;
}

TEST(PagesFound, AChecksumIsTheOneEarlierBuildsRecorded) {
  struct Case {
    const char* name;
    std::uint64_t page;
    std::vector<std::uint8_t> bytes;
    std::uint32_t recorded;
  };
  const Case cases[] = {
      {"a page of 4096 bytes", 2, pattern(4096), 195729092u},
      {"page 1", 1, pattern(4096), 1320751099u},
      {"page 1, another stamp and version-valid-for number", 1, with(with(pattern(4096), 24, 28, 0xAB), 92, 96, 0xCD),
       1320751099u},
      {"page 1, the byte before the stamp", 1, flipped(pattern(4096), 23), 552595097u},
      {"page 1, the byte after the version-valid-for number", 1, flipped(pattern(4096), 96), 488506229u},
      {"a page of zeros", 7, std::vector<std::uint8_t>(512, 0), 1070741464u},
      {"a page of 65536 bytes", 3, pattern(65536), 2512848536u},
      {"13 bytes of page 1", 1, pattern(13), 2820515701u},
      {"100 bytes of page 1", 1, pattern(100), 906346365u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(page_found_checksum(c.page, c.bytes), c.recorded);
  }
}

}  // namespace
}  // namespace quorl::core
