// The optimizer as the access-path choice reaches it again: to learn what the values of `column IN
// (SELECT ...)` compare under before a seek takes the term, the choice plans and optimizes a copy of the
// subquery (expression_select.hpp), a whole plan of its own. The choice stands under the optimizer
// driver, which calls it, and recurses into it for that copy: the call is declared here and defined by
// the driver (optimizer.cpp), so that no include runs upward.
#pragma once

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

EngineStatus optimize_plan(Plan& plan, const Schema& schema);

}  // namespace quorl::core
