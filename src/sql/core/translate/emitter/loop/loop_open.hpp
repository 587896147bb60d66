// The loop heads of a SELECT, UPDATE or DELETE, outermost first in join order: each table's scan, rowid
// lookup, index or rowid range seek, automatic index, virtual-table filter or coroutine subquery, then the
// ON and WHERE terms that can be decided at that loop.
#pragma once

#include <optional>
#include <vector>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

// Requires: init_loop has run for these tables. After: the code stands in the innermost loop's body; the
// terms decided by a loop head are consumed.
EngineStatus open_table_loop(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs,
                             const std::vector<JoinOrderMember>& join_order, std::vector<WhereTerm>& terms,
                             const std::optional<std::vector<OrderByItem>>& order_by,
                             const std::optional<GroupBy>& group_by);

}  // namespace quorl::core
