// ORDER BY and GROUP BY order analysis: which order the rows must have, whether a join plan already
// delivers it (so its sort can be dropped), and the folding of an ORDER BY that only repeats GROUP BY
// expressions into the GROUP BY's sort order.
#pragma once

#include <optional>
#include <vector>

#include "sql/core/translate/optimizer/join_plan.hpp"

namespace quorl::core {

std::optional<RequiredOrder> compute_required_order(std::optional<std::vector<OrderByItem>>& order_by,
                                                    std::optional<GroupBy>& group_by);

// Rows come out of the nested loops, outermost first, in the required order. A loop's order carries into
// the next one only when each of its rows is distinct in the ordered columns (rowid order, or a unique
// index whose key columns are all NOT NULL and all ordered).
bool plan_satisfies_order(const JoinN& plan, const std::vector<AccessChoice>& choices,
                          const std::vector<JoinedTable>& tables, const RequiredOrder& order);
// How many loops, outermost first, the order comes from: 0 when the plan does not deliver it. An access
// path of those loops must stay what the analysis saw (a scan in rowid order must not become a seek
// through an automatic index, whose rows come in the order of its key).
std::size_t loops_giving_order(const JoinN& plan, const std::vector<AccessChoice>& choices,
                               const std::vector<JoinedTable>& tables, const RequiredOrder& order);

}  // namespace quorl::core
