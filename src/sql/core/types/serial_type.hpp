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

// Body length in bytes. requires: !is_reserved(t)
std::uint64_t size(std::uint64_t t) noexcept;

// The serial type that stores v: 0 and 1 take 8 and 9; other integers the smallest width that holds them.
std::uint64_t of_value(const Value& v) noexcept;

}  // namespace serial_type

}  // namespace quorl::core
