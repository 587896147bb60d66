// The order of index B-tree entries: two keys compared column by column, texts under the column's
// collation, every other pair by the cross-kind value order, DESC columns reversed.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sql/core/types/collation.hpp"
#include "sql/core/types/value_ref.hpp"

namespace quorl::core {

// How the keys of an index tree compare.
struct IndexKeyInfo {
  std::vector<bool> descending;  // one flag per key column (an index may have any number of them)
  std::size_t column_count = 0;       // key columns, the trailing rowid included
  bool has_rowid = true;
  // The leading columns that tell two entries of the tree apart: 0 for all of them, the PRIMARY KEY
  // columns of a WITHOUT ROWID table's own tree, whose entries hold every column of the row.
  std::size_t distinct_columns = 0;
};

// The order of one key column: two texts under the collation, any other pair by the cross-kind value
// order, where a NaN float sorts before every other number and equal to another NaN, so the order is total.
std::strong_ordering compare_key_values(const ValueRef& left, const ValueRef& right, Collation collation);

// `descending[i]` reverses column i; columns past its end sort ascending. `collations` may be shorter
// than the keys: missing entries are Binary. A NaN float sorts before every other number
// and equal to another NaN, so the order stays total.
// requires: left.size() == right.size()
std::strong_ordering compare_index_keys(std::span<const ValueRef> left, std::span<const ValueRef> right,
                                        const std::vector<bool>& descending, std::span<const Collation> collations);

// compare_index_keys of the leading right.size() columns of the stored record `payload` against
// `right`, decoding a column only when every column before it compared equal: the binary search of
// an index seek mostly stops at the first. None when the record is damaged or has fewer columns than
// `right` (read_record names the damage).
std::optional<std::strong_ordering> compare_index_record(std::span<const std::uint8_t> payload,
                                                         std::span<const ValueRef> right,
                                                         const std::vector<bool>& descending,
                                                         std::span<const Collation> collations);

}  // namespace quorl::core
