// GROUP BY: rows in group order (read back from a sorter filled by the main loop, or straight from the
// main loop when its access path already delivers that order) are compared key by key with the previous
// row; a change outputs the finished group through the output subroutine and resets the accumulators
// through the clear subroutine; every row steps the aggregates, and the first row of a group records its
// plain columns.
#pragma once

#include "sql/core/translate/emitter/emit_context.hpp"
#include "sql/core/translate/emitter/group_by_meta.hpp"

namespace quorl::core {

EngineStatus emit_group_by_setup(ProgramBuilder& b, EmitContext& ctx, const GroupBy& group_by, SelectPlan& plan);
EngineStatus emit_group_by_loop_body(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan);
EngineStatus emit_group_by_step(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan);
EngineStatus emit_group_by_finish(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan);

}  // namespace quorl::core
