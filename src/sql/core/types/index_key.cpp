#include "sql/core/types/index_key.hpp"

#include <cmath>

#include "common/invariant.hpp"
#include "sql/core/types/value_order.hpp"

namespace quorl::core {

namespace {

bool is_nan(const ValueRef& v) { return v.kind() == ValueKind::Float && std::isnan(v.as_float()); }

std::strong_ordering to_strong(std::partial_ordering o) {
  if (o < 0) return std::strong_ordering::less;
  if (o > 0) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

}  // namespace

std::strong_ordering compare_key_values(const ValueRef& a, const ValueRef& b, Collation collation) {
  if (a.is_text() && b.is_text()) return compare_text(collation, a.as_text().bytes, b.as_text().bytes);
  std::partial_ordering o = compare_value_refs(a, b);
  if (o == std::partial_ordering::unordered) {
    // Only two numbers are unordered, and only through a NaN: NaN sorts first among the numbers.
    bool na = is_nan(a);
    bool nb = is_nan(b);
    MERIDRA_INVARIANT(na || nb, "invariant: index key comparison is total");
    if (na && nb) return std::strong_ordering::equal;
    return na ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return to_strong(o);
}

std::strong_ordering compare_index_keys(std::span<const ValueRef> left, std::span<const ValueRef> right,
                                        std::uint64_t descending_mask, std::span<const Collation> collations) {
  MERIDRA_INVARIANT(left.size() == right.size(), "index keys compared have the same number of columns");
  for (std::size_t i = 0; i < left.size(); ++i) {
    Collation c = i < collations.size() ? collations[i] : Collation::Binary;
    std::strong_ordering o = compare_key_values(left[i], right[i], c);
    if (o == 0) continue;
    bool descending = i < 64 && ((descending_mask >> i) & 1u);
    return descending ? 0 <=> o : o;
  }
  return std::strong_ordering::equal;
}

}  // namespace quorl::core
