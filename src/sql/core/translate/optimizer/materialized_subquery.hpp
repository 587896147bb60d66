// A FROM-clause subquery (a view, a common table expression) read by an inner loop of a join would run
// again for every row of the loops around it. It is materialized instead: its rows are kept in an
// ephemeral index once per run of the query, keyed by the columns the join compares when a constraint
// can key it, so that each outer row seeks its matches; without such a constraint the rows are kept in
// the order they came and scanned.
//
// The entries of that index are the key values, then a sequence number (rows with equal keys stay apart
// and in the order the subquery gave them), then every column of the subquery's row. A key column orders
// its values by the comparison's collation and holds them with the comparison's affinity applied, as
// the probe is, so the seek finds exactly the rows the comparison accepts.
#pragma once

#include <optional>
#include <vector>

#include "sql/core/translate/optimizer/join_plan.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// How subquery t at join-order position prefix.size() - 1 is read when it is materialized (`prefix`
// holds the join order up to and including t), or none when it runs as a coroutine: at the outermost
// position it runs once anyway, unless a constraint keys it by values of an enclosing query's row (a
// correlated subquery around it then runs once per such row, and seeks the rows kept once).
EngineResult<std::optional<AccessOperation>> materialized_subquery_access(const JoinedTable& t,
                                                                          const TableConstraintSet& set,
                                                                          const std::vector<JoinOrderMember>& prefix,
                                                                          const std::vector<WhereTerm>& terms);

// The position, in an entry of the materialized index, of column `column` of the subquery's row.
std::size_t materialized_row_column(const Index& index, std::size_t column);

}  // namespace quorl::core
