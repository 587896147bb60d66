// The order of an integer and a float by their exact values: the one comparison of numbers of two kinds
// that the identity of values, the order of values and the seek of an integer key all rest on.
#pragma once

#include <compare>
#include <cstdint>

namespace quorl::core {

// An integer against a float by their exact values (unordered for a NaN). Rounding the integer to the
// nearest double instead would make 2^53 + 1 equal to 2^53.0 and that equal to 2^53, while the two
// integers differ: an order that is not transitive, which sends B-tree searches the wrong way.
std::partial_ordering compare_integer_float(std::int64_t i, double d) noexcept;

}  // namespace quorl::core
