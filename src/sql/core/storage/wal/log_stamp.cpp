#include "sql/core/storage/wal/log_stamp.hpp"

#include "sql/core/storage/btree_page_layout.hpp"

namespace quorl::core {

namespace {

// A 64-bit finalizer (splitmix64): every bit of the input moves the result.
std::uint64_t mix(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// A stamp of this build holds 26 bits of its own above 6 bits that follow from them; its own bits are
// never below 1024, so no counter below 65536 is one.
constexpr int kCheckBits = 6;
constexpr std::uint32_t kCheckMask = (1u << kCheckBits) - 1;
constexpr std::uint32_t kLeastOwn = 1024;

std::uint32_t check_of(std::uint32_t own) {
  return static_cast<std::uint32_t>(mix(0x5157414C5354414DULL ^ own) >> 40) & kCheckMask;
}

std::uint32_t this_builds_stamp(std::uint64_t z) {
  std::uint32_t own = static_cast<std::uint32_t>(mix(z) >> (32 + kCheckBits));
  if (own < kLeastOwn) own += kLeastOwn;
  return own << kCheckBits | check_of(own);
}

// Tags that keep the stamps of a copy under way and of a whole copy apart.
constexpr std::uint64_t kCopyingTag = 0x636F7079696E6721ULL;
constexpr std::uint64_t kCopiedTag = 0x636F706965642121ULL;

}  // namespace

std::uint32_t generation_stamp(std::uint32_t base, std::uint64_t salts) {
  std::uint64_t z = mix((std::uint64_t{base} << 32 | base) ^ salts);
  std::uint32_t stamp = static_cast<std::uint32_t>(z ^ (z >> 32));
  if (stamp == base) stamp += 1;
  if (stamp == 0) stamp = base == 1 ? 2 : 1;
  return stamp;
}

std::uint32_t copying_stamp(std::uint64_t salts, std::uint64_t frame) {
  return this_builds_stamp(mix(salts ^ kCopyingTag) ^ frame);
}

std::uint32_t copied_stamp(std::uint64_t salts, std::uint64_t frame) {
  return this_builds_stamp(mix(salts ^ kCopiedTag) ^ frame);
}

std::uint32_t new_file_stamp(std::uint64_t random) { return this_builds_stamp(random); }

bool stamped_by_this_build(std::uint32_t stamp) {
  const std::uint32_t own = stamp >> kCheckBits;
  return own >= kLeastOwn && (stamp & kCheckMask) == check_of(own);
}

std::uint32_t stamp_of_page1(std::span<const std::uint8_t> page1) {
  if (page1.size() < kStampOffset + 4) return 0;
  return get_u32(page1.data() + kStampOffset);
}

void set_stamp_of_page1(std::span<std::uint8_t> page1, std::uint32_t stamp) {
  if (page1.size() < kVersionValidForOffset + 4) return;
  const std::uint32_t was = get_u32(page1.data() + kStampOffset);
  if (get_u32(page1.data() + kVersionValidForOffset) == was) put_u32(page1.data() + kVersionValidForOffset, stamp);
  put_u32(page1.data() + kStampOffset, stamp);
}

}  // namespace quorl::core
