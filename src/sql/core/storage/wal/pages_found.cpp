#include "sql/core/storage/wal/pages_found.hpp"

#include <algorithm>

#include "sql/core/storage/wal/log_stamp.hpp"

namespace quorl::core {

std::uint32_t page_found_checksum(std::uint64_t page, std::span<const std::uint8_t> bytes) {
  // A 64-bit multiply-xorshift over the page's words, seeded by its number.
  auto stamped = [page](std::size_t at) {
    return page == 1 && ((at >= kStampOffset && at < kStampOffset + 4) ||
                         (at >= kVersionValidForOffset && at < kVersionValidForOffset + 4));
  };
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ (page * 0xC2B2AE3D27D4EB4FULL);
  for (std::size_t at = 0; at < bytes.size(); at += 8) {
    std::uint64_t word = 0;
    const std::size_t n = std::min<std::size_t>(8, bytes.size() - at);
    for (std::size_t i = 0; i < n; ++i) {
      if (!stamped(at + i)) word |= std::uint64_t{bytes[at + i]} << (8 * i);
    }
    h = (h ^ word) * 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 29;
  }
  h = (h ^ (h >> 32)) * 0x94D049BB133111EBULL;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace quorl::core
