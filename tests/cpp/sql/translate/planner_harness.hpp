// Plans (and optimizes) one SELECT statement of SQL text against a test schema, for tests that look at
// plans rather than programs.
#pragma once

#include <string>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core::testing {

// The SELECT planned through prepare_select_plan, then optimize_plan unless `optimize` is false.
EngineResult<Plan> plan_select(const Schema& schema, const std::string& sql, bool optimize = true);
// The error text of planning `sql`, or "" when it plans.
std::string plan_error(const Schema& schema, const std::string& sql);

}  // namespace quorl::core::testing
