/*
 * Orders index entries by two routes that must agree: compare_index_keys takes values already
 * decoded on both sides, while compare_index_record walks a stored payload one column at a time.
 * Both stop at the first column that differs. The Binary default and the DESC reversal are written
 * out in each route, so a change to either rule has to be made in column_order and in the loop of
 * compare_index_record.
 */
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
  // Comparing 0 with an ordering swaps less and greater and leaves equal alone, so a DESC column
  // never turns a tie into a difference.
  return i < descending.size() && descending[i] ? 0 <=> o : o;
}

}  // namespace

std::strong_ordering compare_index_keys(std::span<const ValueRef> left, std::span<const ValueRef> right,
                                        const std::vector<bool>& descending, std::span<const Collation> collations) {
  // The loop runs to left.size() and indexes right with the same i, so a shorter right would be
  // read past its end.
  MERIDRA_INVARIANT(left.size() == right.size(), "index keys compared have the same number of columns");
  for (std::size_t i = 0; i < left.size(); ++i) {
    std::strong_ordering o = column_order(i, left[i], right[i], descending, collations);
    if (o != 0) return o;
  }
  return std::strong_ordering::equal;
}

namespace {

// A stored column against a key value as compare_key_values orders them, decoding the column only as
// far as the kinds require: integers and texts, the columns of nearly every index, compare in place.
std::strong_ordering stored_order(std::uint64_t t, std::span<const std::uint8_t> body, const ValueRef& right,
                                  Collation collation) {
  if (right.kind() == ValueKind::Integer) {
    // stored_integer is given no length, so body must already hold the full width that type t
    // calls for.
    if (t >= 1 && t <= 6) return stored_integer(t, body.data()) <=> right.as_integer();
    if (t == serial_type::kZero || t == serial_type::kOne) {
      // These two types have no body: the value is the distance from kZero, 0 or 1.
      return static_cast<std::int64_t>(t - serial_type::kZero) <=> right.as_integer();
    }
  } else if (right.is_text() && t >= 13 && t % 2 == 1) {
    return compare_text(collation, std::string_view(reinterpret_cast<const char*>(body.data()), body.size()),
                        right.as_text().bytes);
  }
  // Pairs such as a stored float against an integer, or a blob against a text, are decoded and
  // take the general comparison.
  ValueRef left;
  std::size_t length = 0;
  decode_serial_value(t, body.data(), body.size(), left, length);
  return compare_key_values(left, right, collation);
}

}  // namespace

std::optional<std::strong_ordering> compare_index_record(std::span<const std::uint8_t> payload,
                                                         std::span<const ValueRef> right,
                                                         const std::vector<bool>& descending,
                                                         std::span<const Collation> collations) {
  RecordColumns columns(payload);
  // Only the columns of right are compared, so a stored (5, 'a', 9) equals the key (5, 'a').
  for (std::size_t i = 0; i < right.size(); ++i) {
    std::uint64_t t = 0;
    std::span<const std::uint8_t> body;
    if (!columns.next_raw(t, body)) return std::nullopt;
    const Collation c = i < collations.size() ? collations[i] : Collation::Binary;
    std::strong_ordering o = stored_order(t, body, right[i], c);
    if (i < descending.size() && descending[i]) o = 0 <=> o;
    if (o != 0) return o;
  }
  return std::strong_ordering::equal;
}

}  // namespace quorl::core
