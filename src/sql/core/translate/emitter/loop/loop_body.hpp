// The body of a SELECT's innermost loop: one GROUP BY sorter row, the aggregate steps, one ORDER BY sorter
// record, or the result row itself.
#pragma once

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

// Requires: the registers and sorters the plan's output needs are set up in ctx.
EngineStatus emit_loop_body_for_plan(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan);

}  // namespace quorl::core
