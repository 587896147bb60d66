// A hash of a text eight bytes a step: each step is one exclusive or and one multiplication by an odd
// number (a step never maps two states onto one), and the last folds the high bits into the low ones that
// hash tables take their buckets from. `set_bits` are set in every byte first, so that texts that differ
// only in those bits hash alike (0x20 in each byte: A-Z and a-z). Texts of one hash are told apart by
// their comparison; this is no defence against texts made to collide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace meridra::common {

inline std::size_t word_hash(std::string_view text, std::uint64_t set_bits = 0) noexcept {
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = text.size() * kOdd;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, text.data() + i, 8);
    h = (h ^ (w | set_bits)) * kOdd;
  }
  std::uint64_t tail = 0;
  if (i < text.size()) std::memcpy(&tail, text.data() + i, text.size() - i);
  h = (h ^ (tail | set_bits)) * kOdd;
  return static_cast<std::size_t>(h ^ (h >> 29) ^ (h >> 47));
}

}  // namespace meridra::common
