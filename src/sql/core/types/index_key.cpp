#include "sql/core/types/index_key.hpp"

#include "common/invariant.hpp"
#include "sql/core/types/record_columns.hpp"
#include "sql/core/types/value_order.hpp"

namespace quorl::core {

std::strong_ordering compare_key_values(const ValueRef& a, const ValueRef& b, Collation collation) {
  // Two integers, the commonest pair of an index seek, order as integers.
  if (a.kind() == ValueKind::Integer && b.kind() == ValueKind::Integer) return a.as_integer() <=> b.as_integer();
  if (a.is_text() && b.is_text()) return compare_text(collation, a.as_text().bytes, b.as_text().bytes);
  return compare_value_refs_total(a, b);
}

namespace {

// Column i of two keys, its collation and direction applied.
std::strong_ordering column_order(std::size_t i, const ValueRef& left, const ValueRef& right,
                                  const std::vector<bool>& descending, std::span<const Collation> collations) {
  Collation c = i < collations.size() ? collations[i] : Collation::Binary;
  std::strong_ordering o = compare_key_values(left, right, c);
  return i < descending.size() && descending[i] ? 0 <=> o : o;
}

}  // namespace

std::strong_ordering compare_index_keys(std::span<const ValueRef> left, std::span<const ValueRef> right,
                                        const std::vector<bool>& descending, std::span<const Collation> collations) {
  MERIDRA_INVARIANT(left.size() == right.size(), "index keys compared have the same number of columns");
  for (std::size_t i = 0; i < left.size(); ++i) {
    std::strong_ordering o = column_order(i, left[i], right[i], descending, collations);
    if (o != 0) return o;
  }
  return std::strong_ordering::equal;
}

std::optional<std::strong_ordering> compare_index_record(std::span<const std::uint8_t> payload,
                                                         std::span<const ValueRef> right,
                                                         const std::vector<bool>& descending,
                                                         std::span<const Collation> collations) {
  RecordColumns columns(payload);
  ValueRef left;
  for (std::size_t i = 0; i < right.size(); ++i) {
    if (!columns.next(left)) return std::nullopt;
    std::strong_ordering o = column_order(i, left, right[i], descending, collations);
    if (o != 0) return o;
  }
  return std::strong_ordering::equal;
}

}  // namespace quorl::core
