// Serial types of the record format: the header code of one column, which fixes its kind and body length.
#pragma once

#include <cstdint>

#include "sql/core/types/value.hpp"

namespace quorl::core {

namespace serial_type {

constexpr std::uint64_t kNull = 0;
constexpr std::uint64_t kFloat = 7;
constexpr std::uint64_t kZero = 8;
constexpr std::uint64_t kOne = 9;

// 10 and 11 are reserved and invalid in a record.
constexpr bool is_reserved(std::uint64_t t) noexcept { return t == 10 || t == 11; }

// Body lengths of the fixed-size serial types 0..11.
inline constexpr std::uint8_t kFixedSize[12] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};

// Body length in bytes. requires: !is_reserved(t)
constexpr std::uint64_t size(std::uint64_t t) noexcept {
  if (t < 12) return kFixedSize[t];
  return t % 2 == 0 ? (t - 12) / 2 : (t - 13) / 2;
}

// The serial type that stores v: 0 and 1 take 8 and 9; other integers the smallest width that holds them.
std::uint64_t of_value(const Value& v) noexcept;

}  // namespace serial_type

}  // namespace quorl::core
