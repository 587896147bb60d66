// A set of parameter keys as 64 marks, each key marking one from its length and its first and last bytes:
// a key whose mark the set lacks is surely none of the set's keys, told without comparing a byte of them.
// Keys that share a mark still have to be compared. constexpr, so that a fixed set of keys is made when
// the program is compiled.
#pragma once

#include <cstdint>
#include <string_view>

namespace meridra::engine {

constexpr std::uint64_t key_mark(std::string_view key) noexcept {
  if (key.empty()) return 1;
  const auto first = static_cast<unsigned char>(key.front());
  const auto last = static_cast<unsigned char>(key.back());
  return std::uint64_t{1} << ((key.size() * 13 + first * 5 + last * 11) & 63);
}

template <class Keys>
constexpr std::uint64_t key_marks(const Keys& keys) noexcept {
  std::uint64_t marks = 0;
  for (std::string_view key : keys) marks |= key_mark(key);
  return marks;
}

// False when the key is surely none of the keys whose marks `marks` holds.
constexpr bool may_be_among(std::uint64_t marks, std::string_view key) noexcept {
  return (marks & key_mark(key)) != 0;
}

}  // namespace meridra::engine
