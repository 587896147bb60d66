// Comparing result rows: the exact multiset of two results, the order the engine's sorting defines
// (Null < numbers < text < blob, text under a collation), and equality of results up to equivalent
// values (what DISTINCT, GROUP BY, min and max may legitimately pick one of).
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_db.hpp"
#include "sql/core/types/collation.hpp"

namespace quorl::metamorphic {

// A value as SQL-ish text with its kind visible: NULL, 5, 1.5r, 'a', x'00'.
std::string value_text(const core::Value& v);
std::string row_text(const Row& row);
// At most `limit` rows, one per line, indented.
std::string rows_text(const Rows& rows, std::size_t limit = 20);

// How two values sort under a collation (the collation applies to two texts only).
std::strong_ordering order_values(const core::Value& a, const core::Value& b, core::Collation collation);

// The rows' differences as a multiset of exact values ("" when the same).
std::string multiset_difference(const Rows& expected, const Rows& actual);

// Column by column order of two rows under per-column collations (Binary beyond the list).
std::strong_ordering order_rows(const Row& a, const Row& b, const std::vector<core::Collation>& collations);
// The distinct rows up to equivalence under the collations, sorted.
Rows distinct_classes(Rows rows, const std::vector<core::Collation>& collations);
// "" when both results hold the same rows up to equivalence, as multisets; else the difference.
std::string equivalent_difference(Rows expected, Rows actual, const std::vector<core::Collation>& collations);

}  // namespace quorl::metamorphic
