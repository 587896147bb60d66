// Plan display: one line of SQL-like text showing what the planner and optimizer made of a statement
// (tables in the chosen join order, every WHERE and ON term as one conjunction, resolved column
// references). Diagnostic output for the optimizer's trace; nothing parses it back.
#pragma once

#include <string>
#include <vector>

#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/translate/plan/table_references.hpp"

namespace quorl::core {

std::string plan_to_text(const Plan& plan);
std::string select_plan_to_text(const SelectPlan& plan, const PlanRenderContext& ctx);
std::string table_reference_sql_text(const JoinedTable& table, const PlanRenderContext& ctx);

}  // namespace quorl::core
