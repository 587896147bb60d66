#include "sql/core/types/index_key.hpp"

#include "common/invariant.hpp"
#include "sql/core/types/value_order.hpp"

namespace quorl::core {

std::strong_ordering compare_key_values(const ValueRef& a, const ValueRef& b, Collation collation) {
  if (a.is_text() && b.is_text()) return compare_text(collation, a.as_text().bytes, b.as_text().bytes);
  return compare_value_refs_total(a, b);
}

std::strong_ordering compare_index_keys(std::span<const ValueRef> left, std::span<const ValueRef> right,
                                        const std::vector<bool>& descending, std::span<const Collation> collations) {
  MERIDRA_INVARIANT(left.size() == right.size(), "index keys compared have the same number of columns");
  for (std::size_t i = 0; i < left.size(); ++i) {
    Collation c = i < collations.size() ? collations[i] : Collation::Binary;
    std::strong_ordering o = compare_key_values(left[i], right[i], c);
    if (o == 0) continue;
    return i < descending.size() && descending[i] ? 0 <=> o : o;
  }
  return std::strong_ordering::equal;
}

}  // namespace quorl::core
