#include "sql/core/storage/wal/pages_found.hpp"

#include <bit>
#include <cstring>

#include "sql/core/storage/wal/log_stamp.hpp"

namespace quorl::core {

namespace {

std::uint64_t get_u64_le(const std::uint8_t* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

}  // namespace

std::uint32_t page_found_checksum(std::uint64_t page, std::span<const std::uint8_t> bytes) {
  // A 64-bit multiply-xorshift over the page's little-endian 64-bit words (a short last word filled with
  // zeros), seeded by its number; on page 1 the stamp and the version-valid-for number read as zeros.
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ (page * 0xC2B2AE3D27D4EB4FULL);
  auto step = [&h](std::uint64_t word) {
    h = (h ^ word) * 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 29;
  };
  const std::size_t whole = bytes.size() / 8 * 8;
  std::size_t at = 0;
  if (page == 1) {
    // The two stamped fields lie in the words at 24 and 88: the low half of one, the high half of the other.
    static_assert(kStampOffset == 24 && kVersionValidForOffset == 92);
    for (; at < whole && at < 96; at += 8) {
      std::uint64_t word = get_u64_le(bytes.data() + at);
      if (at == 24) word &= 0xFFFFFFFF00000000ULL;
      if (at == 88) word &= 0x00000000FFFFFFFFULL;
      step(word);
    }
  }
  for (; at < whole; at += 8) step(get_u64_le(bytes.data() + at));
  if (whole < bytes.size()) {
    auto stamped = [page](std::size_t i) {
      return page == 1 && ((i >= kStampOffset && i < kStampOffset + 4) ||
                           (i >= kVersionValidForOffset && i < kVersionValidForOffset + 4));
    };
    std::uint64_t word = 0;
    for (std::size_t i = whole; i < bytes.size(); ++i) {
      if (!stamped(i)) word |= std::uint64_t{bytes[i]} << (8 * (i - whole));
    }
    step(word);
  }
  h = (h ^ (h >> 32)) * 0x94D049BB133111EBULL;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace quorl::core
