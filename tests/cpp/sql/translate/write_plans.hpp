// Test-only planners of UPDATE and DELETE (the statement translators build the real ones): enough to
// drive the UPDATE and DELETE code generation from SQL text. One target table, WHERE, SET, LIMIT,
// OFFSET, OR conflict and RETURNING.
#pragma once

#include <string>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core::testing {

EngineResult<Plan> plan_write(const Schema& schema, const std::string& sql);

}  // namespace quorl::core::testing
