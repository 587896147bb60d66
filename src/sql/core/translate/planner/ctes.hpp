// Common table expressions: each CTE of a WITH clause is planned once, in written order, into a
// FROM-clause subquery table; every FROM reference takes a copy with fresh table numbers (there is no
// materialization and no recursion). A CTE's body may name the CTEs defined before it, in this WITH
// clause and in those around it; its column names bind only to its own FROM clause and to the enclosing
// query's outer references, never to another CTE's columns.
#pragma once

#include <memory>
#include <vector>

#include "sql/core/translate/planner/planning_context.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// The context's CTE scope extended by the CTEs of `with`, the last of them first.
EngineResult<std::shared_ptr<const CteScope>> plan_ctes(PlanningContext& ctx, parser::With with,
                                                        const std::vector<OuterQueryReference>& outer);

// Gives every table of a copied plan (each arm of a compound) a fresh number and rewrites the references
// to the old numbers; numbers of outer tables are left alone.
void renumber_subquery_plan_ids(Plan& plan, TableReferenceCounter& counter);
void renumber_table_ids(SelectPlan& plan, TableReferenceCounter& counter);

}  // namespace quorl::core
