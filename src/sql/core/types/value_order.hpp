// The order of SQL values of any kinds: Null < numbers (Integer and Float together) < Text < Blob.
// An integer meets a float by exact value; a NaN float makes two numbers unordered.
#pragma once

#include <compare>
#include <cstdint>

#include "sql/core/types/integer_float_order.hpp"
#include "sql/core/types/value.hpp"
#include "sql/core/types/value_ref.hpp"

namespace quorl::core {

// Less, equivalent, greater, or unordered when a NaN float meets a number. Text and blobs compare by
// bytes (no collation; the subtype is ignored), the shorter of two equal prefixes first.
std::partial_ordering compare_values(const Value& a, const Value& b) noexcept;
std::partial_ordering compare_value_refs(const ValueRef& a, const ValueRef& b) noexcept;

// The same order made total: a NaN float sorts before every other number and equal to another NaN, so
// any two values compare (the order of index keys, sorting, and the scalar min and max).
std::strong_ordering compare_values_total(const Value& a, const Value& b) noexcept;
std::strong_ordering compare_value_refs_total(const ValueRef& a, const ValueRef& b) noexcept;

}  // namespace quorl::core
