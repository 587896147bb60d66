// `column IN (SELECT ...)` as the key of a seek: the subquery's values are sought one by one, as the values
// of an IN list are, when they compare with the column as the index orders it. Whether a seek may take
// the term is decided before the subquery is emitted (where it is planned for good), so a copy of it is
// planned here to learn what its one column compares under.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// The values a subquery is taken to give where nothing tells how many: a seek's cost counts this many.
inline constexpr std::size_t kInSubqueryValues = 10;

// The collation and affinity `in` (over a column of `refs`) compares its values under, as the same term
// tested on each row compares them; none for NOT IN, a subquery that does not give one column, or one
// that cannot be planned here (it then stays a test on each row, as it would be anyway).
std::optional<std::pair<Collation, Affinity>> in_subquery_key_comparison(const Expr::InSelect& in,
                                                                         const TableReferences& refs,
                                                                         const Schema& schema);

}  // namespace quorl::core
