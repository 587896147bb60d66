// Join ordering and the cost model: the nesting order of the loops and, for every table, the way to read
// it (AccessChoice) that minimise an estimated cost (rows visited / 50, rounded up; among equal costs, the
// rows visited themselves, so a small table's seek still beats its scan). The FROM order priced
// as a left-deep chain bounds a dynamic-programming search over subsets of tables; beyond
// kMaxExhaustiveJoinTables tables the subsets are too many, and a greedy order (cheapest next table first)
// is compared with the FROM order instead. A LEFT JOIN's right table is never placed before the tables to
// its left.
#pragma once

#include <optional>
#include <vector>

#include "sql/core/translate/optimizer/join_plan.hpp"

namespace quorl::core {

inline constexpr std::size_t kMaxExhaustiveJoinTables = 12;

struct JoinSearchResult {
  JoinN best;
  bool best_satisfies_order = false;
  std::optional<JoinN> alternative;  // a plan that satisfies the required order
};

EngineResult<std::optional<JoinSearchResult>> compute_best_join_order(const std::vector<JoinedTable>& tables,
                                                                      const std::optional<RequiredOrder>& order,
                                                                      const std::vector<TableConstraintSet>& sets,
                                                                      std::vector<AccessChoice>& choices);

// The rows a read of a table through a key bound by `usable` visits, once per row of the tables before
// it (an IN list seeks once per value); `unique_key`: the refs bind every column of a unique key (one row
// for each value). A covering index's rows weigh 0.9.
double estimate_access_rows(bool covering, const std::vector<ColumnConstraint>& constraints,
                            const std::vector<ConstraintRef>& usable, double lhs_rows, double row_estimate,
                            const std::optional<std::vector<std::int64_t>>& index_stats, bool unique_key);

AccessChoice choose_access_for_table(const JoinedTable& table, const TableConstraintSet& set,
                                     const std::vector<JoinOrderMember>& join_order,
                                     const std::optional<RequiredOrder>& order, double lhs_rows);

std::optional<JoinN> join_lhs_and_rhs(const JoinN* lhs, const JoinedTable& table, const TableConstraintSet& set,
                                      const std::vector<JoinOrderMember>& join_order,
                                      const std::optional<RequiredOrder>& order, std::vector<AccessChoice>& choices,
                                      double bound);

}  // namespace quorl::core
