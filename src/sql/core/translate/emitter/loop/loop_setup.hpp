// The set-up before the first loop of a SELECT, UPDATE or DELETE: the seen-value sets of DISTINCT
// aggregates and of SELECT DISTINCT, the match flag of each LEFT JOIN table, and every table's cursors.
#pragma once

#include <optional>
#include <vector>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

// Requires: ctx.meta_left_joins has one entry per joined table. After: each DISTINCT aggregate has its
// DistinctCtx, each LEFT JOIN table its LeftJoinMeta, and each table's cursors are registered and opened.
EngineStatus init_loop(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs, std::vector<Aggregate>& aggregates,
                       const std::optional<GroupBy>& group_by, OperationMode mode);

// For SELECT DISTINCT: opens the set of rows already delivered and records it in plan.distinctness.ctx.
void init_select_distinct(ProgramBuilder& b, SelectPlan& plan);

}  // namespace quorl::core
