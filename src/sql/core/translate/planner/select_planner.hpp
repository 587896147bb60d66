// SELECT planning: a parsed SELECT becomes a Plan (Select, or CompoundSelect for arms joined by UNION,
// UNION ALL, INTERSECT or EXCEPT). One arm at a time, in a fixed clause order (FROM, result columns,
// WHERE, GROUP BY, HAVING, ORDER BY, LIMIT), so a statement with several faults reports the first.
// Serves the top-level SELECT and every nested one (FROM subqueries, views, CTEs, expression subqueries);
// the entry, prepare_select_plan, is declared in nested_select.hpp and defined here.
#pragma once

#include <vector>

#include "sql/core/translate/planner/nested_select.hpp"
#include "sql/core/translate/planner/planning_context.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// Refuses the parts of a call this engine does not evaluate (FILTER, OVER, an ORDER BY inside the call)
// instead of dropping them. Does not enter subqueries.
EngineStatus refuse_unsupported_call_clauses(const Expr& e);

// Refuses NULLS FIRST/LAST where it would change the order (NULLs sort first ascending, last descending).
EngineStatus refuse_unsupported_nulls_placement(const std::vector<parser::SortedColumn>& terms);

}  // namespace quorl::core
