/*
 * Ranks two SQL values by kind first and looks at their contents when the ranks match. The
 * functions taking Value borrow both sides as ValueRef, so one comparison serves owned and
 * borrowed values alike. The total order is built on the partial one and steps in where that one
 * answers unordered, so the two agree wherever the partial order decides.
 */
#include "sql/core/types/value_order.hpp"

#include <cmath>

#include "sql/core/types/collation.hpp"

namespace quorl::core {

namespace {

// Null 0, numbers 1, text 2, blob 3: values of different ranks compare by rank alone.
int rank(ValueKind k) {
  switch (k) {
    case ValueKind::Null: return 0;
    case ValueKind::Integer:
    case ValueKind::Float: return 1;
    case ValueKind::Text: return 2;
    case ValueKind::Blob: return 3;
  }
  return 0;
}

}  // namespace

std::partial_ordering compare_value_refs(const ValueRef& a, const ValueRef& b) noexcept {
  int ra = rank(a.kind());
  int rb = rank(b.kind());
  // Past this check both values share a rank, so the switch on a's kind below also fixes b's,
  // except that a number may still face a number of the other kind.
  if (ra != rb) return ra <=> rb;
  switch (a.kind()) {
    case ValueKind::Null:
      return std::partial_ordering::equivalent;
    case ValueKind::Integer:
    case ValueKind::Float:
      if (a.kind() == ValueKind::Integer) {
        if (b.kind() == ValueKind::Integer) return a.as_integer() <=> b.as_integer();
        return compare_integer_float(a.as_integer(), b.as_float());
      }
      // compare_integer_float takes the integer first, so the operands are swapped and `0 <=>`
      // turns the answer round: less becomes greater, while unordered stays unordered.
      if (b.kind() == ValueKind::Integer) return 0 <=> compare_integer_float(b.as_integer(), a.as_float());
      return a.as_float() <=> b.as_float();  // unordered when either is NaN
    case ValueKind::Text:
      return compare_text(Collation::Binary, a.as_text().bytes, b.as_text().bytes);
    case ValueKind::Blob: {
      BlobRef x = a.as_blob();
      BlobRef y = b.as_blob();
      return compare_text(Collation::Binary, std::string_view(reinterpret_cast<const char*>(x.data()), x.size()),
                          std::string_view(reinterpret_cast<const char*>(y.data()), y.size()));
    }
  }
  return std::partial_ordering::unordered;
}

std::partial_ordering compare_values(const Value& a, const Value& b) noexcept {
  return compare_value_refs(ValueRef::of(a), ValueRef::of(b));
}

std::strong_ordering compare_value_refs_total(const ValueRef& a, const ValueRef& b) noexcept {
  const std::partial_ordering o = compare_value_refs(a, b);
  if (o < 0) return std::strong_ordering::less;
  if (o > 0) return std::strong_ordering::greater;
  if (o == 0) return std::strong_ordering::equal;
  // Only two numbers are unordered, and only through a NaN.
  const bool na = a.kind() == ValueKind::Float && std::isnan(a.as_float());
  const bool nb = b.kind() == ValueKind::Float && std::isnan(b.as_float());
  // Two NaNs are equal here. With one NaN, that side is less: NaN against 5 gives less, and 5
  // against NaN gives greater.
  if (na == nb) return std::strong_ordering::equal;
  return na ? std::strong_ordering::less : std::strong_ordering::greater;
}

std::strong_ordering compare_values_total(const Value& a, const Value& b) noexcept {
  return compare_value_refs_total(ValueRef::of(a), ValueRef::of(b));
}

}  // namespace quorl::core
