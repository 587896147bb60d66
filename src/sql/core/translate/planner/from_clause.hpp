// FROM planning: the FROM clause of one SELECT becomes the joined tables of its plan (schema tables,
// views and subqueries as planned sub-plans, common table expressions as copies, table-valued functions)
// in written order, parenthesized joins flattened; ON, USING and NATURAL become WHERE terms, and the right
// table of each join records its join attributes. Only inner and LEFT joins are planned: RIGHT and FULL
// joins are refused rather than run as something else.
#pragma once

#include <optional>
#include <vector>

#include "sql/core/translate/planner/planning_context.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// A table name is looked up among the context's common table expressions first (unless it names a
// database), then in the schema.
EngineStatus plan_from_clause(PlanningContext& ctx, std::optional<parser::FromClause> from,
                              std::vector<WhereTerm>& terms, TableReferences& refs);

}  // namespace quorl::core
