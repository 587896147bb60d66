// SELECT planning as the clauses of a SELECT reach it: a FROM-clause subquery, a view and the body of a
// common table expression are SELECTs of their own, planned by the SELECT planner that plans the
// statement around them. The FROM and WITH planning stand under the SELECT planner, which calls them, and
// recurse into it for their SELECTs: the call is declared here and defined by the SELECT planner
// (select_planner.cpp), so that no include runs upward.
#pragma once

#include <vector>

#include "sql/core/translate/planner/planning_context.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

EngineResult<Plan> prepare_select_plan(PlanningContext& ctx, parser::Select select,
                                       const std::vector<OuterQueryReference>& outer, QueryDestination destination);

}  // namespace quorl::core
