// The nested loop of a SELECT, UPDATE or DELETE over its joined tables, outermost first in join order:
// the set-up before the first loop (cursors, DISTINCT contexts, LEFT JOIN match flags), the loop heads
// (scan, rowid lookup, index or rowid range seek with its end check, automatic index, virtual-table filter,
// coroutine subquery) with the WHERE terms that can be decided there, the body of the innermost loop, and
// the loop ends with the NULL row of a LEFT JOIN.
#pragma once

#include <optional>
#include <vector>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

EngineStatus init_loop(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs, std::vector<Aggregate>& aggregates,
                       const std::optional<GroupBy>& group_by, OperationMode mode);

void init_select_distinct(ProgramBuilder& b, SelectPlan& plan);

bool is_simple_count(const SelectPlan& plan);

EngineStatus open_table_loop(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs,
                             const std::vector<JoinOrderMember>& join_order, std::vector<WhereTerm>& terms,
                             const std::optional<std::vector<OrderByItem>>& order_by,
                             const std::optional<GroupBy>& group_by);

EngineStatus emit_loop_body_for_plan(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan);

EngineStatus close_table_loop(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs,
                              const std::vector<JoinOrderMember>& join_order);

}  // namespace quorl::core
