#include "sql/core/storage/wal/log_stamp.hpp"

#include "sql/core/storage/btree_page_layout.hpp"

namespace quorl::core {

std::uint32_t generation_stamp(std::uint32_t base, std::uint64_t salts) {
  // A 64-bit finalizer (splitmix64) over the base and the salts: every bit of either moves the result.
  std::uint64_t z = (std::uint64_t{base} << 32 | base) ^ salts;
  z += 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  std::uint32_t stamp = static_cast<std::uint32_t>(z ^ (z >> 32));
  if (stamp == base) stamp += 1;
  if (stamp == 0) stamp = base == 1 ? 2 : 1;
  return stamp;
}

std::uint32_t stamp_of_page1(std::span<const std::uint8_t> page1) {
  if (page1.size() < kStampOffset + 4) return 0;
  return get_u32(page1.data() + kStampOffset);
}

}  // namespace quorl::core
